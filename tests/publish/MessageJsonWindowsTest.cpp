// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: message times carry the local zone's offset (half hours too, either side of UTC),
// as the C runtime reads it from TZ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "publish/core/MessageJson.h"

namespace kl::publish {
namespace {

TEST(MessageJsonWindows, WallTimeCarriesTheLocalZonesOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  using namespace std::chrono;
  const auto when = system_clock::time_point(seconds(1772697907) + milliseconds(42));
  ::_putenv_s("TZ", "IST-5:30");
  ::_tzset();
  EXPECT_EQ(FormatIsoTime(WallTimeOf(when)), "2026-03-05T13:35:07.042+05:30");
  EXPECT_EQ(FormatIsoTime(WallTimeOfLocal(2026, 3, 5, 13, 35, 7, 42)),
            "2026-03-05T13:35:07.042+05:30");
  ::_putenv_s("TZ", "NST+3:30");
  ::_tzset();
  EXPECT_EQ(FormatIsoTime(WallTimeOf(when)), "2026-03-05T04:35:07.042-03:30");
  ::_putenv_s("TZ", saved.c_str());  // empty removes it
  ::_tzset();
}

}  // namespace
}  // namespace kl::publish
