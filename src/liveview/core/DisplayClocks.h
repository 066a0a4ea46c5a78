// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small clocks the 100 ms display tick keeps: the periodic log-close request and the
// timeout that switches the record lamp off at slow rates.

#include <cstdint>

namespace kl::liveview {

// The display tick's period.
inline constexpr int kDisplayTickMs = 100;
// A close request on every 51st tick (every 5.1 s).
inline constexpr std::uint32_t kClosePulseTicks = 50;
// The record lamp goes off on the fifth counted tick.
inline constexpr std::uint8_t kSaveLampTicks = 4;
// The bar position clamped to 0 ... device::kBarMaximum (the raw value is unsigned).
std::uint32_t ClampBarPosition(std::uint32_t raw);

class DisplayClocks {
 public:
  // Step 1 of a tick: counts the tick; true when a close request is due now.
  bool tickClosePulse();
  // Step 8 of a tick: true when the lit record lamp must be switched off now. Counts only
  // while the lamp is lit and (slowRate or din1Trigger): at fast rates it stays lit.
  bool tickSaveLamp(bool lampLit, bool slowRate, bool din1Trigger);

  std::uint32_t closeTickCount() const { return closeTickCount_; }
  std::uint8_t saveLampTickCount() const { return saveLampTickCount_; }

 private:
  std::uint32_t closeTickCount_ = 0;
  std::uint8_t saveLampTickCount_ = 0;
};

}  // namespace kl::liveview
