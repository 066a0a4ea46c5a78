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
  TimeMs step = 0;
  std::vector<TimeMs> times;
};

// Ticks within [t0, t1] at a round step of the clock (10 ms ... 1 s ... 1 min ... 1 h ...
// 1 day), at most `maxCount` of them, falling on round local times: `utcOffsetMs` is the
// local time's offset from UTC.
TimeTicks NiceTimeTicks(double t0, double t1, int maxCount, TimeMs utcOffsetMs);

}  // namespace kl::trend
