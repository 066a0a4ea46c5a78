// SPDX-License-Identifier: GPL-3.0-or-later
// Look-ups in the language file and the decoding of its bytes.

#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/TextEncoding.h"

namespace kl::shell {
namespace {

using test::ScratchFolder;
using test::writeBytes;

class LanguageFileTest : public testing::Test {
 protected:
  ScratchFolder folder;
  std::filesystem::path path = folder.file("lang.ini");
  LanguageFile file{path};

  std::string look(const char* section, const char* key) const {
    return file.translate(section, key, "domyślny");
  }
};

TEST_F(LanguageFileTest, MissingFileSectionOrKeyGiveTheDefault) {
  EXPECT_EQ(look("English", "LABEL_MINVAL"), "domyślny");
  writeBytes(path, "[English]\r\nLABEL_MINVAL=Minimum\r\n[]\r\nLABEL_MAXVAL=x\r\n");
  EXPECT_EQ(look("English", "LABEL_MINVAL"), "Minimum");
  EXPECT_EQ(look("Deutsch", "LABEL_MINVAL"), "domyślny");
  EXPECT_EQ(look("English", "LABEL_MAXVAL"), "domyślny");
  EXPECT_EQ(look("", "LABEL_MAXVAL"), "domyślny");  // an empty name never names a section
  EXPECT_EQ(look("", "LABEL_MINVAL"), "domyślny");
  // A text key carries its own default.
  EXPECT_EQ(file.translate("English", TextKey{"LABEL_MINVAL", "x"}), "Minimum");
  EXPECT_EQ(file.translate("English", kStatusBarFactory), kStatusBarFactory.fallback);
}

TEST_F(LanguageFileTest, ReadsTextsByTheIniRules) {
  writeBytes(path,
             "[english]\r\n"
             "label_minval=Minimum\r\n"
             "HINT_MVMA=\r\n"
             "LABEL_FROM=\"  From\"\r\n"
             "LABEL_TO =  To  \n"
             "MESSAGEBOX_PARAM=a=b\r\n");
  EXPECT_EQ(look("English", "LABEL_MINVAL"), "Minimum");
  EXPECT_EQ(look("English", "HINT_MVMA"), "");  // present but empty: not the default
  EXPECT_EQ(look("English", "LABEL_FROM"), "  From");
  EXPECT_EQ(look("English", "LABEL_TO"), "To");
  EXPECT_EQ(look("English", "MESSAGEBOX_PARAM"), "a=b");
}

TEST_F(LanguageFileTest, FollowsChangesOfTheFile) {
  writeBytes(path, "[English]\r\nK=first\r\n");
  EXPECT_EQ(look("English", "K"), "first");

  // Same size and same time stamp: the file is taken as unchanged and not read again.
  const auto stamp = std::filesystem::last_write_time(path);
  writeBytes(path, "[English]\r\nK=FIRST\r\n");
  std::filesystem::last_write_time(path, stamp);
  EXPECT_EQ(look("English", "K"), "first");

  std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
  EXPECT_EQ(look("English", "K"), "FIRST");

  writeBytes(path, "[English]\r\nK=second and longer\r\n");
  std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
  EXPECT_EQ(look("English", "K"), "second and longer");  // only the size changed

  std::filesystem::remove(path);
  EXPECT_EQ(look("English", "K"), "domyślny");
  writeBytes(path, "[English]\r\nK=back\r\n");
  EXPECT_EQ(look("English", "K"), "back");
}

TEST_F(LanguageFileTest, TextsAreCutTo2047CharactersNotBytes) {
  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "ą";
  writeBytes(path, "[Polski]\r\nK=" + longText + "\r\n");
  const std::string text = look("Polski", "K");
  EXPECT_EQ(text.size(), 2047u * 2);
  EXPECT_TRUE(IsValidUtf8(text));
}

TEST_F(LanguageFileTest, Windows1250FileIsDecoded) {
  // "Stan wyjść" and "Błąd" as saved by a Windows editor.
  writeBytes(path,
             "[Polski]\r\nLABEL_DINSTATE=Stan wyj\x9C\xE6\r\nMESSAGEBOX_PARAM=B\xB3\xB9\x64\r\n");
  EXPECT_EQ(look("Polski", "LABEL_DINSTATE"), "Stan wyjść");
  EXPECT_EQ(look("Polski", "MESSAGEBOX_PARAM"), "Błąd");
}

TEST(DecodeLanguageFileBytes, Utf8IsKeptAndAnythingElseIsWindows1250) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"zażółć", "zażółć"},                  // valid UTF-8 unchanged
      {"\xEF\xBB\xBF[Polski]", "[Polski]"},  // BOM dropped
      {"\xB9\x9C \xA5\x8C", "ąś ĄŚ"},        // Windows-1250 letters
      {"za\xBF\xF3\xB3\xE6", "zażółć"},      // the same word in Windows-1250
      {"ó then \xB3", "Ăł then ł"},          // one stray byte: the whole file is 1250
      {"\xC3", "Ă"},                         // sequence cut at the end
      {"\xC0\xAF", "ŔŻ"},                    // overlong form
      {"\xED\xA0\x80", "í\u00A0€"},          // surrogate
      {"\xF4\x90\x80\x80", "ô\uFFFD€€"},     // above U+10FFFF; 0x90 has no character
      {"\x81\x83\x88\x90\x98", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // undefined bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeLanguageFileBytes(c.bytes), c.utf8) << c.bytes;
  }
}

TEST(DecodeLanguageFileBytes, EveryPolishLetterOfTheCodePage) {
  const char* const expected = "ĄĆĘŁŃÓŚŹŻąćęłńóśźż";
  EXPECT_EQ(DecodeLanguageFileBytes(
                "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"),
            expected);
  std::string all;
  for (int byte = 0x80; byte <= 0xFF; ++byte) all += static_cast<char>(byte);
  const std::string decoded = DecodeLanguageFileBytes(all);
  EXPECT_TRUE(IsValidUtf8(decoded));
  EXPECT_TRUE(decoded.starts_with("€\uFFFD‚\uFFFD„…†‡"));
  EXPECT_TRUE(decoded.ends_with("ůúűüýţ˙"));
}

}  // namespace
}  // namespace kl::shell
