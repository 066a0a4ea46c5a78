// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Local time as UTC for the rest of the test program, so that local times are known.

#include <cstdlib>
#include <ctime>

namespace kl::report {

inline void UseUtcAsLocalTime() {
#ifdef _WIN32
  ::_putenv_s("TZ", "UTC");
  ::_tzset();
#else
  ::setenv("TZ", "UTC", 1);
  ::tzset();
#endif
}

}  // namespace kl::report
