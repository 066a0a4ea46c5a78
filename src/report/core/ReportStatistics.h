// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of a measurement report over a closed time range of a trend history: the
// extremes with the time each was first reached, mean and standard deviation, the number of
// samples and, with the relay thresholds, how long the value stayed above each.

#include <cstdint>
#include <optional>

#include "trend/core/HistoryStore.h"

namespace kl::report {

using trend::TimeMs;

struct ReportThresholds {
  float p1 = 0, p2 = 0;
};

struct ReportStatistics {
  std::uint64_t count = 0;   // samples in the range
  std::uint64_t finite = 0;  // of them with a finite value (the figures below are of these)
  double min = 0, max = 0;
  TimeMs minTime = 0, maxTime = 0;  // the first sample at the minimum, at the maximum
  double mean = 0;
  double standardDeviation = 0;  // with n - 1 in the denominator; 0 for one sample
  // Time the value stayed strictly above P1 / P2, in ms. A sample's value holds until the
  // next sample (a sample after a break in the link starts afresh) but not past the range.
  TimeMs aboveP1 = 0, aboveP2 = 0;
  TimeMs firstTime = 0, lastTime = 0;  // of the first and the last sample in the range
};

// The index of the first sample at or after `time` (size() when there is none).
std::uint64_t FirstIndexFrom(const trend::HistoryStore& store, TimeMs time);

// Over the scaled value of the samples with from <= time <= to.
ReportStatistics ComputeStatistics(const trend::HistoryStore& store, TimeMs from, TimeMs to,
                                   const std::optional<ReportThresholds>& thresholds);

}  // namespace kl::report
