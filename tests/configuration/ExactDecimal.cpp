// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExactDecimal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kl::configuration::testing {
namespace {

// A limb holds 0 to 999'999'999. So limb × factor + carry stays below 2^64 for any 32-bit factor:
// about 4.3e18 at most, against 1.8e19.
constexpr std::uint32_t kLimbBase = 1'000'000'000;  // nine decimal digits per limb

// Unsigned big integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  // Any 32-bit value fits in two limbs. For example, 16'777'215 becomes {16777215, 0}; a zero
  // upper limb later shows up as leading zeros, which Normalised strips.
  explicit BigDecimal(std::uint32_t value) : limbs_{value % kLimbBase, value / kLimbBase} {}

  // This is schoolbook multiplication starting from the least significant limb. Each product's
  // part above 10^9 carries into the next limb, and whatever carry is left after the top limb is
  // appended as new limbs.
  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  // Multiplies by base^count, in steps of base^step (which must fit in 32 bits).
  void MultiplyByPower(std::uint32_t base, int count, int step) {
    std::uint32_t stepFactor = 1;
    // The step factor must fit in 32 bits: 2^29 and 5^13 (1'220'703'125) both do. For example, (5,
    // 30, 13) multiplies twice by 5^13 and then four times by 5.
    for (int i = 0; i < step; ++i) stepFactor *= base;
    for (; count >= step; count -= step) MultiplyBy(stepFactor);
    for (; count > 0; --count) MultiplyBy(base);
  }

  std::string ToString() const {
    // Each limb is written as exactly nine zero-padded digits, from right to left. The most
    // significant limb therefore ends up at the front, and its leading zeros are kept.
    std::string text(limbs_.size() * 9, '0');
    std::size_t end = text.size();
    for (std::uint32_t limb : limbs_) {
      for (int i = 0; i < 9; ++i, limb /= 10) text[--end] = static_cast<char>('0' + limb % 10);
    }
    return text;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// Adds one unit in the last place of a digit string; may grow it by a leading "1".
std::string Increment(std::string digits) {
  // The carry moves left only across 9s, so "1299" becomes "1300". A string of all 9s becomes all
  // 0s, and the fall-through adds a leading 1: "999" becomes "1000".
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return "1" + digits;
}

// The input is a whole number whose last digit weighs 10^lastPower. For example, "00120" with
// lastPower -3 moves lastPower to -2 and keeps digits "12", with exponent -2 + 2 - 1 = -1, which
// is 0.12.
ExactDecimal Normalised(std::string digits, int lastPower) {
  const auto first = digits.find_first_not_of('0');
  // A string that is empty or all zeros is zero, returned as empty digits.
  if (first == std::string::npos) return {};
  const auto last = digits.find_last_not_of('0');
  lastPower += static_cast<int>(digits.size() - 1 - last);
  digits = digits.substr(first, last - first + 1);
  return {digits, lastPower + static_cast<int>(digits.size()) - 1};
}

// The index counts positions from the first digit. Any power outside the stored digits reads as
// '0', which gives padding and rounding lookups zeros for free. With digits "12" and exponent -1,
// power -1 gives '1', -2 gives '2' and 0 gives '0'.
char DigitAtPower(const ExactDecimal& number, int power) {
  const int index = number.exponent - power;
  if (index < 0 || index >= static_cast<int>(number.digits.size())) return '0';
  return number.digits[static_cast<std::size_t>(index)];
}

}  // namespace

ExactDecimal RoundTo18Digits(const ExactDecimal& exact) {
  constexpr std::size_t kDigits = 18;
  if (exact.digits.size() <= kDigits) return exact;
  std::string kept = exact.digits.substr(0, kDigits);
  const std::string dropped = exact.digits.substr(kDigits);
  // The digits are normalised, so they never end in 0. A dropped part of exactly "5" is therefore
  // a true tie, and any longer part starting with 5 lies above half.
  const bool aboveHalf = dropped[0] > '5' || (dropped[0] == '5' && dropped.size() > 1);
  const bool half = dropped == "5";
  const bool oddLast = (kept.back() - '0') % 2 == 1;
  if (aboveHalf || (half && oddLast)) kept = Increment(kept);
  // The last kept digit sits 17 places below the first, which gives it a weight of 10^(exponent -
  // 17).
  const int lastPower = exact.exponent - static_cast<int>(kDigits) + 1;
  return Normalised(kept, lastPower);
}

ExactDecimal ExactMagnitude(float value) {
  // The value is split as an IEEE single: an 8-bit biased exponent and a 23-bit fraction, with the
  // implicit 0x800000 added for normal numbers. The value is mantissa × 2^binaryExponent, where
  // -150 is the bias of 127 plus 23 fraction bits, and subnormals use -149. The sign bit is never
  // read.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biasedExponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  const std::uint32_t mantissa = biasedExponent == 0 ? fraction : (fraction | 0x800000);
  const int binaryExponent = biasedExponent == 0 ? -149 : static_cast<int>(biasedExponent) - 150;

  BigDecimal number(mantissa);
  int lastPower = 0;
  if (binaryExponent >= 0) {
    number.MultiplyByPower(2, binaryExponent, 29);
  } else {
    number.MultiplyByPower(5, -binaryExponent, 13);  // m / 2^n == m * 5^n / 10^n
    // The product is an integer scaled by 10^binaryExponent, so its last digit has that weight.
    lastPower = binaryExponent;
  }
  return Normalised(number.ToString(), lastPower);
}

std::string ReferenceFormat(const ExactDecimal& expansion, bool negative, unsigned decimalPlaces,
                            const std::string& separator) {
  const int dp = static_cast<int>(decimalPlaces);
  // unitPower is the finest digit kept: dp decimals, but no finer than five places below the
  // leading digit. For example, 123456.789 has exponent 5, so with dp 3 unitPower is max(0, -3) =
  // 0 and the value is rounded to a whole number.
  const int unitPower = expansion.digits.empty() ? -dp : std::max(expansion.exponent - 5, -dp);

  // The value as a whole number of units of 10^unitPower, rounded at the next digit.
  std::string units;
  for (int power = std::max(expansion.exponent, unitPower); power >= unitPower; --power) {
    units += DigitAtPower(expansion, power);
  }
  // Rounding is half up at the first dropped digit, applied once to the 18-digit expansion. An
  // empty units string, for a value entirely below unitPower, becomes "1" only if that digit is 5
  // or more.
  if (DigitAtPower(expansion, unitPower - 1) >= '5') units = Increment(units);
  const ExactDecimal rounded = Normalised(units, unitPower);

  // A minus sign is written only when something non-zero survives rounding. So -0.0001 with 3
  // decimals prints as "0.000".
  std::string text = !rounded.digits.empty() && negative ? "-" : "";
  // A result above six integer digits is written in scientific form: the first digit, the
  // separator and the remaining digits, then "E" and the exponent. For example, 999999.5 rounds to
  // 1000000 and is written "1E6".
  if (!rounded.digits.empty() && rounded.exponent > 5) {
    text += rounded.digits.substr(0, 1);
    if (rounded.digits.size() > 1) text += separator + rounded.digits.substr(1);
    return text + "E" + std::to_string(rounded.exponent);
  }
  // Fixed: every position from the integer part down to 10^-dp.
  for (int power = std::max(rounded.exponent, 0); power >= 0; --power) {
    text += DigitAtPower(rounded, power);
  }
  if (dp > 0) text += separator;
  for (int power = -1; power >= -dp; --power) text += DigitAtPower(rounded, power);
  return text;
}

}  // namespace kl::configuration::testing
