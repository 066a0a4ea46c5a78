// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thread-safe conversion of a time to calendar fields: localtime_r/gmtime_r on POSIX,
// localtime_s/gmtime_s (the same, with the arguments the other way round) on Windows; and the
// local zone's offset from UTC, which only some systems keep in std::tm (tm_gmtoff).

#include <chrono>
#include <ctime>

namespace kl::platform {

// false when the time cannot be represented.
inline bool LocalCalendarTime(std::time_t time, std::tm& out) {
#ifdef _WIN32
  return ::localtime_s(&out, &time) == 0;
#else
  return ::localtime_r(&time, &out) != nullptr;
#endif
}

inline bool UtcCalendarTime(std::time_t time, std::tm& out) {
#ifdef _WIN32
  return ::gmtime_s(&out, &time) == 0;
#else
  return ::gmtime_r(&time, &out) != nullptr;
#endif
}

// The calendar fields read as a UTC time, in seconds since 1970.
inline long long SecondsAsIfUtc(const std::tm& fields) {
  using namespace std::chrono;
  const sys_days date = year{fields.tm_year + 1900} /
                        month{static_cast<unsigned>(fields.tm_mon + 1)} /
                        day{static_cast<unsigned>(fields.tm_mday)};
  return static_cast<long long>(date.time_since_epoch().count()) * 86400 + fields.tm_hour * 3600LL +
         fields.tm_min * 60LL + fields.tm_sec;
}

// How far the local zone was ahead of UTC at `time` (its summer time included), in seconds;
// false when the time cannot be represented.
inline bool LocalUtcOffset(std::time_t time, long& seconds) {
  std::tm local{}, utc{};
  if (!LocalCalendarTime(time, local) || !UtcCalendarTime(time, utc)) return false;
  seconds = static_cast<long>(SecondsAsIfUtc(local) - SecondsAsIfUtc(utc));
  return true;
}

}  // namespace kl::platform
