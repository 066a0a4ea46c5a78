// SPDX-License-Identifier: GPL-3.0-or-later
#include "configuration/core/ListIndex.h"

#include <gtest/gtest.h>

#include <climits>

namespace kl::configuration {
namespace {

// The rows describe the half-open range from first to first + count, with index = value - first.
// Values below first or at first + count and beyond, and any value when count is 0, give nullopt.
// The INT_MAX and INT_MIN rows test the extremes of that subtraction.
TEST(ListIndexOf, FindsValuesInsideTheListOnly) {
  const struct {
    int value, first, count;
    std::optional<int> index;
  } cases[] = {
      {0, 0, 10, 0},
      {9, 0, 10, 9},
      {10, 0, 10, std::nullopt},
      {-1, 0, 10, std::nullopt},
      {1, 1, 99, 0},
      {99, 1, 99, 98},
      {0, 1, 99, std::nullopt},
      {100, 1, 99, std::nullopt},
      {0, 0, 0, std::nullopt},
      {INT_MAX, INT_MIN, 5, std::nullopt},
      {INT_MIN, 0, 5, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListIndexOf(c.value, c.first, c.count), c.index) << c.value << " in " << c.first;
}

}  // namespace
}  // namespace kl::configuration
