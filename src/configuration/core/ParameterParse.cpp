// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers typed by the user.
//
// The text is matched against the grammar and split into its parts, e.g. with separator ",":
//   "  -0012,50e+1 " -> sign "-", integer "0012", fraction "50", exponent "+1"
// and then normalised to significant digits and a power of ten ("125" x 10^0 here), written
// as "125e0" into a private buffer for a locale-independent conversion at extended
// precision. Exponents too large or too small for any float are decided before conversion,
// so digit strings of any length never overflow an integer.

#include "configuration/core/ParameterParse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "configuration/core/DecimalSeparator.h"

namespace kl::configuration {
namespace {

// Powers of ten of the first significant digit beyond which the result is known without
// converting: at 10^39 every value exceeds the float range (about 3.4e38), below 10^-50
// every value rounds to zero (the smallest subnormal float is about 1.4e-45).
constexpr std::int64_t kFirstTooLargePower = 39;
constexpr std::int64_t kLastZeroPower = -51;
// Exponent digits are accumulated up to this magnitude and then saturate: far beyond both
// limits above plus any text length, and far from overflowing 64 bits.
constexpr std::int64_t kExponentSaturation = 1'000'000'000'000'000;

struct NumberParts {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  bool exponentNegative = false;
  std::string_view exponentDigits;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool take(std::string_view word) {
    if (text_.substr(pos_).substr(0, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  std::string_view takeDigits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  bool atEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<NumberParts> MatchGrammar(std::string_view text, std::string_view separator) {
  Scanner scan(text);
  NumberParts parts;
  scan.skipSpaces();
  if (!scan.take('+')) parts.negative = scan.take('-');
  parts.integerDigits = scan.takeDigits();
  const bool hasSeparator = scan.take(separator);
  if (hasSeparator) parts.fractionDigits = scan.takeDigits();
  if (parts.integerDigits.empty() && !hasSeparator) return std::nullopt;
  if (scan.take('E') || scan.take('e')) {
    if (!scan.take('+')) parts.exponentNegative = scan.take('-');
    parts.exponentDigits = scan.takeDigits();
  }
  scan.skipSpaces();
  if (!scan.atEnd()) return std::nullopt;
  return parts;
}

std::int64_t SaturatedExponent(const NumberParts& parts) {
  std::int64_t magnitude = 0;
  for (const char digit : parts.exponentDigits) {
    magnitude = std::min(magnitude * 10 + (digit - '0'), kExponentSaturation);
  }
  return parts.exponentNegative ? -magnitude : magnitude;
}

// |value| rounded to long double, or nullopt when it is certainly beyond the float range.
// Zero digits give 0.
std::optional<long double> Magnitude(const NumberParts& parts) {
  std::string digits;
  digits.reserve(parts.integerDigits.size() + parts.fractionDigits.size() + 24);
  digits.append(parts.integerDigits).append(parts.fractionDigits);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0L;
  const std::size_t last = digits.find_last_not_of('0');
  // digits[first .. last] x 10^power is the value.
  const std::int64_t power = SaturatedExponent(parts) -
                             static_cast<std::int64_t>(parts.fractionDigits.size()) +
                             static_cast<std::int64_t>(digits.size() - 1 - last);
  const std::int64_t leadingPower = power + static_cast<std::int64_t>(last - first);
  if (leadingPower >= kFirstTooLargePower) return std::nullopt;
  if (leadingPower <= kLastZeroPower) return 0.0L;

  digits.erase(last + 1);
  digits.erase(0, first);
  char exponent[24];
  const auto exponentEnd = std::to_chars(exponent, exponent + sizeof exponent, power).ptr;
  digits.push_back('e');
  digits.append(exponent, exponentEnd);

  // strtold, not from_chars: MinGW's from_chars reads long double only to double precision,
  // which rounds twice. The text holds digits and an exponent only, so no locale applies.
  char* end = nullptr;
  const long double magnitude = std::strtold(digits.c_str(), &end);
  if (end != digits.data() + digits.size()) return std::nullopt;
  return magnitude;
}

// Rounds to float; nullopt when the rounded magnitude is beyond the largest float. The check
// comes first because converting an out-of-range value is undefined behaviour.
std::optional<float> RoundToFloat(long double magnitude) {
  // Halfway between the largest float and 2^128: this and above rounds to infinity.
  const long double overflowThreshold = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  if (magnitude >= overflowThreshold) return std::nullopt;
  return static_cast<float>(magnitude);
}

}  // namespace

std::optional<float> ParseParameterText(std::string_view text, std::string_view separator) {
  const auto parts = MatchGrammar(text, EffectiveSeparator(separator));
  if (!parts) return std::nullopt;
  const auto magnitude = Magnitude(*parts);
  if (!magnitude) return std::nullopt;
  const auto rounded = RoundToFloat(*magnitude);
  if (!rounded) return std::nullopt;
  // A value that reads as zero is sent as +0: "-0" or "-1E-60" must not reach the indicator
  // as a negative zero.
  if (*rounded == 0.0f) return 0.0f;
  return parts->negative ? -*rounded : *rounded;
}

float ClampParameter(float value) {
  if (value > kParameterMax) return kParameterMax;
  if (value < kParameterMin) return kParameterMin;
  return value;
}

}  // namespace kl::configuration
