// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the local time follows the zone TZ names, summer time, half hours and the west of
// Greenwich included, and times before 1970.

#include "shell/core/LocalTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace kl::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Sets TZ for one test and puts the old value back.
class ZoneTest : public testing::Test {
 protected:
  // The value is copied into a string, because the pointer from `getenv` may no longer be valid
  // once `setenv` runs.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    if (hadZone_) saved_ = old;
  }
  // Putting TZ back and calling `tzset` keeps the zone from leaking into later tests.
  void TearDown() override {
    if (hadZone_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // `tzset` makes the C library read TZ again after it is changed.
  static void UseZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  bool hadZone_ = false;
  std::string saved_;
};

// POSIX TZ form: CET is one hour east (the sign is inverted). Summer time CEST runs from the last
// Sunday of March to the last Sunday of October at 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// IST-5:30 is UTC+5:30 and NST3:30 is UTC−3:30. From the UTC0 row, 1772697907042 ms is
// 08:05:07.042 UTC, so NST shows 04:35:07.042.
TEST_F(ZoneTest, EveryFormOfAMomentInEveryKindOfZone) {
  struct Case {
    const char* zone;
    long long epochMs;
    const char* isoMs;
    const char* isoSeconds;
    const char* dateTime;
    const char* dotted;
  };
  const Case cases[] = {
      {"UTC0", 1772697907042, "2026-03-05T08:05:07.042+00:00", "2026-03-05T08:05:07+00:00",
       "2026-03-05 08:05:07", "05.03.2026 08:05:07.042"},
      {kCentralEurope, 1772697907042, "2026-03-05T09:05:07.042+01:00", "2026-03-05T09:05:07+01:00",
       "2026-03-05 09:05:07", "05.03.2026 09:05:07.042"},
      {kCentralEurope, 1782900000500, "2026-07-01T12:00:00.500+02:00", "2026-07-01T12:00:00+02:00",
       "2026-07-01 12:00:00", "01.07.2026 12:00:00.500"},
      {"IST-5:30", 1772697907042, "2026-03-05T13:35:07.042+05:30", "2026-03-05T13:35:07+05:30",
       "2026-03-05 13:35:07", "05.03.2026 13:35:07.042"},
      {"NST3:30", 1772697907042, "2026-03-05T04:35:07.042-03:30", "2026-03-05T04:35:07-03:30",
       "2026-03-05 04:35:07", "05.03.2026 04:35:07.042"},
      // Half a second before 1970: the second before, not the one after.
      {"NST3:30", -500, "1969-12-31T20:29:59.500-03:30", "1969-12-31T20:29:59-03:30",
       "1969-12-31 20:29:59", "31.12.1969 20:29:59.500"},
      {"IST-5:30", -500, "1970-01-01T05:29:59.500+05:30", "1970-01-01T05:29:59+05:30",
       "1970-01-01 05:29:59", "01.01.1970 05:29:59.500"},
  };
  // For -500 ms, UTC is 23:59:59.500 on 1969-12-31, and minus 3:30 gives 20:29:59.500.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.epochMs));
    UseZone(c.zone);
    const std::optional<LocalTime> time =
        LocalTime::At(system_clock::time_point(milliseconds(c.epochMs)));
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(FormatIso8601(*time, IsoPrecision::Milliseconds), c.isoMs);
    EXPECT_EQ(FormatIso8601(*time, IsoPrecision::Seconds), c.isoSeconds);
    EXPECT_EQ(FormatDateTime(*time), c.dateTime);
    EXPECT_EQ(FormatDottedDateTime(*time), c.dotted);
  }
}

TEST_F(ZoneTest, UtcAndLocalFieldsReadEarlier) {
  UseZone("NST3:30");
  const auto moment = system_clock::time_point(milliseconds(1772697907042));
  // `UtcAt` ignores TZ and always carries a +00:00 offset.
  EXPECT_EQ(FormatIso8601(*LocalTime::UtcAt(moment), IsoPrecision::Milliseconds),
            "2026-03-05T08:05:07.042+00:00");
  // `OfLocalFields` works out the offset the current zone has at those local fields: −3:30 is −210
  // minutes.
  EXPECT_EQ(LocalTime::OfLocalFields(2026, 3, 5, 4, 35, 7, 42).utcOffsetMinutes, -210);
  UseZone(kCentralEurope);
  EXPECT_EQ(
      FormatIso8601(LocalTime::OfLocalFields(2026, 3, 5, 9, 5, 7, 42), IsoPrecision::Milliseconds),
      "2026-03-05T09:05:07.042+01:00");
  // 1 July falls in CEST, so the offset is +120, against +60 on 5 March.
  EXPECT_EQ(LocalTime::OfLocalFields(2026, 7, 1, 12, 0, 0, 0).utcOffsetMinutes, 120);
}

}  // namespace
}  // namespace kl::shell
