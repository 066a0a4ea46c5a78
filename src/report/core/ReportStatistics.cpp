// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportStatistics.h"

#include <algorithm>
#include <cmath>

namespace kl::report {

std::uint64_t FirstIndexFrom(const trend::HistoryStore& store, TimeMs time) {
  // Stored times never decrease, so a binary search over the positions finds it.
  std::uint64_t low = 0, high = store.size();
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (store.at(middle).time < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

namespace {

// Mean and variance in one pass (Welford), which stays exact enough over millions of samples.
struct Moments {
  std::uint64_t n = 0;
  double mean = 0, m2 = 0;
  void add(double v) {
    ++n;
    const double delta = v - mean;
    mean += delta / static_cast<double>(n);
    m2 += delta * (v - mean);
  }
};

}  // namespace

ReportStatistics ComputeStatistics(const trend::HistoryStore& store, TimeMs from, TimeMs to,
                                   const std::optional<ReportThresholds>& thresholds) {
  ReportStatistics s;
  const std::uint64_t size = store.size();
  Moments moments;
  std::uint64_t i = FirstIndexFrom(store, from);
  if (i >= size) return s;
  trend::Sample sample = store.at(i);
  s.firstTime = sample.time;
  while (sample.time <= to) {
    ++s.count;
    s.lastTime = sample.time;
    const bool hasNext = i + 1 < size;
    const trend::Sample next = hasNext ? store.at(i + 1) : trend::Sample{};
    const float v = sample.value;
    if (std::isfinite(v)) {
      if (moments.n == 0 || v < s.min) s.min = v, s.minTime = sample.time;
      if (moments.n == 0 || v > s.max) s.max = v, s.maxTime = sample.time;
      moments.add(v);
      // How long this value holds: until the next sample, within the range.
      const bool holds = hasNext && (next.status & trend::kStatusBreak) == 0;
      const TimeMs held = holds ? std::min(next.time, to) - sample.time : 0;
      if (thresholds && v > thresholds->p1) s.aboveP1 += std::max<TimeMs>(0, held);
      if (thresholds && v > thresholds->p2) s.aboveP2 += std::max<TimeMs>(0, held);
    }
    if (!hasNext) break;
    ++i;
    sample = next;
  }
  if (s.count == 0) s.firstTime = 0;
  s.finite = moments.n;
  s.mean = moments.mean;
  s.standardDeviation =
      moments.n > 1 ? std::sqrt(moments.m2 / static_cast<double>(moments.n - 1)) : 0.0;
  return s;
}

}  // namespace kl::report
