// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: message times follow the local zone as TZ states it, summer time included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "publish/core/MessageJson.h"

namespace kl::publish {
namespace {

TEST(MessageJson, WallTimeFollowsTheLocalZoneAndItsSummerTime) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  using namespace std::chrono;
  // 2026-03-05 08:05:07.042 UTC and 2026-07-01 10:00:00.5 UTC.
  const auto winter = system_clock::time_point(seconds(1772697907) + milliseconds(42));
  const auto summer = system_clock::time_point(seconds(1782900000) + milliseconds(500));
  EXPECT_EQ(FormatIsoTime(WallTimeOf(winter)), "2026-03-05T09:05:07.042+01:00");
  EXPECT_EQ(FormatIsoTime(WallTimeOf(summer)), "2026-07-01T12:00:00.500+02:00");
  const auto beforeEpoch = system_clock::time_point(milliseconds(-1));
  EXPECT_EQ(FormatIsoTime(WallTimeOf(beforeEpoch)), "1970-01-01T00:59:59.999+01:00");
  // A time read earlier from the local clock gets the offset of its own date.
  EXPECT_EQ(FormatIsoTime(WallTimeOfLocal(2026, 3, 5, 9, 5, 7, 42)),
            "2026-03-05T09:05:07.042+01:00");
  EXPECT_EQ(FormatIsoTime(WallTimeOfLocal(2026, 7, 1, 12, 0, 0, 500)),
            "2026-07-01T12:00:00.500+02:00");
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace kl::publish
