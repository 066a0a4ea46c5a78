// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thread-safe conversion of a time to calendar fields: localtime_r/gmtime_r on POSIX,
// localtime_s/gmtime_s (the same, with the arguments the other way round) on Windows.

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

}  // namespace kl::platform
