// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers typed into a parameter field: ParseParameterText against a recogniser of the
// grammar and a conversion of its own, then clamping and formatting of what was accepted.
//
// Input layout: separator choice (1 byte: bit 0 and 1 pick ".", "," or "" which means "."),
// decimal places (1 byte), and the rest is the typed text:
//   01 03 | "  -12,5e1 " -> with "," and 3 decimals: -125, shown "-125,000"
//
// Grammar: spaces* [+-]? (digits (sep digits*)? | sep digits*) ([eE] [+-]? digits*)? spaces*

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FormatCheck.h"
#include "FuzzSupport.h"
#include "configuration/core/ParameterParse.h"
#include "configuration/core/ValueFormat.h"

namespace {

using kl::configuration::kParameterMax;
using kl::configuration::kParameterMin;

// The recogniser: a state machine over character classes; it keeps the parts it passed.
enum class State { Lead, Sign, Integer, Separator, Fraction, Mark, ExpSign, ExpDigits, Trail };
enum class Class { Space, Sign, Digit, Separator, Mark, Other };

struct Parts {
  bool negative = false, exponentNegative = false;
  std::string integer, fraction, exponent;
};

Class ClassOf(char c, char separator) {
  if (c == ' ') return Class::Space;
  if (c == '+' || c == '-') return Class::Sign;
  if (c >= '0' && c <= '9') return Class::Digit;
  if (c == separator) return Class::Separator;
  if (c == 'e' || c == 'E') return Class::Mark;
  return Class::Other;
}

std::optional<Parts> Recognise(std::string_view text, char separator) {
  Parts parts;
  State state = State::Lead;
  for (const char c : text) {
    const Class k = ClassOf(c, separator);
    const bool mantissaDone =
        state == State::Integer || state == State::Separator || state == State::Fraction;
    const bool exponentSeen =
        state == State::Mark || state == State::ExpSign || state == State::ExpDigits;
    if (k == Class::Space && (state == State::Lead || state == State::Trail)) continue;
    if (k == Class::Space && (mantissaDone || exponentSeen)) {
      state = State::Trail;
    } else if (k == Class::Sign && state == State::Lead) {
      parts.negative = c == '-';
      state = State::Sign;
    } else if (k == Class::Sign && state == State::Mark) {
      parts.exponentNegative = c == '-';
      state = State::ExpSign;
    } else if (k == Class::Digit &&
               (state == State::Lead || state == State::Sign || state == State::Integer)) {
      parts.integer += c;
      state = State::Integer;
    } else if (k == Class::Digit && (state == State::Separator || state == State::Fraction)) {
      parts.fraction += c;
      state = State::Fraction;
    } else if (k == Class::Digit && exponentSeen) {
      parts.exponent += c;
      state = State::ExpDigits;
    } else if (k == Class::Separator &&
               (state == State::Lead || state == State::Sign || state == State::Integer)) {
      state = State::Separator;
    } else if (k == Class::Mark && mantissaDone) {
      state = State::Mark;
    } else {
      return std::nullopt;
    }
  }
  const bool accepting = state != State::Lead && state != State::Sign;
  return accepting ? std::optional<Parts>(parts) : std::nullopt;
}

// The magnitude at extended precision through strtold on a normalised C-locale text.
// Exponents far beyond any float are decided first: the digits are at most a few thousand.
long double Magnitude(const Parts& p) {
  const std::string digits = p.integer + p.fraction;
  if (digits.find_first_not_of('0') == std::string::npos) return 0.0L;
  std::string exponent =
      p.exponent.substr(std::min(p.exponent.find_first_not_of('0'), p.exponent.size()));
  if (exponent.size() > 7) return p.exponentNegative ? 0.0L : HUGE_VALL;
  const std::string normalised = "0" + p.integer + "." + p.fraction + "0e" +
                                 (p.exponentNegative ? "-" : "") +
                                 (exponent.empty() ? "0" : exponent);
  return std::strtold(normalised.c_str(), nullptr);
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kl::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.takeByte() & 3;
  const std::string_view separator = choice == 1 ? "," : choice == 2 ? "" : ".";
  const unsigned decimalPlaces = input.takeByte();
  const std::string_view text = input.rest();

  const std::optional<float> parsed = kl::configuration::ParseParameterText(text, separator);
  const std::optional<Parts> parts = Recognise(text, choice == 1 ? ',' : '.');
  std::optional<float> expected;
  if (parts) {
    const float magnitude = static_cast<float>(Magnitude(*parts));  // rounded once
    if (!std::isinf(magnitude)) expected = parts->negative ? -magnitude : magnitude;
    if (expected == 0.0f) expected = 0.0f;  // zero is sent without a sign
  }
  FUZZ_CHECK(parsed.has_value() == expected.has_value());
  if (!parsed) return 0;
  FUZZ_CHECK(SameBits(*parsed, *expected));

  const float clamped = kl::configuration::ClampParameter(*parsed);
  FUZZ_CHECK(clamped >= kParameterMin && clamped <= kParameterMax);
  FUZZ_CHECK(clamped == std::min(std::max(*parsed, kParameterMin), kParameterMax));
  kl::fuzz::CheckFormatValue(clamped, decimalPlaces, separator);
  kl::fuzz::CheckFormatValue(*parsed, decimalPlaces, separator);
  return 0;
}
