// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/RecordingController.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "configuration/core/DecimalPlaces.h"
#include "shell/core/IniFile.h"

namespace kl::acquisition {
namespace {

namespace fs = std::filesystem;

// The file is read in binary so that "\r\n" line ends are compared byte for byte, with no
// text-mode translation.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder named after the test, emptied first, so files left by another
    // test or an earlier run cannot leak into its results.
    dir_ = fs::path(testing::TempDir()) /
           ("kl_recording_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The fake clock keeps a fixed time and raises the millisecond field on each call. The first
    // record therefore shows 9:5:7:1 and the second 9:5:7:2, and the millisecond tells which clock
    // reading a record took.
    recording_.setClock([this] { return LocalTimestamp{2026, 3, 5, 9, 5, 7, ++tick_}; });
    // One decimal with a comma separator: 2.5 is written "2,5" and -1 is written "-1,0".
    recording_.setValueFormat(1, ",");
    useFile("log.csv");
  }
  void TearDown() override {
    recording_.closeFile();
    fs::remove_all(dir_);
  }
  void useFile(const char* name) {
    RecordingSettings s;
    s.fileName = (dir_ / name).string();
    // Only the time and record number columns are on, so each line reads time;number;value;.
    s.columns = {false, true, true, false};
    recording_.setSettings(s);
  }
  // This helper returns the outcome flags, so each test can check what a single measurement
  // caused.
  RecordingController::Outcome measure(float value) {
    device::Measurement m;
    m.sample.Value = value;
    return recording_.onMeasurement(m);
  }

