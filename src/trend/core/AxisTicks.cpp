// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace kl::trend {

ValueTicks NiceValueTicks(double min, double max, int maxCount) {
  ValueTicks ticks;
  maxCount = std::max(maxCount, 2);
  if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return ticks;
  const double rough = (max - min) / maxCount;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power * 10;
  for (double m : {1.0, 2.0, 5.0}) {
    if (power * m >= rough) {
      step = power * m;
      break;
    }
  }
  ticks.step = step;
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  for (double k = std::ceil(min / step); k * step <= max; k += 1) {
    ticks.values.push_back(k * step == 0 ? 0.0 : k * step);  // no "-0"
  }
  return ticks;
}

TimeTicks NiceTimeTicks(double t0, double t1, int maxCount, TimeMs utcOffsetMs) {
  static constexpr TimeMs kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
  static constexpr TimeMs kSteps[] = {10,           20,
                                      50,           100,
                                      200,          500,
                                      kSecond,      2 * kSecond,
                                      5 * kSecond,  10 * kSecond,
                                      15 * kSecond, 30 * kSecond,
                                      kMinute,      2 * kMinute,
                                      5 * kMinute,  10 * kMinute,
                                      15 * kMinute, 30 * kMinute,
                                      kHour,        2 * kHour,
                                      3 * kHour,    6 * kHour,
                                      12 * kHour,   24 * kHour,
                                      48 * kHour,   7 * (24 * kHour)};
  TimeTicks ticks;
  maxCount = std::max(maxCount, 2);
  if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return ticks;
  const double rough = (t1 - t0) / maxCount;
  ticks.step = kSteps[std::size(kSteps) - 1];
  for (TimeMs step : kSteps) {
    if (static_cast<double>(step) >= rough) {
      ticks.step = step;
      break;
    }
  }
  // Round in local time: the first multiple of the step at or after t0.
  const double local0 = t0 + static_cast<double>(utcOffsetMs);
  auto first =
      static_cast<TimeMs>(std::ceil(local0 / static_cast<double>(ticks.step))) * ticks.step;
  for (TimeMs local = first; static_cast<double>(local - utcOffsetMs) <= t1; local += ticks.step) {
    ticks.times.push_back(local - utcOffsetMs);
  }
  return ticks;
}

}  // namespace kl::trend
