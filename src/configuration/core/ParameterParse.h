// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a number typed into a parameter field.
//
// Grammar: blanks* [+|-] (digits [sep digits*] | sep digits*) [(E|e) [+|-] digits*] blanks*
// where blanks are spaces only, sep is the locale's decimal separator, a lone separator reads
// as 0 and an exponent mark without digits means exponent 0. Nothing else is accepted.

#include <optional>
#include <string_view>

namespace kl::configuration {

inline constexpr float kParameterMin = -99999.0f;
inline constexpr float kParameterMax = 999999.0f;

// The text parsed at extended precision and rounded once to single precision, or nullopt
// when the text does not match the grammar or its magnitude exceeds the float range. Not
// clamped. Values too small for single precision become zero or the nearest subnormal; a
// value that reads as zero is +0, whatever its sign. An empty separator is taken as ".".
std::optional<float> ParseParameterText(std::string_view text, std::string_view separator);

// Silent limit to kParameterMin ... kParameterMax (NaN is left as it is).
float ClampParameter(float value);

}  // namespace kl::configuration
