// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How numbers are written for the user: measured and configured values, and the firmware
// version. Pure functions; the caller passes the decimal separator of the user's locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace kl::configuration {

// The most decimals ever written: the program keeps its decimal places in one byte, and a
// larger request is written with this many. For a float nothing is lost: its six significant
// digits all lie within 50 places of the point, so more places would only add zeros.
inline constexpr unsigned kMaxDecimalPlaces = 255;

// The texts of the values that are no finite number (read back by the recorded-file reader).
inline constexpr std::string_view kNotANumberText = "NAN";
inline constexpr std::string_view kInfinityText = "INF";
inline constexpr std::string_view kMinusInfinityText = "-INF";

// Fixed notation with `decimalPlaces` decimals and at most 6 significant digits; scientific
// form ("1.23457E6") above six integer digits; "INF", "-INF", "NAN"; zero without a sign.
// Rounding looks at the first dropped digit of the exact decimal expansion (halves away
// from zero). A float converts to double exactly, so callers pass floats unchanged.
// An empty separator is taken as ".".
std::string FormatValue(double value, unsigned decimalPlaces, std::string_view separator);

// The firmware version as the program keeps it: the version byte times 0.01, rounded once
// to single precision (101 gives 1.01f).
float FirmwareVersionValue(std::int8_t versionHundredths);

// General format with at most 3 significant digits, trailing zeros and a bare separator
// dropped: the firmware version byte 101 gives "1.01", 120 "1.2", 100 "1", -1 "-0.01".
std::string FormatVersion(std::int8_t versionHundredths, std::string_view separator);

}  // namespace kl::configuration
