// SPDX-License-Identifier: GPL-3.0-or-later
#include "liveview/core/DisplayClocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace kl::liveview {
namespace {

constexpr bool kFast = false, kSlow = true;

TEST(ClosePulse, ComesOnEvery51stTick) {
  DisplayClocks clocks;
  std::vector<int> pulses;
  for (int tick = 1; tick <= 160; ++tick)
    if (clocks.tickClosePulse()) pulses.push_back(tick);
  EXPECT_EQ(pulses, (std::vector<int>{51, 102, 153}));
}

// Ticks (from 1) at which the lamp is switched off, with the lamp lit throughout.
std::vector<int> LampOffTicks(DisplayClocks& clocks, int ticks, bool slowRate, bool din1) {
  std::vector<int> off;
  for (int tick = 1; tick <= ticks; ++tick)
    if (clocks.tickSaveLamp(true, slowRate, din1)) off.push_back(tick);
  return off;
}

TEST(SaveLamp, FlashEndsOnTheFifthCountedTick) {
  DisplayClocks slow, triggered;
  EXPECT_EQ(LampOffTicks(slow, 5, kSlow, false), std::vector<int>{5});
  EXPECT_EQ(LampOffTicks(triggered, 5, kFast, true), std::vector<int>{5});
  EXPECT_EQ(slow.saveLampTickCount(), 0u);
}

TEST(SaveLamp, FastRatesNeverSwitchItOff) {
  DisplayClocks clocks;
  EXPECT_TRUE(LampOffTicks(clocks, 100, kFast, false).empty());
  EXPECT_EQ(clocks.saveLampTickCount(), 0u);
}

TEST(SaveLamp, UnlitLampIsNotCounted) {
  DisplayClocks clocks;
  for (int tick = 0; tick < 10; ++tick) EXPECT_FALSE(clocks.tickSaveLamp(false, kSlow, true));
  EXPECT_EQ(clocks.saveLampTickCount(), 0u);
}

TEST(SaveLamp, CountResumesAfterAFastSpell) {
  DisplayClocks clocks;
  EXPECT_TRUE(LampOffTicks(clocks, 2, kSlow, false).empty());
  EXPECT_TRUE(LampOffTicks(clocks, 20, kFast, false).empty());
  EXPECT_EQ(clocks.saveLampTickCount(), 2u);
  EXPECT_EQ(LampOffTicks(clocks, 3, kSlow, false), std::vector<int>{3});
}

TEST(BarPosition, IsClampedToTheBarMaximum) {
  const struct {
    std::uint32_t raw, shown;
  } cases[] = {{0, 0},         {15529, 15529},  {15530, 15530},
               {15531, 15530}, {100000, 15530}, {4294967295u, 15530}};
  for (const auto& c : cases) EXPECT_EQ(ClampBarPosition(c.raw), c.shown) << c.raw;
}

}  // namespace
}  // namespace kl::liveview
