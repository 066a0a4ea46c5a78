// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exact decimal expansion of a float, by string arithmetic on its binary value, and a
// reference formatter built on it. Used to check the formatting code independently: nothing
// here calls printf, std::to_chars or the code under test.

#include <string>

namespace kl::configuration::testing {

// A finite non-negative number: digits (first one non-zero, last one non-zero) with the first
// digit at 10^exponent; empty digits mean zero.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

// |value| exactly: mantissa x 2^k expanded as mantissa x 2^k or mantissa x 5^-k / 10^-k.
ExactDecimal ExactMagnitude(float value);

// The nearest number of 18 significant digits, ties to even (as an exact printf rounds).
ExactDecimal RoundTo18Digits(const ExactDecimal& exact);

// Value formatting done the long way from the 18-digit expansion of a finite value: one
// rounding at the first dropped digit, then fixed or scientific text.
std::string ReferenceFormat(const ExactDecimal& eighteenDigits, bool negative,
                            unsigned decimalPlaces, const std::string& separator);

}  // namespace kl::configuration::testing
