// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/RateTable.h"

namespace kl::acquisition {

std::uint32_t DivisorForRateIndex(int index) {
  // A negative index, or one past the nine entries, takes entry 0's divisor, 0, which records
  // every report.
  if (index < 0 || static_cast<std::size_t>(index) >= kRates.size()) return kRates[0].divisor;
  return kRates[static_cast<std::size_t>(index)].divisor;
}

bool IsSlowRate(int index) {
  // E.g. index 4 has divisor 100, equal to kReportsPerSecond, so it is slow; index 3 (10) is not.
  return DivisorForRateIndex(index) >= kReportsPerSecond;
}

}  // namespace kl::acquisition
