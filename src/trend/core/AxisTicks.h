// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the chart's axes get their tick marks: round values at a readable spacing.

#include <vector>

#include "trend/core/TrendSample.h"

namespace kl::trend {

struct ValueTicks {
  double step = 0;
  int decimals = 0;  // enough to tell neighbouring ticks apart
  std::vector<double> values;
};

// Ticks at multiples of 1, 2 or 5 times a power of ten within [min, max], at most
// `maxCount` of them (at least 2 asked for).
ValueTicks NiceValueTicks(double min, double max, int maxCount);

struct TimeTicks {
  TimeMs step = 0;  // of a calendar step: its shortest length (28 days a month, 365 a year)
  int months = 0;   // a calendar step in months (12 a year); 0 for a step of the clock
  std::vector<TimeMs> times;
};

// Ticks within [t0, t1] at a round step of the clock (10 ms ... 1 s ... 1 min ... 1 h ...
// 1 day, 1 week) or of the calendar (1, 2, 3, 6 months, 1, 2, 5, 10, 20, 50 ... years),
// falling on round local times (a calendar tick on the first of a month or year at
// midnight): `utcOffsetMs` is the local time's offset from UTC. At most `maxCount` + 1 of
// them whatever the span, so that drawing them costs the same for any span; none for
// times beyond kMaxTickTime either side of 1970.
TimeTicks NiceTimeTicks(double t0, double t1, int maxCount, TimeMs utcOffsetMs);

inline constexpr double kMaxTickTime = 1e16;  // ms: about 300,000 years

}  // namespace kl::trend
