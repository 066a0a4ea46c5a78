// SPDX-License-Identifier: GPL-3.0-or-later
#include "configuration/core/ParameterParse.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "configuration/core/ValueFormat.h"

namespace kl::configuration {
namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr float kSmallestSubnormal = std::numeric_limits<float>::denorm_min();

// What a parameter field goes through on a save: parse, clamp, show again.
struct FieldResult {
  std::optional<float> value;
  std::string shown;
};
// A rejected text is shown back exactly as typed. An accepted one is clamped and then shown again
// with three decimals in the same separator.
FieldResult ReadField(const std::string& text, const std::string& separator) {
  const auto parsed = ParseParameterText(text, separator);
  if (!parsed) return {std::nullopt, text};
  const float clamped = ClampParameter(*parsed);
  return {clamped, FormatValue(clamped, 3, separator)};
}

TEST(ReadParameter, FieldsWithCommaAndThreeDecimals) {
  struct Case {
    const char* text;
    float value;
    const char* shown;
  };
  // "2000000" and "-123456" are clamped to 999999 and -99999. "123456,789" shows as "123457,000",
  // because only six significant digits survive formatting. "1E" is read as 1 because its exponent
  // is empty.
  const Case cases[] = {
      {"12,5", 12.5f, "12,500"},
      {" 7 ", 7.0f, "7,000"},
      {"+5", 5.0f, "5,000"},
      {"-5", -5.0f, "-5,000"},
      {"5,", 5.0f, "5,000"},
      {",5", 0.5f, "0,500"},
      {",", 0.0f, "0,000"},
      {"1e3", 1000.0f, "1000,000"},
      {"1E3", 1000.0f, "1000,000"},
      {"1E", 1.0f, "1,000"},
      {"2000000", 999999.0f, "999999,000"},
      {"999999", 999999.0f, "999999,000"},
      {"-123456", -99999.0f, "-99999,000"},
      {"1E-50", 0.0f, "0,000"},
      {"123456,789", 123456.789f, "123457,000"},
  };
  for (const auto& c : cases) {
    const FieldResult result = ReadField(c.text, ",");
    ASSERT_TRUE(result.value.has_value()) << c.text;
    EXPECT_EQ(*result.value, c.value) << c.text;
    EXPECT_EQ(result.shown, c.shown) << c.text;
  }
}

TEST(ReadParameter, RejectedFieldsKeepTheirText) {
  // "12.5" fails because only the given separator is accepted. "1E39" lies beyond the float range
  // and is rejected instead of clamped.
  for (const char* text : {"12.5", "", "   ", "1 000", "1.000,5", "1E39"}) {
    const FieldResult result = ReadField(text, ",");
    EXPECT_FALSE(result.value.has_value()) << text;
    EXPECT_EQ(result.shown, text);
  }
}

TEST(ParseParameterText, AcceptsEveryShapeOfTheGrammar) {
  struct Case {
    std::string text;
    float value;
  };
  // An exponent with no digits, as in "1E+" or "1e-", is ignored. Half the smallest subnormal is
  // about 7,006e-46, so "7,1e-46" rounds up to the subnormal while "7e-46" rounds down to zero.
  const Case cases[] = {
      {"0", 0.0f},
      {"007", 7.0f},
      {"  -,25  ", -0.25f},
      {"+,", 0.0f},
      {"1,5e2", 150.0f},
      {"1,5E+2", 150.0f},
      {"15e-1", 1.5f},
      {"1E+", 1.0f},
      {"1e-", 1.0f},
      {",e", 0.0f},
      {"5,E1", 50.0f},
      {"1e0002", 100.0f},
      {"  ,  ", 0.0f},
      {"-0,0001", -0.0001f},
      {"3,4028235e38", kMaxFloat},
      {"1,4e-45", kSmallestSubnormal},
      {"7,1e-46", kSmallestSubnormal},
      {"7e-46", 0.0f},
      {"1,17549435e-38", std::numeric_limits<float>::min()},
      // Below the halfway point to 2^128 by more than half a 64-bit unit: the largest float.
      {"3,4028235677973366e38", kMaxFloat},
  };
  for (const auto& c : cases) {
    const auto value = ParseParameterText(c.text, ",");
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
}

TEST(ParseParameterText, RejectsAnythingOutsideTheGrammar) {
  // Spaces are allowed around the number, but tabs and newlines are not. Hex, inf and nan words,
  // embedded NULs and any text that rounds past the largest float are all refused.
  const std::string rejected[] = {
      "",
      " ",
      "+",
      "-",
      "E5",
      "e",
      "+-5",
      "--5",
      "- 5",
      "5 5",
      "1 E5",
      "1E 5",
      "1E+-5",
      "1e5e",
      "1,,5",
      "1,2,3",
      "1.5",
      "\t5",
      "5\t",
      "5\n",
      "0x10",
      "0X1p3",
      "INF",
      "inf",
      "NAN",
      "nan",
      "Infinity",
      "1_000",
      "1'000",
      "\xEF\xBC\x95",
      "5%",
      "5 kg",
      std::string("1\0", 2),
      std::string("\0"
                  "1",
                  2),
      "1,5,",
      // Beyond the float range once rounded: the halfway point to 2^128 and above, also when
      // only the extended-precision rounding reaches it.
      "340282356779733661637539395458142568448",
      "340282356779733661637539395458142568447",
      "3,41e38",
      "-1E39",
      "1E40",
  };
  for (const auto& text : rejected) {
    EXPECT_FALSE(ParseParameterText(text, ",").has_value()) << '"' << text << '"';
  }
  // With "." as the separator, a comma is a foreign character.
  EXPECT_FALSE(ParseParameterText("12,5", ".").has_value());
  EXPECT_FALSE(ParseParameterText("1,000.5", ".").has_value());
}

TEST(ParseParameterText, ZeroIsAlwaysPositive) {
  // Every negative input that comes out as zero yields +0, so signbit is false.
  for (const char* text : {"-0", "-,", "-0,000", "-1E-60", "-1e-46"}) {
    const auto value = ParseParameterText(text, ",");
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(*value, 0.0f) << text;
    EXPECT_FALSE(std::signbit(*value)) << text;
  }
}

TEST(ParseParameterText, HugeExponentsAndLongDigitStrings) {
  // Exponents far beyond any integer type still resolve: to no value on overflow, and to zero on
  // underflow or when the digits are zero.
  EXPECT_FALSE(ParseParameterText("1E999999999999999999", ",").has_value());
  EXPECT_FALSE(ParseParameterText("1E" + std::string(400, '9'), ",").has_value());
  EXPECT_EQ(ParseParameterText("1E-99999999999", ","), 0.0f);
  EXPECT_EQ(ParseParameterText("1E-" + std::string(400, '9'), ","), 0.0f);
  EXPECT_EQ(ParseParameterText("0E99999999999", ","), 0.0f);
  EXPECT_EQ(ParseParameterText(std::string(5000, '0') + "E" + std::string(400, '9'), ","), 0.0f);

  // 5000 digits of 7 overflow the float range, so no value is returned.
  EXPECT_FALSE(ParseParameterText(std::string(5000, '7'), ",").has_value());
  EXPECT_EQ(ParseParameterText("0," + std::string(5000, '0') + "1", ","), 0.0f);
  // Long strings whose exponent brings them back into range keep all their weight.
  EXPECT_EQ(ParseParameterText("0," + std::string(5000, '0') + "1E5001", ","), 1.0f);
  // 5000 ones scaled by 10^-4999 give 1.111..., rounded to the nearest float, so every digit
  // counts toward the result.
  EXPECT_EQ(ParseParameterText(std::string(5000, '1') + "E-4999", ","), 1.11111111f);
  EXPECT_EQ(ParseParameterText("1," + std::string(5000, '0') + "1", ","), 1.0f);
  EXPECT_EQ(ParseParameterText(std::string(5000, ' ') + "2" + std::string(5000, ' '), ","), 2.0f);
}

TEST(ParseParameterText, RoundsOnceFromExtendedPrecision) {
  // 1 + 2^-24 lies exactly halfway between two floats and goes to the even one; above it by
  // more than half a 64-bit unit it goes up. Closer than that, the extended value is already
  // the halfway point, and the float follows it.
  const float aboveOne = std::nextafter(1.0f, 2.0f);
  EXPECT_EQ(ParseParameterText("1,000000059604644775390625", ","), 1.0f);
  EXPECT_EQ(ParseParameterText("1,00000005960464478", ","), aboveOne);
  EXPECT_EQ(ParseParameterText("1,000000059604644775390626", ","), 1.0f);
  // Above 2^24 floats are 2 apart. 16777217 lies halfway between 16777216 and 16777218 and goes to
  // 16777216, the one with the even mantissa. 16777219 likewise goes to 16777220.
  EXPECT_EQ(ParseParameterText("16777217", ","), 16777216.0f);
  EXPECT_EQ(ParseParameterText("16777219", ","), 16777220.0f);
}

TEST(ParseParameterText, OtherSeparators) {
  EXPECT_EQ(ParseParameterText("12.5", "."), 12.5f);
  EXPECT_EQ(ParseParameterText("12\u066B5", "\u066B"), 12.5f);
  EXPECT_FALSE(ParseParameterText("12\xD9", "\u066B").has_value());  // half a separator
  EXPECT_EQ(ParseParameterText("12.5", ""), 12.5f);                  // empty taken as "."
}

TEST(ParseParameterText, NineDigitTextsGiveBackTheirFloat) {
  // Nine significant digits identify a float, so reading them must return it exactly.
  std::mt19937 random(1709);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  int checked = 0;
  // Each float is written with 8 digits after the point, nine significant in all. It gets two
  // leading spaces and one trailing space, the comma in place of the point, and 'e' and 'E' in
  // turn, so whitespace and both exponent letters are tested.
  while (checked < 20000) {
    const float value = std::bit_cast<float>(anyBits(random));
    // Zero is skipped, which leaves only values with a leading non-zero digit to check.
    if (!std::isfinite(value) || value == 0.0f) continue;
    char text[40] = "  ";
    const auto end =
        std::to_chars(text + 2, text + sizeof text - 2, value, std::chars_format::scientific, 8)
            .ptr;
    std::string typed(text, end);
    typed.replace(typed.find('.'), 1, ",");
    typed.replace(typed.find('e'), 1, checked % 2 ? "E" : "e");
    typed += " ";
    EXPECT_EQ(ParseParameterText(typed, ","), value) << typed;
    ++checked;
  }
}

TEST(ClampParameter, LimitsToTheParameterRange) {
  const float inf = std::numeric_limits<float>::infinity();
  const float aboveMax = std::nextafter(999999.0f, inf);
  const float belowMin = std::nextafter(-99999.0f, -inf);
  // The range is -99999 to 999999. Infinities clamp to the nearer bound, while -0 and the smallest
  // subnormal lie inside the range and pass through unchanged.
  const std::pair<float, float> cases[] = {
      {999999.0f, 999999.0f},
      {aboveMax, 999999.0f},
      {kMaxFloat, 999999.0f},
      {inf, 999999.0f},
      {-99999.0f, -99999.0f},
      {belowMin, -99999.0f},
      {-999999.0f, -99999.0f},
      {-inf, -99999.0f},
      {0.5f, 0.5f},
      {-0.0f, -0.0f},
      {kSmallestSubnormal, kSmallestSubnormal},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(ClampParameter(input), output) << input;
  // NaN is not clamped and comes back as NaN.
  EXPECT_TRUE(std::isnan(ClampParameter(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
}  // namespace kl::configuration
