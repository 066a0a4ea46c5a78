// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kl::report {
namespace {

using trend::HistoryStore;

struct Point {
  TimeMs time;
  float value;
};

HistoryStore StoreOf(std::initializer_list<Point> points) {
  HistoryStore store;
  for (const Point& p : points) store.append(p.time, p.value, p.value, 0);
  return store;
}

TEST(ReportStatistics, ExtremesWithTheirFirstTimesMeanAndDeviation) {
  const HistoryStore store =
      StoreOf({{1000, 4}, {2000, 9}, {3000, 1}, {4000, 9}, {5000, 1}, {6000, 6}});
  const ReportStatistics s = ComputeStatistics(store, 0, 10'000, std::nullopt);
  EXPECT_EQ(s.count, 6u);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.minTime, 3000);  // the first of the two
  EXPECT_EQ(s.max, 9);
  EXPECT_EQ(s.maxTime, 2000);
  EXPECT_DOUBLE_EQ(s.mean, 5);
  // Squares of the deviations: 1 16 16 16 16 1 = 66, over n - 1 = 5.
  EXPECT_DOUBLE_EQ(s.standardDeviation, std::sqrt(66.0 / 5));
  EXPECT_EQ(s.firstTime, 1000);
  EXPECT_EQ(s.lastTime, 6000);
  EXPECT_EQ(s.aboveP1, 0);  // no thresholds, no times
}

TEST(ReportStatistics, OnlyTheClosedRangeCounts) {
  const HistoryStore store = StoreOf({{1000, 100}, {2000, 2}, {3000, 4}, {4000, -100}});
  const ReportStatistics s = ComputeStatistics(store, 2000, 3000, std::nullopt);
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.min, 2);
  EXPECT_EQ(s.max, 4);
  EXPECT_DOUBLE_EQ(s.mean, 3);
  const ReportStatistics none = ComputeStatistics(store, 1500, 1900, std::nullopt);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.finite, 0u);
  const ReportStatistics after = ComputeStatistics(store, 5000, 9000, std::nullopt);
  EXPECT_EQ(after.count, 0u);
  const ReportStatistics one = ComputeStatistics(store, 0, 1000, std::nullopt);
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.standardDeviation, 0);
}

TEST(ReportStatistics, NonFiniteValuesAreCountedButNotMeasured) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const HistoryStore store = StoreOf({{0, 2}, {1000, nan}, {2000, 4}});
  const ReportStatistics s = ComputeStatistics(store, 0, 2000, ReportThresholds{0, 0});
  EXPECT_EQ(s.count, 3u);
  EXPECT_EQ(s.finite, 2u);
  EXPECT_DOUBLE_EQ(s.mean, 3);
  EXPECT_EQ(s.aboveP1, 1000);  // the NaN second is not above anything
}

// A value holds until the next sample, within the range; a sample after a break in the link
// starts afresh, so the time the link was down is not counted.
TEST(ReportStatistics, TimeAboveEachThreshold) {
  HistoryStore store;
  store.append(0, 5, 5, 0);
  store.append(1000, 12, 12, 0);  // above P1 for 2 s
  store.append(3000, 25, 25, 0);  // above both until the break
  store.markBreak();
  store.append(60'000, 15, 15, 0);  // above P1 until the next, 500 ms
  store.append(60'500, 30, 30, 0);  // above both, but the range ends at 61 000
  store.append(70'000, 0, 0, 0);
  const ReportStatistics s = ComputeStatistics(store, 0, 61'000, ReportThresholds{10, 20});
  EXPECT_EQ(s.count, 5u);
  EXPECT_EQ(s.aboveP1, 2000 + 0 + 500 + 500);
  EXPECT_EQ(s.aboveP2, 0 + 500);
  // Equal is not above.
  const ReportStatistics equal = ComputeStatistics(store, 0, 61'000, ReportThresholds{12, 30});
  EXPECT_EQ(equal.aboveP1, 0 + 500 + 500);
  EXPECT_EQ(equal.aboveP2, 0);
}

TEST(ReportStatistics, FirstIndexFromFindsTheFirstSampleAtOrAfter) {
  HistoryStore store;
  for (int i = 0; i < 1000; ++i) store.append(TimeMs{i} * 10, 0, 0, 0);
  EXPECT_EQ(FirstIndexFrom(store, -5), 0u);
  EXPECT_EQ(FirstIndexFrom(store, 0), 0u);
  EXPECT_EQ(FirstIndexFrom(store, 1), 1u);
  EXPECT_EQ(FirstIndexFrom(store, 5000), 500u);
  EXPECT_EQ(FirstIndexFrom(store, 99'999), 1000u);
}

}  // namespace
}  // namespace kl::report
