// SPDX-License-Identifier: GPL-3.0-or-later
// Checks value formatting against an independent exact computation on a large sample of
// floats: every magnitude, subnormals, neighbours of powers of ten and values next to the
// rounding boundaries of each decimal count.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ExactDecimal.h"
#include "configuration/core/ValueFormat.h"

namespace kl::configuration {
namespace {

using testing::ExactMagnitude;
using testing::ReferenceFormat;
using testing::RoundTo18Digits;

std::string Reference(float value, unsigned decimalPlaces) {
  return ReferenceFormat(RoundTo18Digits(ExactMagnitude(value)), value < 0, decimalPlaces, ".");
}

// A float and its neighbours, `reach` steps each way, both signs.
void AddNeighbourhood(std::vector<float>& sample, float centre, int reach) {
  const std::size_t first = sample.size();
  float below = std::fabs(centre);
  float above = below;
  sample.push_back(below);
  for (int step = 0; step < reach; ++step) {
    below = std::nextafter(below, 0.0f);
    above = std::nextafter(above, std::numeric_limits<float>::infinity());
    sample.push_back(below);
    sample.push_back(above);
  }
  const std::size_t last = sample.size();
  for (std::size_t i = first; i < last; ++i) sample.push_back(-sample[i]);
}

// The float nearest to digits x 10^power, from the exact expansions of its neighbours: the
// sample only needs to land close to the decimal, so "nearest" may be off by one step.
float NearDecimal(std::uint64_t digits, int power) {
  return static_cast<float>(static_cast<double>(digits) * std::pow(10.0, power));
}

std::vector<float> Sample() {
  std::mt19937_64 random(709);
  std::vector<float> sample;
  // Uniform over bit patterns: every binary exponent, subnormals included.
  std::uniform_int_distribution<std::uint32_t> anyBits;
  while (sample.size() < 60000) {
    const float value = std::bit_cast<float>(anyBits(random));
    if (std::isfinite(value)) sample.push_back(value);
  }
  // Powers of ten and their halves, with neighbours.
  for (int power = -45; power <= 38; ++power) {
    AddNeighbourhood(sample, NearDecimal(1, power), 4);
    AddNeighbourhood(sample, NearDecimal(5, power), 4);
  }
  // Values just around x.xxxxx5 boundaries: up to seven digits ending in 5, at any scale
  // where the float can hold them.
  std::uniform_int_distribution<int> digitCount(1, 7);
  std::uniform_int_distribution<int> scale(-12, 6);
  for (int i = 0; i < 15000; ++i) {
    const int count = digitCount(random);
    std::uniform_int_distribution<std::uint64_t> head(
        0, static_cast<std::uint64_t>(std::pow(10, count - 1)) - 1);
    AddNeighbourhood(sample, NearDecimal(head(random) * 10 + 5, scale(random)), 1);
  }
  // Carries into a seventh integer digit or into the first decimal: 999999.5, 99999.95 ...
  for (int power = -10; power <= 0; ++power) {
    AddNeighbourhood(sample, NearDecimal(9999995, power - 1), 64);
    AddNeighbourhood(sample, NearDecimal(5, power - 1), 64);
  }
  // Ordinary magnitudes of a panel reading.
  std::uniform_real_distribution<float> reading(-2e6f, 2e6f);
  std::uniform_real_distribution<float> small(-10.0f, 10.0f);
  for (int i = 0; i < 30000; ++i) {
    sample.push_back(reading(random));
    sample.push_back(small(random));
  }
  // Neighbours of the largest float reach infinity, which has no expansion.
  std::erase_if(sample, [](float value) { return !std::isfinite(value); });
  return sample;
}

TEST(FormatValueExactness, ExactExpansionOfKnownFloats) {
  EXPECT_EQ(ExactMagnitude(0.1f).digits, "100000001490116119384765625");
  EXPECT_EQ(ExactMagnitude(0.1f).exponent, -1);
  EXPECT_EQ(ExactMagnitude(1024.0f).digits, "1024");
  EXPECT_EQ(ExactMagnitude(1024.0f).exponent, 3);
  EXPECT_EQ(ExactMagnitude(std::numeric_limits<float>::denorm_min()).exponent, -45);
  EXPECT_EQ(ExactMagnitude(std::numeric_limits<float>::max()).digits,
            "34028234663852885981170418348451692544");
  EXPECT_EQ(RoundTo18Digits(ExactMagnitude(0.1f)).digits, "100000001490116119");
  EXPECT_EQ(Reference(999999.5f, 3), "1E6");
  EXPECT_EQ(Reference(-0.0006f, 3), "-0.001");
  EXPECT_EQ(Reference(99999.99f, 4), "100000.0000");
}

TEST(FormatValueExactness, MatchesExactArithmeticOnSampledFloats) {
  const std::vector<float> sample = Sample();
  ASSERT_GT(sample.size(), 150000u);
  int mismatches = 0;
  for (const float value : sample) {
    const auto expansion = RoundTo18Digits(ExactMagnitude(value));
    for (unsigned decimals = 0; decimals <= 4 && mismatches < 20; ++decimals) {
      const std::string expected = ReferenceFormat(expansion, value < 0, decimals, ",");
      const std::string actual = FormatValue(value, decimals, ",");
      if (actual != expected) {
        ++mismatches;
        ADD_FAILURE() << std::hexfloat << value << " with " << decimals << " decimals: got "
                      << actual << ", exact " << expected;
      }
    }
  }
}

}  // namespace
}  // namespace kl::configuration
