// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk: defaults, the shutdown write, byte-exact edits, failures.

#include <gtest/gtest.h>

#include <string>

#include "IniFileFixture.h"
#include "ScratchFolder.h"
#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"

namespace kl::shell {
namespace {

namespace keys = settings;
using test::IniFileTest;
using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

// The nine keys the window writes when it closes, in its order.
void writeShutdownKeys(IniFile& ini) {
  ini.writeBool(keys::kSection, keys::kNoScale, false);
  ini.writeBool(keys::kSection, keys::kDataAcquisition, false);
  ini.writeInteger(keys::kSection, keys::kLanguage, 1);
  ini.writeInteger(keys::kSection, keys::kAcquisitionSpeed, 0);
  ini.writeBool(keys::kSection, keys::kSaveDate, true);
  ini.writeBool(keys::kSection, keys::kSaveTime, true);
  ini.writeBool(keys::kSection, keys::kSaveDataCnt, true);
  ini.writeBool(keys::kSection, keys::kSaveOutputs, true);
  ini.writeBool(keys::kSection, keys::kDin1Trigger, false);
}

// The exact bytes the nine writes above must produce, in call order, each line ending in CRLF; key
// names are compared exactly as spelled in SettingsKeys.
constexpr const char* kShutdownLines =
    "Checkbox_NoScale=0\r\n"
    "Checkbox_DataAcquistion=0\r\n"
    "Language=1\r\n"
    "DataAcquistionSpeed=0\r\n"
    "SaveDate=1\r\n"
    "SaveTime=1\r\n"
    "SaveDataCnt=1\r\n"
    "SaveOutputs=1\r\n"
    "DIN1trigger=0\r\n";

// Reading a file that does not exist returns the default passed in for each type, and must not
// create the file.
TEST_F(IniFileTest, MissingFileGivesEveryDefault) {
  const IniFile ini(config);
  EXPECT_FALSE(ini.readBool(keys::kSection, keys::kNoScale, keys::kNoScaleDefault));
  EXPECT_TRUE(ini.readBool(keys::kSection, keys::kSaveDate, keys::kSaveDateDefault));
  EXPECT_EQ(ini.readInteger(keys::kSection, keys::kLanguage, keys::kLanguageDefault), 1);
  EXPECT_EQ(ini.readString(keys::kSection, keys::kLogFileName, keys::kLogFileNameDefault),
            "data.csv");
  EXPECT_EQ(folder.listing(), "");  // reading creates nothing
}

// The expectations set the read rules. The section name matches whatever its case. readBool takes
// only integers, 0 being false and any other integer true; "true", "yes" and an empty value give
// the default. readInteger skips leading spaces and reads 0x and $ hex (0x1 is 1, $1F is 31). A
// quoted '1' counts as 1, and readString returns the text as written.
TEST_F(IniFileTest, ReadsValuesByTheBoolAndIntegerRules) {
  writeBytes(config,
             "[options]\r\n"
             "SaveDate=true\r\n"
             "din1TRIGGER=yes\r\n"
             "SaveTime=2\r\n"
             "SaveDataCnt=0\r\n"
             "Language=0x1\r\n"
             "DataAcquistionSpeed=  $1F\r\n"
             "Checkbox_NoScale='1'\r\n"
             "SaveOutputs=\r\n");
  const IniFile ini(config);
  EXPECT_TRUE(ini.readBool("Options", "SaveDate", true));       // not an integer: default
  EXPECT_FALSE(ini.readBool("Options", "DIN1trigger", false));  // not an integer: default
  EXPECT_TRUE(ini.readBool("Options", "SaveTime", false));      // any other integer is true
  EXPECT_FALSE(ini.readBool("Options", "SaveDataCnt", true));
  EXPECT_TRUE(ini.readBool("Options", "SaveOutputs", true));  // empty: default
  EXPECT_TRUE(ini.readBool("Options", "Checkbox_NoScale", false));
  EXPECT_EQ(ini.readInteger("Options", "Language", 7), 1);
  EXPECT_EQ(ini.readInteger("Options", "DataAcquistionSpeed", 0), 31);
  EXPECT_EQ(ini.readString("Options", "SaveDate", "x"), "true");
  EXPECT_EQ(ini.readString("Options", "SaveOutputs", "x"), "");
}

// On a missing file the first write creates it with an [Options] header. Each later key is
// appended under it in call order, and no other file is left in the folder.
TEST_F(IniFileTest, FirstShutdownCreatesTheFileWithTheNineKeys) {
  IniFile ini(config);
  writeShutdownKeys(ini);
  EXPECT_EQ(readBytes(config), std::string("[Options]\r\n") + kShutdownLines);
  EXPECT_EQ(folder.listing(), "config.ini");
}

// A key written before the shutdown keys stays first; later writes append below it rather than
// reorder the section.
TEST_F(IniFileTest, ChosenLogFileComesBeforeTheShutdownKeys) {
  IniFile ini(config);
  ini.writeString(keys::kSection, keys::kLogFileName, "/home/ala/pomiary.csv");
  writeShutdownKeys(ini);
  EXPECT_EQ(readBytes(config),
            std::string("[Options]\r\nFileName=/home/ala/pomiary.csv\r\n") + kShutdownLines);
}

// Writes edit only the line of the key they change. Section and key are found whatever their case,
// and the key keeps its spelling and leading spaces. Spaces around = and after the value are
// dropped. A missing key (SaveTime) goes after the section's last key line, before its blank line.
// Every other byte stays as it was, LF-only lines and the final line without a newline included.
TEST_F(IniFileTest, ShutdownKeepsEveryForeignByte) {
  const std::string foreign =
      "; written by hand\r\n"
      "[Other]\nX = 1\n\n"
      "[OPTIONS]\r\n"
      "  language = 7   \r\n"
      "SAVEDATE=true\r\n"
      "DIN1trigger=2\r\n"
      "\r\n"
      "[Tail]\r\nY=2";
  writeBytes(config, foreign);
  IniFile ini(config);
  EXPECT_TRUE(ini.readBool("Options", "DIN1trigger", false));
  ini.writeInteger("Options", "Language", -1);  // a list with nothing selected
  ini.writeBool("Options", "SaveDate", true);
  ini.writeBool("Options", "DIN1trigger", true);
  ini.writeBool("Options", "SaveTime", false);
  EXPECT_EQ(readBytes(config),
            "; written by hand\r\n"
            "[Other]\nX = 1\n\n"
            "[OPTIONS]\r\n"
            "  language=-1\r\n"
            "SAVEDATE=1\r\n"
            "DIN1trigger=1\r\n"
            "SaveTime=0\r\n"
            "\r\n"
            "[Tail]\r\nY=2");
}

// Junk bytes and a 100000-byte run with no complete [Options] header give defaults. The first
// write keeps every byte, adds CRLF because the junk ends without one, then appends a new
// [Options] section holding the key. Later reads see the new value.
TEST_F(IniFileTest, DamagedFileGivesDefaultsAndKeepsItsBytes) {
  using namespace std::string_literals;
  const std::string damaged = "\0\x01\xFF\xFE[Options\r\nLanguage\r\n"s + std::string(100000, 'z');
  writeBytes(config, damaged);
  IniFile ini(config);
  EXPECT_EQ(ini.readInteger("Options", "Language", 1), 1);
  EXPECT_EQ(ini.readString("Options", "FileName", "data.csv"), "data.csv");
  ini.writeInteger("Options", "Language", 0);
  EXPECT_EQ(readBytes(config), damaged + "\r\n[Options]\r\nLanguage=0\r\n");
  EXPECT_EQ(ini.readInteger("Options", "Language", 1), 0);
}

// FileName must read back exactly as written: non-ASCII UTF-8, leading and trailing spaces, quotes
// and raw high bytes all pass through unchanged.
TEST_F(IniFileTest, LogFileNameReadsBackByteForByte) {
  IniFile ini(config);
  for (const std::string name :
       {"/home/użytkownik/Pomiary wtorek.csv", " lead and trail ", "'quoted'", "raw\xA5\xB9"}) {
    ini.writeString("Options", "FileName", name);
    EXPECT_EQ(ini.readString("Options", "FileName", "data.csv"), name);
  }
}

// A value holding CR or LF would add a second line, here Language=5. It is refused with the
// ordinary write error before any byte of the file changes.
TEST_F(IniFileTest, ValueWithLineBreakIsRefusedAndNothingChanges) {
  writeBytes(config, "[Options]\r\nFileName=a.csv\r\n");
  IniFile ini(config);
  try {
    ini.writeString("Options", "FileName", "b.csv\r\nLanguage=5");
    FAIL() << "no error";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.what(), writeFailure());
  }
  EXPECT_EQ(readBytes(config), "[Options]\r\nFileName=a.csv\r\n");
}

// Settings beside an executable that the user may not write start the user's own file.
TEST_F(IniFileTest, StartingValuesServeUntilTheUserHasAFile) {
  ScratchFolder beside;
  const std::filesystem::path start = beside.file("config.ini");
  const std::string startBytes = "; site defaults\r\n[Options]\r\nLanguage=0\r\nFileName=a.csv\r\n";
  writeBytes(start, startBytes);
  // With a second path, reads come from the starting file while the user's file is absent, and
  // reading creates nothing.
  IniFile ini(config, start);
  EXPECT_EQ(ini.readInteger("Options", "Language", 1), 0);
  EXPECT_EQ(ini.readString("Options", "FileName", "data.csv"), "a.csv");
  EXPECT_EQ(folder.listing(), "");

  // The first write copies the starting file's bytes into the user's file and appends the key
  // there; the starting file is left unchanged.
  ini.writeBool("Options", "SaveDate", false);
  EXPECT_EQ(readBytes(config), startBytes + "SaveDate=0\r\n");
  EXPECT_EQ(readBytes(start), startBytes);
  // Once the user's file exists, the starting file is no longer read, so changing it leaves
  // Language at 0.
  writeBytes(start, "[Options]\r\nLanguage=1\r\n");  // from now on the user's file counts
  EXPECT_EQ(ini.readInteger("Options", "Language", 1), 0);
}

// A link in a folder that others can change, or a link of another user, may have been planted
// to point the user's settings at one of the user's private files.
TEST(SettingsLinkRule, FollowsOnlyOwnLinksInFoldersOthersCannotChange) {
  // The two ids are arbitrary and only need to differ; the modes are a folder's st_mode with the
  // directory bit 040000.
  constexpr unsigned me = 1000, other = 1001;
  // By these rows, following is allowed only when the first two ids are equal and the folder has
  // neither the others-write bit (0002) nor the sticky bit (01000). Group write (040775) is
  // accepted, and even id 0 is refused in a sticky world-writable folder.
  EXPECT_TRUE(LinkMayBeFollowed(me, me, 040755));
  EXPECT_TRUE(LinkMayBeFollowed(me, me, 040775));  // a shared group folder of the user's
  EXPECT_FALSE(LinkMayBeFollowed(other, me, 040755));
  EXPECT_FALSE(LinkMayBeFollowed(me, me, 040777));
  EXPECT_FALSE(LinkMayBeFollowed(me, me, 041777));
  EXPECT_FALSE(LinkMayBeFollowed(me, me, 041755));
  EXPECT_FALSE(LinkMayBeFollowed(0, 0, 041777));  // root in /tmp
}

// A save killed between creating its temporary file and renaming it leaves the file behind;
// the next save removes such leftovers, and nothing else.
TEST_F(IniFileTest, SaveRemovesTemporaryFilesOfEndedProcessesOnly) {
  constexpr const char* kGonePid = "4194305";  // above the largest process id Linux hands out
  const std::string live = std::to_string(test::currentProcessId());
  const std::string leftover = std::string(".config.ini.tmp") + kGonePid + "-0";
  // A leftover is removed only when it is a regular file named exactly .config.ini.tmp<pid>-<n>
  // for this settings file and no running process has that pid. Each kept name breaks one part of
  // that pattern: a live pid, an extra suffix, a missing counter, another file's name, no leading
  // dot. A directory with the right name stays as well.
  const std::string kept[] = {
      ".config.ini.tmp" + live + "-3",  // another instance saving right now
      ".config.ini.tmp" + std::string(kGonePid) + "-0.bak",
      ".config.ini.tmp" + std::string(kGonePid) + "-",
      ".other.ini.tmp" + std::string(kGonePid) + "-0",
      "config.ini.tmp" + std::string(kGonePid) + "-0",
  };
  // The leftover has content, so it is removed whatever it holds, not only when empty.
  writeBytes(folder.file(leftover), std::string(4096, 'x'));
  for (const std::string& name : kept) writeBytes(folder.file(name), "keep");
  std::filesystem::create_directory(folder.file(".config.ini.tmp" + std::string(kGonePid) + "-1"));

  IniFile ini(config);
  ini.writeBool("Options", "SaveDate", true);

  EXPECT_FALSE(std::filesystem::exists(folder.file(leftover)));
  for (const std::string& name : kept) EXPECT_EQ(readBytes(folder.file(name)), "keep") << name;
  EXPECT_TRUE(
      std::filesystem::is_directory(folder.file(".config.ini.tmp" + std::string(kGonePid) + "-1")));
  // Apart from removing the leftover, the save writes its one key as on a fresh file.
  EXPECT_EQ(readBytes(config), "[Options]\r\nSaveDate=1\r\n");
}

// These fail for root too: the path cannot hold a file at all.
TEST_F(IniFileTest, WriteWhereNoFileCanBeFails) {
  // Two paths that cannot hold a file: one below a regular file, and the scratch folder itself.
  // Both must throw with their own path in the message. Nothing may change: the listing still
  // holds only "plain", and its one byte is intact.
  writeBytes(folder.file("plain"), "x");
  const std::filesystem::path paths[] = {folder.file("plain") / "config.ini", folder.path()};
  for (const std::filesystem::path& path : paths) {
    IniFile ini(path);
    try {
      ini.writeBool("Options", "SaveDate", true);
      FAIL() << "no error for " << path;
    } catch (const IniWriteError& error) {
      EXPECT_EQ(error.what(), "Unable to write to " + path.string());
    }
  }
  EXPECT_EQ(folder.listing(), "plain");
  EXPECT_EQ(readBytes(folder.file("plain")), "x");
}

}  // namespace
}  // namespace kl::shell
