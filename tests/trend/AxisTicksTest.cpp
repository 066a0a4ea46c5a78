// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/AxisTicks.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kl::trend {
namespace {

constexpr TimeMs kDay = 24 * 3600 * 1000;

// UTC midnight of a date, in ms since the epoch.
TimeMs UtcMs(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return sys_days(year{y} / month{m} / day{d}).time_since_epoch().count() * kDay;
}

// The tick spacing grows with the span from milliseconds to millennia, so a paint draws
// at most maxCount + 1 labels for any span, and calendar ticks fall on the first of a
// month (of January for years) at local midnight.
TEST(NiceTimeTicks, StepGrowsWithTheSpanAndTicksStayFew) {
  struct Case {
    TimeMs t0, t1;
    int months;  // the calendar step expected (0: a step of the clock)
  };
  const TimeMs base = UtcMs(2026, 3, 5) + 12'345;
  const Case cases[] = {
      {base, base + 100, 0},
      {base, base + 60'000, 0},
      {base, base + 3 * kDay, 0},
      {base, base + 30 * kDay, 0},
      {base, base + 150 * kDay, 1},
      {base, base + 700 * kDay, 6},
      {base, base + 40 * 365 * kDay, 120},
      {UtcMs(1900, 1, 1), UtcMs(9999, 12, 31), 24000},
      {UtcMs(1900, 1, 1) - 5 * kDay, UtcMs(1910, 6, 1), 24},
  };
  constexpr int kMaxCount = 6;
  for (const TimeMs offset : {TimeMs{0}, TimeMs{3'600'000}, TimeMs{-5 * 3'600'000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.t0 << ".." << c.t1 << " offset " << offset);
      const TimeTicks ticks =
          NiceTimeTicks(static_cast<double>(c.t0), static_cast<double>(c.t1), kMaxCount, offset);
      EXPECT_EQ(ticks.months, c.months);
      ASSERT_GE(ticks.times.size(), 2u);
      EXPECT_LE(ticks.times.size(), static_cast<std::size_t>(kMaxCount + 1));
      for (std::size_t i = 0; i < ticks.times.size(); ++i) {
        const TimeMs t = ticks.times[i];
        EXPECT_GE(t, c.t0);
        EXPECT_LE(t, c.t1);
        if (i > 0) {
          EXPECT_GE(t - ticks.times[i - 1], ticks.step);
        }
        if (ticks.months == 0) continue;
        using namespace std::chrono;
        const sys_days localDay = floor<days>(sys_time<milliseconds>(milliseconds(t + offset)));
        const year_month_day date(localDay);
        EXPECT_EQ((t + offset) % kDay, 0);
        EXPECT_EQ(unsigned(date.day()), 1u);
        EXPECT_EQ((int(date.year()) * 12 + int(unsigned(date.month())) - 1) % ticks.months, 0);
      }
    }
  }
}

TEST(NiceTimeTicks, NoTicksForEmptyOrUnreachableSpans) {
  EXPECT_TRUE(NiceTimeTicks(5, 5, 6, 0).times.empty());
  EXPECT_TRUE(NiceTimeTicks(5, 1, 6, 0).times.empty());
  EXPECT_TRUE(NiceTimeTicks(0, 1e300, 6, 0).times.empty());
  EXPECT_TRUE(NiceTimeTicks(-1e300, 0, 6, 0).times.empty());
  EXPECT_LE(NiceTimeTicks(-kMaxTickTime, kMaxTickTime, 6, 0).times.size(), 7u);
}

}  // namespace
}  // namespace kl::trend
