// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/AxisTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kl::trend {

// The step is the smallest of 1, 2 or 5 times the power of ten at or below `rough` that is at
// least `rough`. For example, min 0, max 7 and maxCount 5 give rough 1.4 and power 1, so the step
// is 2 and the ticks are 0, 2, 4, 6 with 0 decimals.
ValueTicks NiceValueTicks(double min, double max, int maxCount) {
  ValueTicks ticks;
  maxCount = std::max(maxCount, 2);
  // NaN fails `max > min` as well, so non-finite, empty or reversed ranges give no values and a
  // step of 0.
  if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return ticks;
  const double rough = (max - min) / maxCount;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // This is the fallback when rough exceeds 5 times the power: rough 7 gives power 1 and step 10.
  double step = power * 10;
  for (double m : {1.0, 2.0, 5.0}) {
    if (power * m >= rough) {
      step = power * m;
      break;
    }
  }
  ticks.step = step;
  // Steps of 1 or more need no decimals, step 0.2 needs 1 and 0.05 needs 2. The 1e-9 keeps a step
  // that is an exact power of ten, whose log10 may land a hair below the integer, from asking one
  // decimal too many.
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Each value is recomputed as k * step rather than summed, so no rounding builds up across
  // ticks. Since step >= rough, there are at most maxCount + 1 values.
  for (double k = std::ceil(min / step); k * step <= max; k += 1) {
    ticks.values.push_back(k * step == 0 ? 0.0 : k * step);  // no "-0"
  }
  return ticks;
}

namespace {

// Times are in milliseconds.
constexpr TimeMs kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;

// This rounds toward minus infinity, where `/` truncates: FloorDiv(-1, 12) is -1, not 0. Dates
// before 1970 and negative month counts rely on this.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (Howard Hinnant's
// days_from_civil), and back.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // January and February count as months 11 and 12 of the year before, so that a leap day ends the
  // counted year.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years, which is 146097 days.
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  // The day of a year that begins on 1 March. (153 * m + 2) / 5 gives the days before month m
  // counted from March: 0, 31, 61, ...
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The constant moves the count from 0000-03-01 to 1970-01-01. For example, DaysFromCivil(1970,
  // 1, 1) is 0.
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month, day;
};

// This is the inverse of DaysFromCivil: CivilFromDays(0) is 1970-01-01.
CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // The year was counted from March, so January and February belong to the year after it.
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The calendar step for ticks at least `rough` ms apart: 1, 2, 3, 6 months, then 1, 2, 5
// times a power of ten years (counted at their shortest: 28-day months, 365-day years).
std::int64_t StepInMonths(double rough) {
  // At 28 days a month, the real spacing of ticks is never shorter than `rough`.
  for (std::int64_t months : {1, 2, 3, 6}) {
    if (static_cast<double>(months * 28 * kDay) >= rough) return months;
  }
  // The loop ends because NiceTimeTicks only comes here with rough at most kMaxTickTime. A few
  // powers of ten years reach that long before the product overflows.
  for (std::int64_t power = 1;; power *= 10) {
    for (std::int64_t factor : {1, 2, 5}) {
      if (static_cast<double>(factor * power * 365 * kDay) >= rough) return 12 * factor * power;
    }
  }
}

void AddCalendarTicks(double t0, double t1, double rough, int maxCount, TimeMs utcOffsetMs,
                      TimeTicks& ticks) {
  const std::int64_t months = StepInMonths(rough);
  ticks.months = static_cast<int>(months);
  ticks.step = months < 12 ? months * 28 * kDay : months / 12 * 365 * kDay;
  // The month holding t0 in local time, or the next one when t0 is past its first midnight.
  const double local0 = t0 + static_cast<double>(utcOffsetMs);
  // Floor rather than truncation, so a local time before 1970 falls on its own day.
  const auto day0 = static_cast<std::int64_t>(std::floor(local0 / kDay));
  const CivilDate date = CivilFromDays(day0);
  std::int64_t month = date.year * 12 + (date.month - 1);
  // Equality keeps the month: a t0 exactly at local midnight of the first gets a tick there.
  if (static_cast<double>(DaysFromCivil(date.year, date.month, 1) * kDay) < local0) ++month;
  // This rounds up to a multiple of `months` counted from year 0. Quarterly ticks fall in January,
  // April, July and October, and 24-month ticks fall in even years. For example, February 2023 is
  // month 24277, which rounds up to 24279, April.
  month = FloorDiv(month + months - 1, months) * months;
  // At most maxCount + 1 ticks, however many months the span holds.
  for (int n = 0; n <= maxCount; ++n, month += months) {
    const std::int64_t year = FloorDiv(month, 12);
    const TimeMs time =
        DaysFromCivil(year, static_cast<int>(month - year * 12) + 1, 1) * kDay - utcOffsetMs;
    if (static_cast<double>(time) > t1) break;
    ticks.times.push_back(time);
  }
}

}  // namespace

TimeTicks NiceTimeTicks(double t0, double t1, int maxCount, TimeMs utcOffsetMs) {
  static constexpr TimeMs kSteps[] = {
      10,          20,           50,           100,          200,          500,       kSecond,
      2 * kSecond, 5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond, kMinute,   2 * kMinute,
      5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, kHour,        2 * kHour, 3 * kHour,
      6 * kHour,   12 * kHour,   kDay,         2 * kDay,     7 * kDay};
  TimeTicks ticks;
  maxCount = std::max(maxCount, 2);
  if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return ticks;
  // This keeps the millisecond products well inside TimeMs, as later steps depend on.
  if (std::fabs(t0) > kMaxTickTime || std::fabs(t1) > kMaxTickTime) return ticks;
  const double rough = (t1 - t0) / maxCount;
  // Over a week per tick, steps follow the calendar rather than the clock.
  if (rough > static_cast<double>(kSteps[std::size(kSteps) - 1])) {
    AddCalendarTicks(t0, t1, rough, maxCount, utcOffsetMs, ticks);
    return ticks;
  }
  // This default is never kept, since rough is at most a week here.
  ticks.step = kSteps[std::size(kSteps) - 1];
  for (TimeMs step : kSteps) {
    if (static_cast<double>(step) >= rough) {
      ticks.step = step;
      break;
    }
  }
  // Round in local time: the first multiple of the step at or after t0.
  const double local0 = t0 + static_cast<double>(utcOffsetMs);
  // This rounds up in local time. For example, t0 at 10:07:30 local with a 15-minute step gives
  // 10:15. Day steps fall at local midnight, and 7-day steps fall on multiples of a week from
  // 1970-01-01.
  const auto first =
      static_cast<TimeMs>(std::ceil(local0 / static_cast<double>(ticks.step))) * ticks.step;
  TimeMs local = first;
  // The count is bounded like the calendar ticks, whatever the span.
  for (int n = 0; n <= maxCount && static_cast<double>(local - utcOffsetMs) <= t1; ++n) {
    ticks.times.push_back(local - utcOffsetMs);
    local += ticks.step;
  }
  return ticks;
}

}  // namespace kl::trend
