// SPDX-License-Identifier: GPL-3.0-or-later
// The key set: the rows of the language pass, the keys other parts look up, and the shipped
// lang.ini, checked against one list written out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "report/core/ReportTexts.h"
#include "shell/core/IniText.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/TextEncoding.h"
#include "status/core/PageTexts.h"
#include "trend/core/TrendTexts.h"

namespace kl::shell {
namespace {

// The key list written out by hand. It is compared with the keys gathered from the code, so adding
// or renaming a text means changing this list as well.
const std::set<std::string> kAllKeys = {
    "USBCOM_STATUS_LABEL",
    "TABSHEET_MEASURE",
    "TABSHEET_CONFIGURATIONS",
    "LABEL_ACTUALVAL",
    "LABEL_MINVAL",
    "LABEL_MAXVAL",
    "LABEL_DATAACQUISITION",
    "LABEL_PKSTATE",
    "LABEL_DINSTATE",
    "LABEL_P1",
    "LABEL_P2",
    "LABEL_P3H",
    "LABEL_PKMode",
    "LABEL_PKSETTINGS",
    "LABEL_MEASURESETTINGS",
    "LABEL_RS485SETTINGS",
    "LABEL_OTHERSETTINGS",
    "LABEL_INPUTMODE",
    "LABEL_FILTERSIZE",
    "LABEL_DECP",
    "LABEL_URANGE",
    "LABEL_PRANGE",
    "LABEL_FROM",
    "LABEL_TO",
    "LABEL_BAUDRATE",
    "LABEL_MODBUS",
    "LABEL_BEEP",
    "LABEL_LEDBRIGHT",
    "LABEL_INFO",
    "BUTTON_SAVE",
    "BUTTON_REFRESH",
    "BUTTON_FACTOR",
    "BUTTON_SAVEFILEPATH",
    "CHECKBOX_NOSCALE",
    "CHECKBOX_DATAACQUISTION",
    "LABEL_DATAACQSPEED",
    "LABEL_DATAACQPARAM",
    "CHECKBOX_DATAACQDATE",
    "CHECKBOX_DATAACQHOUR",
    "CHECKBOX_DATAACQCNT",
    "CHECKBOX_DATAACQOUT",
    "CHECKBOX_DATAACQTRIGGER",
    "CHECKBOX_DATAACQACTIVE",
    "CHECKBOX_DATAACQSAVE",
    "HINT_MVMA",
    "HINT_SPEED",
    "HINT_DINT1",
    "STATUSBAR_CONNECT",
    "STATUSBAR_DISCONNECT",
    "USBCOM_STATUS_CONNECT",
    "USBCOM_STATUS_NOCONNECT",
    "STATUSBAR_PK_SETTINGS",
    "STATUSBAR_MEAS_SETTINGS",
    "STATUSBAR_RS485_SETTINGS",
    "STATUSBAR_MINMAX_RESET",
    "STATUSBAR_FACTOR",
    "MESSAGEBOX_PARAM",
    "MESSAGEBOX_BADPARAM",
    "MESSAGEBOX_CONFIG",
    "MESSAGEBOX_FACTORY",
    "LABEL_LOSTREPORTS",
    "INDICATOR_NOSERIAL",
    "HINT_LOGFAILED",
    "HINT_LOGOPEN",
    "HINT_LOGNOTFILE",
    "HINT_LOGWRITE",
    "BUTTON_PROFILES",
    "MENU_PROFILE_SAVE",
    "MENU_PROFILE_LOAD",
    "MESSAGEBOX_PROFILE",
    "MESSAGEBOX_PROFILE_NOCONFIG",
    "MESSAGEBOX_PROFILE_DAMAGED",
    "STATUSBAR_PROFILE_SAVED",
    "PROFILE_UNREADABLE",
    "PROFILE_TOOLARGE",
    "PROFILE_NOSECTION",
    "PROFILE_MISSINGKEY",
    "PROFILE_REPEATEDKEY",
    "PROFILE_NOTANUMBER",
    "PROFILE_OUTOFRANGE",
    "LABEL_PROFILE_ABOUT",
    "LABEL_PROFILE_PARAM",
    "LABEL_PROFILE_INDICATOR",
    "LABEL_PROFILE_FILE",
    "BUTTON_PROFILE_WRITE",
    "BUTTON_PROFILE_CLOSE",
    "LABEL_PROFILE_SAME",
    "LABEL_PROFILE_DIFFER",
    "LABEL_PROFILE_REFUSED",
    "LABEL_PROFILE_WRITING",
    "LABEL_PROFILE_MATCH",
    "LABEL_PROFILE_MISMATCH",
    "LABEL_PROFILE_TIMEOUT",
    "LABEL_PROFILE_UNPLUGGED",
    "LABEL_PROFILE_REJECTED",
    "LABEL_PROFILE_NOTCONNECTED",
    "LABEL_PROFILE_VERIFY",
    "LABEL_PROFILE_NONE",
};

const std::filesystem::path kShippedFile = std::filesystem::path(KL_SOURCE_DIR) / "lang/lang.ini";

// Collects every key the window uses, from the rows and from the `TextKey` constants. Set equality
// catches both a key missing from `kAllKeys` and an extra key there.
TEST(LanguageKeys, EveryKeyFromTheRowsAndTheOtherTexts) {
  std::set<std::string> used;
  for (const LanguageRow& row : kLanguageRows) {
    // Rows with a null key, such as the connection row, have no text of their own and are skipped.
    if (row.key != nullptr) used.insert(row.key);
  }
  for (const TextKey& text : {kStatusBarConnect,
                              kStatusBarDisconnect,
                              kUsbStatusConnect,
                              kUsbStatusNoConnect,
                              kUsbStatusNoConnectOnLanguage,
                              kStatusBarPkSettings,
                              kStatusBarMeasSettings,
                              kStatusBarRs485Settings,
                              kStatusBarMinMaxReset,
                              kStatusBarFactory,
                              kMessageBoxParam,
                              kMessageBoxBadParam,
                              kMessageBoxConfig,
                              kMessageBoxFactory,
                              kInfoLostReports,
                              kHintLogFailedSince,
                              kHintLogCannotOpen,
                              kHintLogNotRegularFile,
                              kHintLogCannotWrite,
                              kButtonProfiles,
                              kMenuProfileSave,
                              kMenuProfileLoad,
                              kMessageBoxProfile,
                              kMessageBoxProfileNoConfig,
                              kMessageBoxProfileDamaged,
                              kStatusBarProfileSaved,
                              kProfileUnreadable,
                              kProfileTooLarge,
                              kProfileNoSection,
                              kProfileMissingKey,
                              kProfileRepeatedKey,
                              kProfileNotANumber,
                              kProfileOutOfRange,
                              kProfileAbout,
                              kProfileColumnParameter,
                              kProfileColumnIndicator,
                              kProfileColumnProfile,
                              kButtonProfileWrite,
                              kButtonProfileClose,
                              kProfileSame,
                              kProfileDiffer,
                              kProfileRefused,
                              kProfileWriting,
                              kProfileMatch,
                              kProfileMismatch,
                              kProfileTimeout,
                              kProfileUnplugged,
                              kProfileRejected,
                              kProfileNotConnected,
                              kProfileVerifying,
                              kProfileNone,
                              kIndicatorNoSerial}) {
    // Inserting into a set means that constants sharing one key count only once.
    used.insert(text.key);
  }
  EXPECT_EQ(used, kAllKeys);
}

// Fixes the layout of `kLanguageRows`. Index 1 is the connection row, which has no key and targets
// `ConnectionText` through the control USBCOM_Status. Rows from 50 on are hints whose fallback is
// empty, and all the others are captions with a non-empty fallback.
TEST(LanguageKeys, RowsHaveTheirTargets) {
  const LanguageRow& connection = kLanguageRows[1];
  EXPECT_EQ(connection.key, nullptr);
  EXPECT_EQ(connection.target, TextTarget::ConnectionText);
  EXPECT_STREQ(connection.control, "USBCOM_Status");
  for (std::size_t i = 0; i < kLanguageRows.size(); ++i) {
    const LanguageRow& row = kLanguageRows[i];
    if (i == 1) continue;
    // This relies on every hint row coming after every caption row; reordering the rows breaks the
    // test.
    const bool hint = i >= 50;
    EXPECT_EQ(row.target, hint ? TextTarget::Hint : TextTarget::Caption) << row.key;
    EXPECT_EQ(std::string(row.fallback).empty(), hint) << row.key;  // hints default to none
    EXPECT_TRUE(IsValidUtf8(row.fallback)) << row.key;
  }
  // Pins row 7 to its caption, so a shift in row order shows up here too.
  EXPECT_STREQ(kLanguageRows[7].fallback, "Rejestracja pomiarów");
}

// The window's keys, those of the trend tab and its report and those of the recorder's status page.
std::set<std::string> ShippedKeys() {
  // Starts from the window's keys and adds those of the trend, report and status page texts. A
  // status `PageText` holds a `TextKey`, hence `key.key`.
  std::set<std::string> keys = kAllKeys;
  for (const kl::trend::TrendText& text : kl::trend::kAllTrendTexts) keys.insert(text.key);
  for (const kl::report::ReportText& text : kl::report::kAllReportTexts) keys.insert(text.key);
  for (const kl::status::PageText& text : kl::status::kPageTexts) keys.insert(text.key.key);
  return keys;
}

// The size check works only because `IniSectionKeys` returns repeated keys instead of merging
// them; the set comparison then checks the names.
TEST(ShippedLanguageFile, BothSectionsHoldExactlyTheKeys) {
  const std::string bytes = test::readBytes(kShippedFile);
  // Stops the test when the file is missing or empty, so that the set checks do not run on
  // nothing.
  ASSERT_FALSE(bytes.empty()) << kShippedFile;
  EXPECT_TRUE(IsValidUtf8(bytes));
  const std::set<std::string> expected = ShippedKeys();
  for (const char* section : {"Polski", "English"}) {
    const std::vector<std::string> keys = IniSectionKeys(bytes, section);
    EXPECT_EQ(keys.size(), expected.size()) << section;  // no key twice
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected) << section;
  }
}

// Every CR must be followed by LF and every LF preceded by CR. A lone CR or LF fails at its byte
// index.
TEST(ShippedLanguageFile, EveryLineEndsInCrLfAndEveryTextIsThere) {
  const std::string bytes = test::readBytes(kShippedFile);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lineEndPart = bytes[i] == '\r' || bytes[i] == '\n';
    const bool crLf = (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ||
                      (bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r');
    // Expresses "lineEndPart implies crLf". For example, a "\n" at index 0 gives true on the left
    // against false on the right.
    ASSERT_EQ(lineEndPart, lineEndPart && crLf) << "byte " << i;
  }
  ASSERT_TRUE(bytes.ends_with("\r\n"));
  const LanguageFile file(kShippedFile);
  for (const char* section : {"Polski", "English"}) {
    for (const std::string& key : ShippedKeys()) {
      // With "" as the default, a missing key and a key with an empty value both fail here.
      EXPECT_NE(file.translate(section, key, ""), "") << section << '/' << key;
    }
  }
  // Spot checks that Polish text comes back decoded as UTF-8 and that English is read from its own
  // section.
  EXPECT_EQ(file.translate("Polski", "LABEL_PKSTATE", ""), "Stan wyjść przekaźnikowych");
  EXPECT_EQ(file.translate("English", "BUTTON_SAVE", ""), "Save");
}

}  // namespace
}  // namespace kl::shell
