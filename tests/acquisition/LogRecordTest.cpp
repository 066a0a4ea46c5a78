// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>
#include <new>
#include <ostream>
#include <string>

#include "acquisition/core/LogColumn.h"
#include "acquisition/core/RecordingController.h"

namespace kl::acquisition {
namespace {

// Date and time fields are mostly below ten on purpose: the expected records show each part
// printed without zero padding, so month 3 appears as "3" and never as "03", and 9:05:07 appears
// as "9:5:7".
constexpr LocalTimestamp kFifthOfMarch{2026, 3, 5, 9, 5, 7, 42};
constexpr LocalTimestamp kMidnight{2025, 1, 1, 0, 0, 0, 0};

// The arguments follow RecordColumns' brace order (date, time, record number, outputs), and this
// named wrapper keeps each table row readable.
RecordColumns Columns(bool date, bool time, bool number, bool outputs) {
  return {date, time, number, outputs};
}

// One row of the table holds the arguments to BuildLogRecord in call order and the exact record
// text expected back, including the ";\r\n" that ends every record.
struct RecordCase {
  const char* name;
  RecordColumns columns;
  LocalTimestamp when;
  std::int32_t number;
  float value;
  unsigned decimals;
  const char* separator;
  std::uint8_t io;
  const char* expected;
};

// gtest calls PrintTo when it reports a case. Printing only the name keeps failure lines short,
// instead of a dump of the struct's bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordText : public testing::TestWithParam<RecordCase> {};

// Across the rows the column order is date, time, record number, value, then two output columns.
// Each column is followed by ';', and the value column is present even when every flag is off.
TEST_P(RecordText, IsBuiltColumnByColumn) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(BuildLogRecord(c.columns, c.when, c.number, c.value, c.decimals, c.separator, c.io),
            c.expected);
}

// The io rows show that only the two lowest bits map to the output columns, bit 0 first: 0x01
// gives "HI;LO", 0xFE gives "LO;HI", 0x0F gives "HI;HI" and 0xF0 gives "LO;LO". The last argument
// names each instance after its row, for example
// Columns/RecordText.IsBuiltColumnByColumn/Midnight.
INSTANTIATE_TEST_SUITE_P(
    Columns, RecordText,
    testing::Values(RecordCase{"AllColumns", Columns(true, true, true, true), kFifthOfMarch, 12,
                               7.0f, 0, ".", 0x01, "5-3-2026;9:5:7:42;12;7;HI;LO;\r\n"},
                    RecordCase{"ValueOnly", Columns(false, false, false, false), kFifthOfMarch, 12,
                               7.0f, 0, ".", 0x01, "7;\r\n"},
                    RecordCase{"Midnight", Columns(true, true, false, false), kMidnight, 1, 7.0f, 0,
                               ".", 0, "1-1-2025;0:0:0:0;7;\r\n"},
                    RecordCase{"LastInstantOfAYear", Columns(true, true, false, false),
                               LocalTimestamp{1999, 12, 31, 23, 59, 59, 999}, 1, 7.0f, 0, ".", 0,
                               "31-12-1999;23:59:59:999;7;\r\n"},
                    RecordCase{"LargestRecordNumber", Columns(false, false, true, false), kMidnight,
                               std::numeric_limits<std::int32_t>::max(), 7.0f, 0, ".", 0,
                               "2147483647;7;\r\n"},
                    RecordCase{"DecimalsAndSeparator", Columns(false, false, true, false),
                               kMidnight, 3, 12.5f, 3, ",", 0, "3;12,500;\r\n"},
                    RecordCase{"Pk2OnlyAndInputBitsIgnored", Columns(false, false, false, true),
                               kMidnight, 1, 7.0f, 0, ".", 0xFE, "7;LO;HI;\r\n"},
                    RecordCase{"BothRelaysOn", Columns(false, false, false, true), kMidnight, 1,
                               7.0f, 0, ".", 0x0F, "7;HI;HI;\r\n"},
                    RecordCase{"BothRelaysOff", Columns(false, false, false, true), kMidnight, 1,
                               7.0f, 0, ".", 0xF0, "7;LO;LO;\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The first writer appends "12" and then throws. The expected text shows that this partial output
// is rolled back and the placeholder is written in its place. The second writer's column is still
// appended normally, so one failed column does not cut the record short.
TEST(RecordColumn, FailedColumnIsReplacedAndBuildingGoesOn) {
  std::string record = "5-3-2026;";
  AppendColumnOr(record, kMissingColumn, [](std::string& out) {
    out += "12";  // part of the column made it before memory ran out
    throw std::bad_alloc();
  });
  AppendColumnOr(record, kMissingColumn, [](std::string& out) { out += "7;"; });
  EXPECT_EQ(record, "5-3-2026;---;7;");
}

// The time is floored to whole seconds, so two calls made within the same second compare equal.
std::time_t WholeSecondNow() {
  using namespace std::chrono;
  return system_clock::to_time_t(floor<seconds>(system_clock::now()));
}

// The reading agrees with a direct local-time breakdown of the same second.
TEST(LocalClock, ReadsLocalTimeWithMilliseconds) {
  // The clock is read between two whole-second samples. When both samples agree, ReadLocalClock
  // must have fallen in that same second, so its fields can be checked against localtime of that
  // second. Up to 100 tries allows for repeated crossings of a second boundary.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::time_t before = WholeSecondNow();
    const LocalTimestamp now = ReadLocalClock();
    if (WholeSecondNow() != before) continue;         // a second boundary passed: read again
    // localtime returns a pointer to shared static storage, so the result is copied into local
    // straight away, before anything else can overwrite it.
    const std::tm* broken = std::localtime(&before);  // this test runs on one thread
    ASSERT_NE(broken, nullptr);
    const std::tm local = *broken;
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_EQ(now.minute, local.tm_min);
    EXPECT_EQ(now.second, local.tm_sec);
    // The milliseconds cannot be predicted, so only the range 0 to 999 is checked.
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    return;
  }
  // This line is reached only if all 100 attempts straddled a second boundary.
  FAIL() << "no reading within one second";
}

// A record is dated by when its measurement's report was read, not by when it was built; a
// clock set for the controller (the window's hook, tests) decides instead.
TEST(RecordTime, IsTheMeasurementsArrivalUnlessAClockIsSet) {
  using namespace std::chrono;
  const std::time_t second = 1'772'701'507;         // a fixed moment in March 2026
  const std::tm* broken = std::localtime(&second);  // this test runs on one thread
  ASSERT_NE(broken, nullptr);
  const std::tm local = *broken;
  // The file goes into the test temp folder and only the date and time columns are kept. The
  // format of 0 decimals with "." matches the BuildLogRecord call used for comparison below.
  RecordingController recording;
  RecordingSettings settings;
  settings.fileName = (std::filesystem::path(testing::TempDir()) / "kl_record_time.csv").string();
  settings.columns = {true, true, false, false};
  recording.setSettings(settings);
  recording.setValueFormat(0, ".");
  device::Measurement m;
  m.sample.Value = 7.0f;
  // The second argument is the report's arrival time. A timestamp 42 ms past a whole second must
  // come back as millisecond 42, which shows the record is dated from this argument.
  recording.onMeasurement(m, system_clock::from_time_t(second) + milliseconds(42));
  const LocalTimestamp& when = recording.lastRecordTime();
  EXPECT_EQ(when.year, local.tm_year + 1900);
  EXPECT_EQ(when.month, local.tm_mon + 1);
  EXPECT_EQ(when.day, local.tm_mday);
  EXPECT_EQ(when.hour, local.tm_hour);
  EXPECT_EQ(when.minute, local.tm_min);
  EXPECT_EQ(when.second, local.tm_sec);
  EXPECT_EQ(when.millisecond, 42);
  // This first record gets number 1 and io 0. It is rebuilt independently with BuildLogRecord to
  // check the text kept as lastRecord.
  EXPECT_EQ(recording.lastRecord(), BuildLogRecord(settings.columns, when, 1, 7.0f, 0, ".", 0));

  // Once a clock is set, its reading replaces the arrival time. The next call passes the same
  // second, yet the record takes the clock's fields (year 2000, millisecond 678).
  recording.setClock([] { return LocalTimestamp{2000, 1, 2, 3, 4, 5, 678}; });
  recording.onMeasurement(m, system_clock::from_time_t(second));
  EXPECT_EQ(recording.lastRecordTime().year, 2000);
  EXPECT_EQ(recording.lastRecordTime().millisecond, 678);
  // The file is closed before it is removed, so it is not still held open when deleted.
  recording.closeFile();
  std::filesystem::remove(settings.fileName);
}

}  // namespace
}  // namespace kl::acquisition
