// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/AcquisitionScheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "acquisition/core/RateTable.h"

namespace kl::acquisition {
namespace {

// Indices into the rate list, fastest first; DivisorsOfTheList below gives the report count each
// one waits for.
constexpr int k100PerSecond = 0, k50PerSecond = 1, k20PerSecond = 2, k10PerSecond = 3,
              k1PerSecond = 4, k10PerMinute = 5, k1PerMinute = 6, k10PerHour = 7, k1PerHour = 8;

// A stretch of identical measurement reports.
struct Stretch {
  int reports;
  bool recordingOn;
  int rateIndex;
  // din1Trigger selects trigger mode, where no timed record is made and only a rising DIN1 edge
  // records; din1 is the input's level for every report of the stretch.
  bool din1Trigger;
  bool din1;
};

Stretch Recording(int reports, int rateIndex, bool din1 = false) {
  return {reports, true, rateIndex, false, din1};
}
// The rate still matters in trigger mode: reports keep counting toward it, so switching the
// trigger off can record at once.
Stretch Triggered(int reports, bool din1, int rateIndex = k1PerSecond) {
  return {reports, true, rateIndex, true, din1};
}
Stretch Off(int reports, bool din1 = false) {
  return {reports, false, k100PerSecond, false, din1};
}

// Feeds the stretches in order and returns the numbers (from 1) of the reports that gave a
// record, checking that each record carries the next record number.
std::vector<int> Feed(AcquisitionScheduler& scheduler, const std::vector<Stretch>& script) {
  std::vector<int> recordedAt;
  int report = 0;
  for (const Stretch& s : script) {
    // DIN1 on sets kIoDin1 together with a relay bit, off sets only another relay bit, so the byte
    // is never zero and only the DIN1 bit tells the two levels apart.
    const SchedulerInput in{s.recordingOn, s.rateIndex, s.din1Trigger,
                            static_cast<std::uint8_t>(s.din1 ? device::kIoDin1 | device::kIoRelay1
                                                             : device::kIoRelay2)};
    for (int i = 0; i < s.reports; ++i) {
      ++report;
      // Taken before the call so each record must raise the record number by exactly one and a
      // report with no record must leave it unchanged.
      const std::int32_t before = scheduler.recordCounter();
      if (scheduler.onMeasurement(in)) {
        recordedAt.push_back(report);
        EXPECT_EQ(scheduler.recordCounter(), before + 1) << "report " << report;
      } else {
        EXPECT_EQ(scheduler.recordCounter(), before) << "report " << report;
      }
    }
  }
  return recordedAt;
}

struct ScriptCase {
  std::string name;
  std::vector<Stretch> script;
  std::vector<int> recordedAt;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.name;
}

class SchedulerScript : public testing::TestWithParam<ScriptCase> {};

// A fresh scheduler per case: DIN1 counts as off before the first report, so a case that starts
// with DIN1 on sees a rising edge at report 1.
TEST_P(SchedulerScript, RecordsAtTheExpectedReports) {
  AcquisitionScheduler scheduler;
  EXPECT_EQ(Feed(scheduler, GetParam().script), GetParam().recordedAt);
}

// A rate with divisor d records at reports d, 2d, and so on; 1 per second has divisor 100, so 250
// reports record at 100 and 200 and the last 50 give nothing. Divisor 0, also given for -1 and for
// an index past the list, records every report.
INSTANTIATE_TEST_SUITE_P(
    Rates, SchedulerScript,
    testing::Values(ScriptCase{"Every100PerSecond", {Recording(4, k100PerSecond)}, {1, 2, 3, 4}},
                    ScriptCase{"Every50PerSecond", {Recording(7, k50PerSecond)}, {2, 4, 6}},
                    ScriptCase{"Every20PerSecond", {Recording(10, k20PerSecond)}, {5, 10}},
                    ScriptCase{"Every10PerSecond", {Recording(20, k10PerSecond)}, {10, 20}},
                    ScriptCase{"Every1PerSecond", {Recording(250, k1PerSecond)}, {100, 200}},
                    ScriptCase{"Every10PerMinute", {Recording(1200, k10PerMinute)}, {600, 1200}},
                    ScriptCase{"Every1PerMinute", {Recording(12000, k1PerMinute)}, {6000, 12000}},
                    ScriptCase{"Every10PerHour", {Recording(72000, k10PerHour)}, {36000, 72000}},
                    ScriptCase{"Every1PerHour", {Recording(720000, k1PerHour)}, {360000, 720000}},
                    ScriptCase{"NoSelectionRecordsEveryReport", {Recording(3, -1)}, {1, 2, 3}},
                    ScriptCase{"IndexPastTheListRecordsEveryReport", {Recording(3, 9)}, {1, 2, 3}}),
    [](const auto& testCase) { return testCase.param.name; });

// In timed mode a rising DIN1 edge adds a record without restarting the count: in
// EdgeBetweenTimedRecords the edge at 40 is followed by timed records at 100 and 200. The count
// runs on past the divisor while no timed record is due, so after 150 reports at 1 per hour or in
// trigger mode, report 151 at 1 per second records at once and the next comes 100 later. DIN1 is
// remembered only when the edge check runs, not on reports recorded by time or with recording off.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, SchedulerScript,
    testing::Values(ScriptCase{"RecordingOffRecordsNothing", {Off(500, true)}, {}},
                    ScriptCase{"SwitchingOnCountsFromOne",
                               {Recording(60, k1PerSecond), Off(1), Recording(100, k1PerSecond)},
                               {161}},
                    ScriptCase{"Din1TriggerOneRecordPerRisingEdge",
                               {Triggered(10, false), Triggered(50, true), Triggered(5, false),
                                Triggered(5, true)},
                               {11, 66}},
                    ScriptCase{"Din1TriggerOnAtStartUpRecordsAtOnce", {Triggered(3, true)}, {1}},
                    ScriptCase{"EdgeBetweenTimedRecords",
                               {Recording(39, k1PerSecond), Recording(161, k1PerSecond, true)},
                               {40, 100, 200}},
                    ScriptCase{"EdgesAddNothingAt100PerSecond",
                               {Recording(2, k100PerSecond), Recording(2, k100PerSecond, true),
                                Recording(2, k100PerSecond), Recording(2, k100PerSecond, true)},
                               {1, 2, 3, 4, 5, 6, 7, 8}},
                    ScriptCase{
                        "EdgeAfter100PerSecondWhenLastSeenOff",
                        {Recording(3, k100PerSecond, true), Triggered(3, true, k100PerSecond)},
                        {1, 2, 3, 4}},
                    ScriptCase{"NoEdgeAfter100PerSecondWhenLastSeenOn",
                               {Triggered(1, true), Recording(3, k100PerSecond, false),
                                Triggered(3, true, k100PerSecond)},
                               {1, 2, 3, 4}},
                    ScriptCase{"RateChangedFrom1PerHourTo1PerSecond",
                               {Recording(150, k1PerHour), Recording(201, k1PerSecond)},
                               {151, 251, 351}},
                    ScriptCase{"TriggerSwitchedOffAfterMoreThanTheDivisor",
                               {Triggered(150, false), Recording(101, k1PerSecond)},
                               {151, 251}},
                    ScriptCase{"RecordingOffKeepsPreviousDin1",
                               {Triggered(1, true), Off(5, false), Triggered(2, true)},
                               {1}}),
    [](const auto& testCase) { return testCase.param.name; });

// 42 reports at divisor 100 give no record, so only the report with recording off can have brought
// the count back to zero.
TEST(AcquisitionScheduler, RecordingOffClearsTheReportCount) {
  AcquisitionScheduler scheduler;
  Feed(scheduler, {Recording(42, k1PerSecond)});
  EXPECT_EQ(scheduler.acquisitionCounter(), 42u);
  Feed(scheduler, {Off(1)});
  EXPECT_EQ(scheduler.acquisitionCounter(), 0u);
}

// At 100 per second every report is a timed record, so the edge check never runs and DIN1 is not
// remembered even though it is on.
TEST(AcquisitionScheduler, TimedRecordLeavesPreviousDin1Alone) {
  AcquisitionScheduler scheduler;
  Feed(scheduler, {Recording(5, k100PerSecond, true)});
  EXPECT_FALSE(scheduler.previousDin1());
  Feed(scheduler, {Recording(1, k50PerSecond, true)});  // count 1 of 2: the edge check runs
  EXPECT_TRUE(scheduler.previousDin1());
}

// Switching recording off clears the report count but not the record number: 3 records, then 2
// more, give 5.
TEST(AcquisitionScheduler, RecordNumberRunsOnAcrossRecordingPeriods) {
  AcquisitionScheduler scheduler;
  Feed(scheduler, {Recording(3, k100PerSecond), Off(10), Recording(2, k100PerSecond)});
  EXPECT_EQ(scheduler.recordCounter(), 5);
}

// A wrapped number would be negative in the file; the number stops at its largest value.
TEST(AcquisitionScheduler, RecordNumberStopsAtItsLargestValue) {
  // Starting at kMax - 1, the first record reaches kMax and the next still reports a record while
  // the number stays put; Feed is not used because its before + 1 check would overflow here.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  AcquisitionScheduler scheduler(kMax - 1);
  const SchedulerInput in{true, k100PerSecond, false, 0};
  EXPECT_TRUE(scheduler.onMeasurement(in));
  EXPECT_EQ(scheduler.recordCounter(), kMax);
  EXPECT_TRUE(scheduler.onMeasurement(in));
  EXPECT_EQ(scheduler.recordCounter(), kMax);
}

// Any index outside 0..8, down to the int extremes, maps to divisor 0, which records every report.
TEST(RateTable, DivisorsOfTheList) {
  const std::uint32_t expected[] = {0, 2, 5, 10, 100, 600, 6000, 36000, 360000};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(DivisorForRateIndex(i), expected[i]) << i;
  for (int outside : {-1, 9, 100, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    EXPECT_EQ(DivisorForRateIndex(outside), 0u) << outside;
}

// The record lamp flashes only at the slow rates; no selection counts as the default, fast.
TEST(RateTable, SlowRatesAreOnePerSecondAndSlower) {
  // -1 and 9 fall outside the list and count as not slow.
  for (int i : {-1, 0, 1, 2, 3, 9}) EXPECT_FALSE(IsSlowRate(i)) << i;
  for (int i = 4; i < 9; ++i) EXPECT_TRUE(IsSlowRate(i)) << kRates[std::size_t(i)].label;
}

}  // namespace
}  // namespace kl::acquisition