  fs::path dir_;
  // This counter drives the fake clock's millisecond field. It starts at 0, so the first reading
  // is 1.
  int tick_ = 0;
  RecordingController recording_;
};

TEST_F(RecordingControllerTest, WritesEachDueRecordWithItsFormatAndNumber) {
  // A measurement that reaches the file sets recorded, written and firstWritten. The second one
  // does not set firstWritten, because it is not the file's first record.
  const auto first = measure(2.5f);
  EXPECT_TRUE(first.recorded && first.written && first.firstWritten);
  EXPECT_FALSE(first.failureChanged());
  EXPECT_FALSE(measure(-1).firstWritten);
  EXPECT_EQ(ReadBytes(dir_ / "log.csv"), "9:5:7:1;1;2,5;\r\n9:5:7:2;2;-1,0;\r\n");
  EXPECT_EQ(recording_.recordsWritten(), 2);
  EXPECT_EQ(recording_.lastRecord(), "9:5:7:2;2;-1,0;\r\n");
}

// A run of failures is told when it begins and when it ends; its time is its first record's,
// its reason the latest. Failed records are counted and numbered like written ones.
TEST_F(RecordingControllerTest, FollowsARunOfFailedRecords) {
  // A folder named like the log file makes every write fail with NotRegularFile. The failure comes
  // from a plain folder, so the test needs no permission tricks.
  fs::create_directory(dir_ / "folder.csv");
  useFile("folder.csv");
  // A failed record still reports recorded, but not written.
  const auto began = measure(1);
  EXPECT_TRUE(began.recorded);
  EXPECT_FALSE(began.written);
  EXPECT_TRUE(began.failureBegan);
  EXPECT_TRUE(began.failureChanged());
  const auto again = measure(2);
  EXPECT_FALSE(again.failureBegan);
  EXPECT_TRUE(again.failureChanged());  // the reason is shown again: it may have changed
  EXPECT_TRUE(recording_.failure().failing());
  EXPECT_EQ(recording_.failure().error().fault, LogFault::NotRegularFile);
  // since() keeps the time of the run's first failed record, which is millisecond 1 from the fake
  // clock, not 2 from the retry.
  EXPECT_EQ(recording_.failure().since().millisecond, 1);

  // Switching to a writable file ends the run on the next measurement. Numbering continues at 3,
  // which shows the two failed records used numbers 1 and 2.
  useFile("log.csv");
  const auto ended = measure(3);
  EXPECT_TRUE(ended.written && ended.failureEnded && ended.firstWritten);
  EXPECT_TRUE(ended.failureChanged());
  EXPECT_FALSE(recording_.failure().failing());
  EXPECT_FALSE(measure(4).failureChanged());
  EXPECT_EQ(recording_.recordsFailed(), 2);
  EXPECT_EQ(recording_.recordsWritten(), 2);
  // The file holds only records 3 and 4, so the two failed records are not written later.
  EXPECT_EQ(ReadBytes(dir_ / "log.csv"), "9:5:7:3;3;3,0;\r\n9:5:7:4;4;4,0;\r\n");
}

TEST_F(RecordingControllerTest, SwitchedOffItClosesTheFileEndsAFailureAndRecordsNothing) {
  measure(1);
  EXPECT_TRUE(recording_.fileOpen());
  // setEnabled(false) reports whether a shown failure ended. Nothing was failing here, so it
  // returns false.
  EXPECT_FALSE(recording_.setEnabled(false));  // nothing was failing
  EXPECT_FALSE(recording_.fileOpen());
  EXPECT_FALSE(measure(2).recorded);
  // The count stays at 1 because the measurement taken while switched off was not counted.
  EXPECT_EQ(recording_.recordsCounted(), 1);

  recording_.setEnabled(true);
  fs::create_directory(dir_ / "folder.csv");
  useFile("folder.csv");
  measure(3);
  // This time a failure was running, so switching off ends it and reports true.
  EXPECT_TRUE(recording_.setEnabled(false));  // the failure shown has ended
  EXPECT_FALSE(recording_.failure().failing());
}

// The seven keys under the window's names; the file name is stored only when chosen.
TEST_F(RecordingControllerTest, SettingsKeepTheWindowsKeys) {
  const fs::path ini = dir_ / "config.ini";
  // Only FileName and SaveTime are present. Every other key falls back to the RecordingSettings
  // default.
  std::ofstream(ini) << "[Options]\r\nFileName=old.csv\r\nSaveTime=0\r\n";
  shell::IniFile file(ini);
  RecordingSettings s;
  ReadRecordingSettings(file, s);
  EXPECT_EQ(s.fileName, "old.csv");
  EXPECT_FALSE(s.columns.time);
  EXPECT_TRUE(s.columns.date);  // missing: the default stays

  s.fileName = "new.csv";
  s.rateIndex = 3;
  s.din1Trigger = true;
  s.columns = {false, true, false, true};
  // s.fileName was changed to new.csv, yet the expected text still holds FileName=old.csv. This
  // call stores the other six choices but leaves the name as it was.
  WriteRecordingChoices(file, s);
  const std::string text = ReadBytes(ini);
  for (const char* line : {"FileName=old.csv", "DataAcquistionSpeed=3", "DIN1trigger=1",
                           "SaveDate=0", "SaveTime=1", "SaveDataCnt=0", "SaveOutputs=1"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Reading into fresh settings checks that the written values come back unchanged.
  RecordingSettings back;
  ReadRecordingSettings(file, back);
  EXPECT_EQ(back.rateIndex, 3);
  EXPECT_TRUE(back.din1Trigger);
  EXPECT_FALSE(back.columns.recordNumber);
  EXPECT_TRUE(back.columns.outputs);
}

TEST(LogFaultText, NamesTheFileAndTheSystemsReason) {
  // The ENOENT text comes from the same systemText call, so the expected message follows whatever
  // wording the platform gives.
  const std::string noSuchFile = LogError{LogFault::CannotOpen, ENOENT}.systemText();
  EXPECT_EQ(DescribeFault({LogFault::CannotOpen, ENOENT}, "a.csv"),
            "cannot open a.csv: " + noSuchFile);
  EXPECT_EQ(DescribeFault({LogFault::NotRegularFile, 0}, "a.csv"),
            "cannot write a.csv: not a regular file");
  EXPECT_EQ(DescribeFault({LogFault::CannotWrite, 0}, "a.csv"), "cannot write a.csv");
  // Each of the three faults maps to its own hint key.
  EXPECT_STREQ(FaultHint(LogFault::CannotOpen).key, "HINT_LOGOPEN");
  EXPECT_STREQ(FaultHint(LogFault::NotRegularFile).key, "HINT_LOGNOTFILE");
  EXPECT_STREQ(FaultHint(LogFault::CannotWrite).key, "HINT_LOGWRITE");
}

// 3 until a report; then the report's places when the list offers them, else those before.
TEST(DecimalPlacesRule, TakesOnlyWhatTheListOffers) {
  struct Step {
    std::int8_t reported;
    unsigned expected;
  };
  // After the first report, a value the list offers is taken (2, 4, 0). Values it does not offer
  // (-1, 5) leave the previous places in force, which is 2 in both cases.
  configuration::DecimalPlaces places;
  EXPECT_EQ(places.current(), 3U);
  for (const Step step :
       {Step{7, 0}, Step{2, 2}, Step{-1, 2}, Step{5, 2}, Step{4, 4}, Step{0, 0}}) {
    // The reported value is streamed as int, because an int8_t would print as a character.
    EXPECT_EQ(places.configurationReceived(step.reported), step.expected) << int{step.reported};
  }
}

}  // namespace
}  // namespace kl::acquisition
