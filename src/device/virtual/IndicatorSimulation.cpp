// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/virtual/IndicatorSimulation.h"

#include <cmath>
#include <numbers>

namespace kl::device {
namespace {

constexpr double kSweepCentre = 0.5;      // of full scale
constexpr double kSweepAmplitude = 0.45;  // 5 % ... 95 %
constexpr double kRippleAmplitude = 0.004;
constexpr double kRippleHertz = 1.7;

double SanitisedTime(double seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// Fraction 0..1 of the way through a cycle of `period` seconds.
double CyclePhase(double seconds, double period) {
  return std::fmod(seconds, period) / period;
}

// True during the second half of each 2 x `toggle` cycle, so the state changes every `toggle`.
bool Toggled(double seconds, double toggle) {
  return CyclePhase(seconds, 2 * toggle) >= 0.5;
}

}  // namespace

float SimulatedInput(double seconds, bool currentInput) {
  const double t = SanitisedTime(seconds);
  const double twoPi = 2 * std::numbers::pi;
  const double sweep =
      kSweepCentre - kSweepAmplitude * std::cos(twoPi * CyclePhase(t, kSignalPeriodSeconds));
  const double ripple = kRippleAmplitude * std::sin(twoPi * CyclePhase(t * kRippleHertz, 1.0));
  const double fullScale = currentInput ? kCurrentInputFullScale : kVoltageInputFullScale;
  return static_cast<float>((sweep + ripple) * fullScale);
}

float ScaleToDisplay(float raw, const DeviceConfig& config) {
  const double span = double{config.UHi} - config.ULo;
  if (span == 0) return config.PLo;
  const double fraction = (double{raw} - config.ULo) / span;
  return static_cast<float>(config.PLo + fraction * (double{config.PHi} - config.PLo));
}

std::uint32_t BarPositionFor(float raw, const DeviceConfig& config) {
  const double span = double{config.UHi} - config.ULo;
  const double fraction = (double{raw} - config.ULo) / span;
  // An empty range has no proportion; NaN anywhere leaves nothing to show. An infinite
  // input is simply beyond an end and clamps like any other.
  if (span == 0 || std::isnan(fraction)) return 0;
  const double clamped = std::fmin(std::fmax(fraction, 0.0), 1.0);
  return static_cast<std::uint32_t>(std::lround(clamped * kBarMaximum));
}

bool StepThreshold(bool above, float value, float threshold, float hysteresis) {
  const float h = std::fabs(hysteresis);
  if (!above && value > threshold + h) return true;
  if (above && value < threshold - h) return false;
  return above;
}

bool RelayOn(bool above, std::int8_t pkMode) {
  return pkMode == 0 ? above : !above;
}

IoStatus DigitalInputsAt(double seconds) {
  const double t = SanitisedTime(seconds);
  IoStatus io = 0;
  if (Toggled(t, kDin1ToggleSeconds)) io |= kIoDin1;
  if (Toggled(t, kDin2ToggleSeconds)) io |= kIoDin2;
  return io;
}

}  // namespace kl::device
