// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording rates: list entries and how many measurement reports make one record.

#include <array>
#include <cstdint>

namespace kl::acquisition {

// The indicator sends this many measurement reports a second.
inline constexpr std::uint32_t kReportsPerSecond = 100;

struct Rate {
  const char* label;      // entry of the rate list (fixed, not translated)
  std::uint32_t divisor;  // measurement reports per timed record (0 and 1: every report)
};

inline constexpr std::array<Rate, 9> kRates{{
    {"100 / s.", 0},
    {"50 / s.", 2},
    {"20 / s.", 5},
    {"10 / s.", 10},
    {"1 / s.", 100},
    {"10 / min.", 600},
    {"1 / min", 6000},
    {"10 / h.", 36000},
    {"1 / h.", 360000},
}};

// The divisor of a list index. An index outside the list (a hand-edited settings file leaves
// the list without a selection) records like the default entry, "100 / s.".
std::uint32_t DivisorForRateIndex(int index);

// True for the slow rates, "1 / s." and slower: a record at most once a second, at least
// kReportsPerSecond reports apart. An index outside the list is the default entry, a fast rate.
bool IsSlowRate(int index);

}  // namespace kl::acquisition
