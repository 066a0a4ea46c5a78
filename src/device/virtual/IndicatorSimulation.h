// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measuring side of the software indicator: input signal, scaling, bar and relays.
// Pure functions of their arguments, so a time sequence always gives the same readings.

#include <cstdint>

#include "device/protocol/Reports.h"

namespace kl::device {

// Full scale of the two physical inputs, in their own units.
inline constexpr float kVoltageInputFullScale = 10.0f;  // 0-10 V
inline constexpr float kCurrentInputFullScale = 20.0f;  // 0-20 mA
// One sweep of the simulated signal up and down takes this long.
inline constexpr double kSignalPeriodSeconds = 24.0;
// DIN1 and DIN2 change state every this many seconds.
inline constexpr double kDin1ToggleSeconds = 3.0;
inline constexpr double kDin2ToggleSeconds = 5.0;

// The unscaled input at `seconds` (volts or milliamperes by `currentInput`): a slow sweep
// between 5 % and 95 % of the input's full scale with a small ripple. Time that is not a
// finite, non-negative number counts as 0.
float SimulatedInput(double seconds, bool currentInput);

// The input mapped linearly from U-LO..U-HI onto P-LO..P-HI; P-LO when U-HI equals U-LO.
float ScaleToDisplay(float raw, const DeviceConfig& config);

// The bar position 0..kBarMaximum of the input within U-LO..U-HI, clamped at both ends;
// 0 when the range is empty or the proportion is not a number.
std::uint32_t BarPositionFor(float raw, const DeviceConfig& config);

// One step of a relay with hysteresis: `above` is true from the moment the value rises past
// threshold + |hysteresis| until it falls past threshold - |hysteresis|. Returns the new
// state; a NaN value or threshold leaves it as it was.
bool StepThreshold(bool above, float value, float threshold, float hysteresis);

// The relay contact for a threshold state: mode 0 closes above the threshold, any other
// mode (1) is the inverse.
bool RelayOn(bool above, std::int8_t pkMode);

// DIN1 (bit 2) and DIN2 (bit 3) of the status byte at `seconds`.
IoStatus DigitalInputsAt(double seconds);

}  // namespace kl::device
