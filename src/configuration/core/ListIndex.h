// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a setting's value stands in the list that offers it.

#include <optional>

namespace kl::configuration {

// The index of value in a list of count consecutive values starting at firstValue; nullopt
// when the list does not hold it (a value the indicator reports outside its lists).
constexpr std::optional<int> ListIndexOf(int value, int firstValue, int count) {
  const long long index = static_cast<long long>(value) - firstValue;  // cannot overflow
  if (index < 0 || index >= count) return std::nullopt;
  return static_cast<int>(index);
}

}  // namespace kl::configuration
