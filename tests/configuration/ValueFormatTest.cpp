// SPDX-License-Identifier: GPL-3.0-or-later
#include "configuration/core/ValueFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace kl::configuration {
namespace {

// Writes the expected text for another separator: every "." becomes `separator`.
std::string WithSeparator(std::string text, const std::string& separator) {
  // Copies character by character, so a multi-byte separator is inserted whole.
  std::string out;
  for (const char c : text) {
    if (c == '.') {
      out += separator;
    } else {
      out += c;
    }
  }
  return out;
}

struct WorkedValue {
  float value;
  unsigned decimalPlaces;
  const char* text;
};

// The rows show rounding half away from zero (0.125 to 0.13, -2.5 to -3), six significant digits
// padded with zeros (123456.789 to 123457.000), and exponent form once the rounded integer part
// has seven digits (999999.5 to 1E6).
constexpr WorkedValue kWorkedValues[] = {
    {12.5f, 3, "12.500"},
    {123456.789f, 3, "123457.000"},
    {999999.0f, 3, "999999.000"},
    {-99999.0f, 3, "-99999.000"},
    {0.0f, 3, "0.000"},
    {0.1f, 3, "0.100"},
    {0.0004f, 3, "0.000"},
    {-0.0006f, 3, "-0.001"},
    {99999.99f, 4, "100000.0000"},
    {1.23456789f, 4, "1.2346"},
    {0.125f, 2, "0.13"},
    {2.5f, 0, "3"},
    {-2.5f, 0, "-3"},
    {999999.5f, 3, "1E6"},
    {1234567.0f, 3, "1.23457E6"},
    {10000000.0f, 3, "1E7"},
    {-2500000.0f, 3, "-2.5E6"},
};

TEST(FormatValue, WorkedValuesWithPointAndComma) {
  // Each row is checked with a point and with a comma.
  for (const std::string separator : {".", ","}) {
    for (const auto& row : kWorkedValues) {
      EXPECT_EQ(FormatValue(row.value, row.decimalPlaces, separator),
                WithSeparator(row.text, separator))
          << row.value << " with " << row.decimalPlaces << " decimals, separator " << separator;
    }
  }
}

TEST(FormatValue, SevenIntegerDigitsAreScientificForEveryDecimalCount) {
  for (unsigned decimals = 0; decimals <= 4; ++decimals) {
    // Once there are seven integer digits the decimal count no longer matters.
    EXPECT_EQ(FormatValue(1234567.0f, decimals, "."), "1.23457E6") << decimals;
  }
}

TEST(FormatValue, SpecialValuesAndZeroSigns) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinities keep their sign and NaN loses it; a zero, or a value rounding to zero, has no
  // minus, while -0.5 rounds away to -1.
  EXPECT_EQ(FormatValue(inf, 3, ","), "INF");
  EXPECT_EQ(FormatValue(-inf, 3, ","), "-INF");
  EXPECT_EQ(FormatValue(std::nan(""), 3, ","), "NAN");
  EXPECT_EQ(FormatValue(-std::nan(""), 3, ","), "NAN");
  EXPECT_EQ(FormatValue(-0.0, 3, ","), "0,000");
  EXPECT_EQ(FormatValue(-0.0, 0, ","), "0");
  EXPECT_EQ(FormatValue(-0.4, 0, ","), "0");
  EXPECT_EQ(FormatValue(-0.5, 0, ","), "-1");
}

TEST(FormatValue, WideAndUnusualArguments) {
  struct Case {
    double value;
    unsigned decimals;
    const char* separator;
    std::string text;
  };
  const Case cases[] = {
      // Multi-byte separator (Arabic decimal separator, two bytes of UTF-8).
      {12.5, 2, "\u066B", "12\u066B50"},
      {-2500000.0, 0, "\u066B", "-2\u066B5E6"},
      // An empty separator is taken as a point.
      {12.5, 1, "", "12.5"},
      // Doubles beyond the float range still follow the rules.
      {1e300, 2, ".", "1E300"},
      {-1.5e-300, 4, ".", "0.0000"},
      {std::numeric_limits<double>::max(), 0, ".", "1.79769E308"},
      // The smallest subnormal float, 1.40129846...e-45, with room for all its digits.
      {std::numeric_limits<float>::denorm_min(), 50, ".", "0." + std::string(44, '0') + "140130"},
      // Digits past the sixth significant one are zeros, however many decimals.
      {1.0 / 3.0, 10, ".", "0.3333330000"},
      {123.456789, 6, ".", "123.457000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.value, c.decimals, c.separator), c.text) << c.value;
  }
}

TEST(FormatValue, DecimalPlacesAreCappedAtOneByte) {
  // The capped text is six significant digits followed by zeros up to kMaxDecimalPlaces.
  const std::string capped = FormatValue(0.1f, kMaxDecimalPlaces, ",");
  EXPECT_EQ(capped, "0,100000" + std::string(kMaxDecimalPlaces - 6, '0'));
  // Any larger request, up to the largest unsigned, gives the same text as the cap.
  EXPECT_EQ(FormatValue(0.1f, 100000, ","), capped);
  EXPECT_EQ(FormatValue(0.1f, std::numeric_limits<unsigned>::max(), ","), capped);
}

// The version byte in hundredths, written from its integer value: the float product the
// indicator's version is kept in must give the same text for every byte.
std::string ExpectedVersion(int hundredths, const std::string& separator) {
  // Built from integers alone so it cannot share a float rounding error: -128 gives "-", "1" and
  // "28", i.e. -1.28; 120 gives "1" and "20" trimmed to 1.2.
  std::string text = hundredths < 0 ? "-" : "";
  const int magnitude = std::abs(hundredths);
  text += std::to_string(magnitude / 100);
  std::string decimals = {static_cast<char>('0' + magnitude % 100 / 10),
                          static_cast<char>('0' + magnitude % 10)};
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += separator + decimals;
  return text;
}

TEST(FormatVersion, NamedBytes) {
  EXPECT_EQ(FormatVersion(101, "."), "1.01");
  EXPECT_EQ(FormatVersion(120, "."), "1.2");
  EXPECT_EQ(FormatVersion(100, "."), "1");
  EXPECT_EQ(FormatVersion(5, "."), "0.05");
  EXPECT_EQ(FormatVersion(0, "."), "0");
  EXPECT_EQ(FormatVersion(-1, "."), "-0.01");
  EXPECT_EQ(FormatVersion(-128, ","), "-1,28");
  EXPECT_EQ(FormatVersion(127, ","), "1,27");
  // An empty separator falls back to a point.
  EXPECT_EQ(FormatVersion(101, ""), "1.01");
}

TEST(FormatVersion, EveryByteWithBothSeparators) {
  for (const std::string separator : {".", ","}) {
    // Covers every signed byte value.
    for (int byte = -128; byte <= 127; ++byte) {
      EXPECT_EQ(FormatVersion(static_cast<std::int8_t>(byte), separator),
                ExpectedVersion(byte, separator))
          << byte;
    }
  }
}

}  // namespace
}  // namespace kl::configuration
