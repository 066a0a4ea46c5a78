// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One sample of the trend history: the wall-clock time it arrived, the scaled and the
// unscaled value of a measurement report, and a status byte.

#include <cstdint>

#include "device/protocol/Reports.h"

namespace kl::trend {

// Milliseconds since 1970-01-01 00:00 UTC.
using TimeMs = std::int64_t;

// Status byte: the indicator's IoStatus in bits 0-3 (device::kIoRelay1 ... kIoDin2), and two
// marks of the program's own.
inline constexpr std::uint8_t kStatusIoBits = 0x0F;
inline constexpr std::uint8_t kStatusRecord = 0x10;  // a log record was written from it
inline constexpr std::uint8_t kStatusBreak = 0x20;   // the link was down just before it

struct Sample {
  TimeMs time = 0;
  float value = 0;
  float raw = 0;
  std::uint8_t status = 0;
};

// Which of the two values a query reads.
enum class Channel { Value = 0, Raw = 1 };

// The relay thresholds drawn over the value (P1, P2 and the hysteresis P3H around them), as
// the indicator reported them; unknown before its configuration report.
struct Thresholds {
  bool known = false;
  float p1 = 0, p2 = 0, p3h = 0;
};

}  // namespace kl::trend
