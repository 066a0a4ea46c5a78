// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session history of the trend chart: every sample, kept compactly within a memory
// budget, with a min/max pyramid so that summarising any time span into W pixel columns
// reads O(W log) pyramid nodes and at most two partly covered leaves per column.
//
// Samples are kept in arrival order in leaves of kLeafSize (LeafCodec.h), 32 leaves to a
// chunk. When the memory in use passes the budget, the oldest chunk is dropped; firstTime()
// tells from when the history holds data. Not thread-safe: one thread appends and queries
// (a store filled on a worker thread is handed over whole).

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "trend/core/LeafCodec.h"
#include "trend/core/TrendSample.h"

namespace kl::trend {

// What one pixel column (or any span) holds. min/max/first/last are of the queried channel;
// non-finite values count as samples but not in min, max, sum or the standard deviation.
struct Column {
  std::uint64_t count = 0;   // samples in the column
  std::uint64_t finite = 0;  // of them with a finite value
  float min = 0, max = 0;    // of the finite values
  float first = 0, last = 0;
  std::uint8_t statusOr = 0;    // bits set in any sample (a break in the column included)
  std::uint8_t statusAnd = 0;   // bits set in every sample
  std::uint8_t lastStatus = 0;  // of the last sample: what holds until the next one
  bool breakBefore = false;     // the first sample follows a time the link was down
};

struct SpanStatistics {
  std::uint64_t count = 0;  // samples in the span
  std::uint64_t finite = 0;
  double min = 0, max = 0, mean = 0;
  double standardDeviation = 0;  // of the finite values, with n - 1 in the denominator
};

class HistoryStore {
 public:
  static constexpr std::size_t kDefaultBudgetBytes = std::size_t{64} << 20;
  static constexpr int kLeavesPerChunk = 32;

  explicit HistoryStore(std::size_t budgetBytes = kDefaultBudgetBytes);

  // Adds a sample that arrived at wall-clock `time`. The stored times never decrease: when
  // the wall clock is set back, the step is taken into an offset added to every later time,
  // so the history stays in arrival order and the spacing of later samples is kept; the
  // chart's times after such a step are late by that step. A step forward is kept as it is.
  // The offset never passes kMaxTimeOffset: a step back that would take it further (records
  // out of order, absurd dates) is not absorbed, and that sample is stored at the time of
  // the one before it, so no stored time runs away however the times jump.
  void append(TimeMs time, float value, float raw, std::uint8_t status);
  static constexpr TimeMs kMaxTimeOffset = TimeMs{366} * 24 * 3600 * 1000;
  // The link went down: the next sample starts a new segment (drawn without a line to it).
  void markBreak() { breakPending_ = true; }
  void clear();

  std::uint64_t size() const { return endIndex() - firstIndex(); }
  bool empty() const { return size() == 0; }
  TimeMs firstTime() const;  // of the oldest sample held (0 when empty)
  TimeMs lastTime() const;   // of the newest sample (0 when empty)
  std::uint64_t droppedCount() const { return firstIndex(); }
  std::size_t memoryBytes() const;
  std::size_t budgetBytes() const { return budget_; }

  // Summarises [t0, t1) in `columns` equal columns; column i covers
  // [t0 + i*w, t0 + (i+1)*w) with w = (t1 - t0) / columns.
  void summarise(Channel channel, double t0, double t1, int columns,
                 std::vector<Column>& out) const;
  SpanStatistics statistics(Channel channel, double t0, double t1) const;
  // The sample nearest to `time` (in either direction); false when the history is empty.
  bool nearest(double time, Sample& out) const;
  // The newest sample before `time`; false when there is none.
  bool newestBefore(double time, Sample& out) const;
  // The sample at position `index` since the oldest held (index < size()).
  Sample at(std::uint64_t index) const;

 private:
  // One pyramid node: a leaf or 2^level consecutive leaves. Sums are of (v - mid) where mid
  // is the midpoint of min and max, which keeps them small and exact enough in a float
  // (stored scaled, see SumsOf).
  struct Node {
    std::array<float, 2> min{}, max{};
    std::array<float, 2> sum{}, squares{};
    std::array<std::uint32_t, 2> finite{};
    std::uint8_t statusOr = 0, statusAnd = 0xFF;
  };
  struct Level {
    std::uint64_t base = 0;  // absolute index of nodes.front()
    std::deque<Node> nodes;
  };
  struct Accumulator;
  struct Sums {
    double count, mid, sum, squares;
  };
  static Sums SumsOf(const Node& node, int channel);
  static void SetSums(Node& node, int channel, double sum, double squares);

  std::uint64_t firstIndex() const { return firstLeaf_ * kLeafSize; }
  std::uint64_t endIndex() const { return sealedLeaves_ * kLeafSize + openCount_; }
  void sealLeaf();
  void addToPyramid(const Node& leaf);
  void dropOldestChunk();
  static Node NodeOf(const Sample* samples, int count);
  static void Merge(Node& into, const Node& from);

  const DecodedLeaf& decodedLeaf(std::uint64_t leaf) const;
  std::uint64_t lowerBound(double time) const;
  void accumulate(Channel channel, std::uint64_t begin, std::uint64_t end, Accumulator& acc) const;
  float valueAt(Channel channel, std::uint64_t index) const;
  std::uint8_t statusAt(std::uint64_t index) const;
  std::uint64_t leafBound(double time) const;
  void summariseSamples(Channel channel, std::uint64_t begin, std::uint64_t end,
                        const std::function<double(int)>& rightOf, std::vector<Column>& out) const;
  static void Fill(Column& column, const Accumulator& acc, float first, float last,
                   std::uint8_t firstStatus, std::uint8_t lastStatus);

  std::size_t budget_;
  TimeMs offset_ = 0;  // added to wall-clock times after the clock was set back
  TimeMs last_ = 0;
  bool breakPending_ = false;

  std::uint64_t firstLeaf_ = 0;     // absolute index of the oldest leaf held
  std::uint64_t sealedLeaves_ = 0;  // absolute index of the open leaf
  std::deque<LeafHeader> headers_;  // of leaves firstLeaf_ .. sealedLeaves_-1
  std::deque<std::vector<std::uint8_t>> chunks_;
  std::size_t chunkBytes_ = 0;  // capacity of all chunks
  std::vector<Level> levels_;
  std::size_t nodeCount_ = 0;

  std::array<Sample, kLeafSize> open_{};
  int openCount_ = 0;

  // The last two leaves read, so that neighbouring columns decode a shared leaf once.
  mutable std::array<DecodedLeaf, 2> cache_{};
  mutable std::array<std::uint64_t, 2> cachedLeaf_{~0ull, ~0ull};
  mutable int cacheNext_ = 0;
};

}  // namespace kl::trend
