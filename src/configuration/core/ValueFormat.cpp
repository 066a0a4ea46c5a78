// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers written for the user.
//
// A value starts as its decimal expansion to 18 significant digits, correctly rounded:
//   0.1f (as double 0.100000001490116119...) -> digits "100000001490116119", exponent -1
// (the exponent is the power of ten of the first digit). It is then rounded once, at the
// first dropped digit, to 6 significant digits or to the requested decimals, whichever keeps
// fewer; with 3 decimals that is "1" at exponent -1, written "0.100". Above six integer
// digits the scientific form is written: 1234567 -> "123457" at exponent 6 -> "1.23457E6".

#include "configuration/core/ValueFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "configuration/core/DecimalSeparator.h"

namespace kl::configuration {
namespace {

constexpr int kExpansionDigits = 18;
constexpr int kSignificantDigits = 6;
constexpr int kFirstScientificExponent = 6;  // 1000000 has seven integer digits
constexpr int kVersionDigits = 3;

// A non-negative decimal number: digits[0 .. count) with digits[0] at 10^exponent.
// count == 0 means zero.
struct Decimal {
  char digits[kExpansionDigits];
  int count = 0;
  int exponent = 0;
};

// The 18-digit expansion of |value| (finite, non-zero). std::to_chars is exact and correctly
// rounded, and unlike printf it ignores the C locale: "d.ddddddddddddddddde-XX".
Decimal ExpandMagnitude(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                 std::chars_format::scientific, kExpansionDigits - 1)
                       .ptr;
  Decimal expansion;
  expansion.digits[0] = text[0];
  std::copy(text + 2, text + 1 + kExpansionDigits, expansion.digits + 1);
  expansion.count = kExpansionDigits;
  const char* exponentText = text + 2 + kExpansionDigits;  // after the 'e'
  const bool negativeExponent = *exponentText == '-';
  int exponent = 0;
  std::from_chars(exponentText + 1, end, exponent);
  expansion.exponent = negativeExponent ? -exponent : exponent;
  return expansion;
}

// Keeps the digits at powers of ten >= lowestKept; the first dropped digit decides, 5 or more
// raising the magnitude. Trailing zeros are dropped, so count == 0 afterwards means zero.
Decimal RoundAt(const Decimal& expansion, int lowestKept) {
  Decimal rounded;
  rounded.exponent = expansion.exponent;
  const int kept = expansion.exponent - lowestKept + 1;
  if (kept < 0) return Decimal{};  // the first dropped digit is a leading zero
  std::copy(expansion.digits, expansion.digits + kept, rounded.digits);
  rounded.count = kept;
  if (expansion.digits[kept] >= '5') {
    int position = kept - 1;
    while (position >= 0 && rounded.digits[position] == '9') rounded.digits[position--] = '0';
    if (position >= 0) {
      ++rounded.digits[position];
    } else {  // carried past the first digit: 99.96 -> 100.0
      rounded.digits[0] = '1';
      rounded.count = 1;
      ++rounded.exponent;
      return rounded;
    }
  }
  while (rounded.count > 0 && rounded.digits[rounded.count - 1] == '0') --rounded.count;
  return rounded;
}

// The digit at 10^power, zero outside the significant digits.
char DigitAt(const Decimal& number, int power) {
  const int index = number.exponent - power;
  return index >= 0 && index < number.count ? number.digits[index] : '0';
}

void AppendScientific(std::string& out, const Decimal& number, std::string_view separator) {
  out.push_back(number.digits[0]);
  if (number.count > 1) {
    out.append(separator);
    out.append(number.digits + 1, number.count - 1);
  }
  char exponent[8];
  const auto end = std::to_chars(exponent, exponent + sizeof exponent, number.exponent).ptr;
  out.push_back('E');
  out.append(exponent, end);
}

void AppendFixed(std::string& out, const Decimal& number, unsigned decimalPlaces,
                 std::string_view separator) {
  if (number.count == 0 || number.exponent < 0) {
    out.push_back('0');
  } else {
    for (int power = number.exponent; power >= 0; --power) out.push_back(DigitAt(number, power));
  }
  if (decimalPlaces == 0) return;
  out.append(separator);
  // Decimals past the last significant digit are all zeros: write those in one go.
  const int lastSignificant = number.exponent - number.count + 1;
  const int lastWritten = std::max(-static_cast<int>(decimalPlaces), std::min(lastSignificant, 0));
  for (int power = -1; power >= lastWritten; --power) out.push_back(DigitAt(number, power));
  const int trailingZeros = static_cast<int>(decimalPlaces) + lastWritten;  // 0 or more
  out.append(static_cast<std::size_t>(trailingZeros), '0');
}

}  // namespace

std::string FormatValue(double value, unsigned decimalPlaces, std::string_view separator) {
  if (std::isnan(value)) return std::string(kNotANumberText);
  if (std::isinf(value)) return std::string(value < 0 ? kMinusInfinityText : kInfinityText);
  separator = EffectiveSeparator(separator);
  decimalPlaces = std::min(decimalPlaces, kMaxDecimalPlaces);

  Decimal rounded;
  if (value != 0) {
    const Decimal expansion = ExpandMagnitude(value);
    const int lowestKept =
        std::max(expansion.exponent - (kSignificantDigits - 1), -static_cast<int>(decimalPlaces));
    rounded = RoundAt(expansion, lowestKept);
  }

  std::string out;
  out.reserve(kFirstScientificExponent + 2 + separator.size() + decimalPlaces);
  if (rounded.count > 0 && value < 0) out.push_back('-');
  if (rounded.count > 0 && rounded.exponent >= kFirstScientificExponent) {
    AppendScientific(out, rounded, separator);
  } else {
    AppendFixed(out, rounded, decimalPlaces, separator);
  }
  return out;
}

float FirmwareVersionValue(std::int8_t versionHundredths) {
  return static_cast<float>(versionHundredths * 0.01);
}

std::string FormatVersion(std::int8_t versionHundredths, std::string_view separator) {
  // The text is made from the version as the program keeps it.
  const float version = FirmwareVersionValue(versionHundredths);
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(version),
                                 std::chars_format::general, kVersionDigits)
                       .ptr;
  const std::string_view general(text, static_cast<std::size_t>(end - text));
  const auto point = general.find('.');
  if (point == std::string_view::npos) return std::string(general);
  std::string out;
  out.append(general.substr(0, point));
  out.append(EffectiveSeparator(separator));
  out.append(general.substr(point + 1));
  return out;
}

}  // namespace kl::configuration
