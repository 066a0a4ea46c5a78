// SPDX-License-Identifier: GPL-3.0-or-later
// The history keeps samples in leaves of kLeafSize, 32 leaves to a chunk of bytes; the
// newest leaf stays open (uncompressed) until it is full. The pyramid has one level per
// power of two: level k node j covers leaves [j * 2^k, (j+1) * 2^k). A span of whole
// leaves is covered by at most two nodes per level (the usual segment-tree walk), so a
// column costs O(log of its width) nodes and the leaves at its two ends.
#include "trend/core/HistoryStore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace kl::trend {
namespace {

// Levels 0 to 25, so a node of the top level covers 2^25 leaves.
constexpr int kLevels = 26;
constexpr int kSnapLeaves = 2;  // 2^25 leaves: far more than any budget holds
constexpr std::size_t kChunkReserve = std::size_t{16} * 1024;
// Other status bits are dropped in append and never stored.
constexpr std::uint8_t kStoredStatusBits = kStatusIoBits | kStatusRecord | kStatusBreak;

double Midpoint(float min, float max) {
  return 0.5 * (static_cast<double>(min) + static_cast<double>(max));
}
double HalfRange(float min, float max) {
  return 0.5 * (static_cast<double>(max) - static_cast<double>(min));
}

}  // namespace

// Sums of the finite values as offsets from the first one met, which keeps the variance
// exact enough when the signal sits far from zero.
struct HistoryStore::Accumulator {
  // Columns need no sums: leaving them out makes a pass over samples much cheaper.
  Accumulator(Channel c, bool sums) : channel(static_cast<int>(c)), withSums(sums) {}
  // The index of the channel (0 value, 1 raw) into a node's arrays.
  int channel;
  bool withSums;
  // `count` counts every sample, `finite` only those with a finite value.
  std::uint64_t count = 0, finite = 0;
  float min = std::numeric_limits<float>::infinity();
  float max = -std::numeric_limits<float>::infinity();
  double shift = 0, sum = 0, squares = 0;
  // statusAnd starts with all bits set so the first sample's bits pass. A column is only filled
  // when count > 0.
  std::uint8_t statusOr = 0, statusAnd = 0xFF;

  void addSample(float v, std::uint8_t status) {
    ++count;
    statusOr |= status;
    statusAnd &= status;
    // A non-finite sample still counts and still adds its status bits.
    if (!std::isfinite(v)) return;
    min = std::min(min, v);
    max = std::max(max, v);
    if (!withSums) {
      ++finite;
      return;
    }
    // The first finite value becomes the shift, so later offsets stay small.
    if (finite++ == 0) shift = v;
    const double d = v - shift;
    sum += d;
    squares += d * d;
  }

  // `samples` is the width of the node. A node read here covers only sealed, full leaves, so that
  // width is exactly its sample count.
  void addNode(const Node& node, std::uint64_t samples) {
    count += samples;
    statusOr |= node.statusOr;
    statusAnd &= node.statusAnd;
    // An all-NaN node leaves min, max and the sums as they are.
    if (node.finite[channel] == 0) return;
    min = std::min(min, node.min[channel]);
    max = std::max(max, node.max[channel]);
    if (!withSums) {
      finite += node.finite[channel];
      return;
    }
    const Sums part = SumsOf(node, channel);
    // The first finite part sets the shift at its midpoint.
    if (finite == 0) shift = part.mid;
    finite += node.finite[channel];
    // This moves the node's sums from its midpoint to the shift by d = mid - shift: Σ(v-shift) =
    // Σ(v-mid) + n·d and Σ(v-shift)² = Σ(v-mid)² + 2d·Σ(v-mid) + n·d².
    const double d = part.mid - shift;
    sum += part.sum + part.count * d;
    squares += part.squares + 2 * d * part.sum + part.count * d * d;
  }
};

// A node keeps its sums divided by count * h and count * h^2, h being half its range, so
// that they lie within [-1, 1] and [0, 1] and fit a float whatever the values' size.
HistoryStore::Sums HistoryStore::SumsOf(const Node& node, int c) {
  // For example, min 10, max 14 and 4 finite values give mid 12 and h 2, so a stored sum s stands
  // for s * 4 * 2.
  const double h = HalfRange(node.min[c], node.max[c]);
  const double n = node.finite[c];
  return Sums{n, Midpoint(node.min[c], node.max[c]), node.sum[c] * n * h,
              node.squares[c] * n * h * h};
}

void HistoryStore::SetSums(Node& node, int c, double sum, double squares) {
  const double h = HalfRange(node.min[c], node.max[c]);
  const double n = node.finite[c];
  // h is 0 when every finite value is equal. Then the sums about the midpoint are 0 anyway, and
  // this avoids dividing by zero.
  node.sum[c] = h > 0 ? static_cast<float>(sum / (n * h)) : 0.0f;
  node.squares[c] = h > 0 ? static_cast<float>(squares / (n * h) / h) : 0.0f;
}

HistoryStore::HistoryStore(std::size_t budgetBytes) : budget_(budgetBytes) {
  levels_.resize(kLevels);
}

// This rebuilds the store with the same budget, dropping all samples, the time offset, the pyramid
// and the cache.
void HistoryStore::clear() {
  *this = HistoryStore(budget_);
}

void HistoryStore::append(TimeMs time, float value, float raw, std::uint8_t status) {
  // `offset_` carries every earlier step back, so a sample keeps its place after the earlier ones.
  TimeMs t = time + offset_;
  if (!empty() && t < last_) {
    const TimeMs step = last_ - t;
    // For example, with last_ 1000 and offset 0, a sample at 400 adds 600 to the offset and is
    // stored at 1000; one at 450 is then stored at 1050.
    if (step <= kMaxTimeOffset - offset_) offset_ += step;
    t = last_;
  }
  last_ = t;
  status &= kStoredStatusBits;
  // A pending break goes on the first sample after markBreak, then it is cleared.
  if (breakPending_) status |= kStatusBreak;
  breakPending_ = false;
  open_[openCount_++] = Sample{t, value, raw, status};
  // A cached copy of the open leaf no longer matches it once a sample is added.
  for (auto& cached : cachedLeaf_) {
    if (cached == sealedLeaves_) cached = ~0ull;
  }
  if (openCount_ == kLeafSize) sealLeaf();
}

void HistoryStore::sealLeaf() {
  // The leaf starts a new chunk, which gets a reserve so that its 32 leaves seldom reallocate.
  if (sealedLeaves_ % kLeavesPerChunk == 0) {
    chunks_.emplace_back().reserve(kChunkReserve);
    chunkBytes_ += chunks_.back().capacity();
  }
  std::vector<std::uint8_t>& bytes = chunks_.back();
  const std::size_t before = bytes.capacity();
  headers_.push_back(EncodeLeaf(open_.data(), kLeafSize, bytes));
  // This must run before the increment: addToPyramid takes sealedLeaves_ as this leaf's index.
  addToPyramid(NodeOf(open_.data(), kLeafSize));
  ++sealedLeaves_;
  openCount_ = 0;
  // A full chunk gives back its unused reserve.
  if (sealedLeaves_ % kLeavesPerChunk == 0) bytes.shrink_to_fit();
  // This adds whatever the encoding grew or shrank the chunk by to the total.
  chunkBytes_ = chunkBytes_ - before + bytes.capacity();
  while (memoryBytes() > budget_ && chunks_.size() > 1) dropOldestChunk();
}

// Two passes per channel: the first finds min and max, the second sums offsets from their
// midpoint. Channel 0 is `value` and channel 1 is `raw`. With no finite value, only `finite` (0)
// is set, and readers check it before the rest.
HistoryStore::Node HistoryStore::NodeOf(const Sample* samples, int count) {
  Node node;
  for (int channel = 0; channel < 2; ++channel) {
    float min = std::numeric_limits<float>::infinity();
    float max = -min;
    std::uint32_t finite = 0;
    for (int i = 0; i < count; ++i) {
      const float v = channel == 0 ? samples[i].value : samples[i].raw;
      if (!std::isfinite(v)) continue;
      ++finite;
      min = std::min(min, v);
      max = std::max(max, v);
    }
    node.finite[channel] = finite;
    if (finite == 0) continue;
    node.min[channel] = min;
    node.max[channel] = max;
    const double mid = Midpoint(min, max);
    double sum = 0, squares = 0;
    for (int i = 0; i < count; ++i) {
      const float v = channel == 0 ? samples[i].value : samples[i].raw;
      if (!std::isfinite(v)) continue;
      sum += v - mid;
      squares += (v - mid) * (v - mid);
    }
    SetSums(node, channel, sum, squares);
  }
  for (int i = 0; i < count; ++i) {
    node.statusOr |= samples[i].status;
    node.statusAnd &= samples[i].status;
  }
  return node;
}

void HistoryStore::Merge(Node& into, const Node& from) {
  into.statusOr |= from.statusOr;
  into.statusAnd &= from.statusAnd;
  for (int c = 0; c < 2; ++c) {
    if (from.finite[c] == 0) continue;
    // Into an empty side, the scaled sums copy as they are, since min and max, and so mid and h,
    // are the same.
    if (into.finite[c] == 0) {
      into.min[c] = from.min[c];
      into.max[c] = from.max[c];
      into.sum[c] = from.sum[c];
      into.squares[c] = from.squares[c];
      into.finite[c] = from.finite[c];
      continue;
    }
    // This unscales both sides, centres them on the merged midpoint with the same shift as
    // Accumulator::addNode, and scales them again.
    const Sums old = SumsOf(into, c), added = SumsOf(from, c);
    into.min[c] = std::min(into.min[c], from.min[c]);
    into.max[c] = std::max(into.max[c], from.max[c]);
    into.finite[c] += from.finite[c];
    const double mid = Midpoint(into.min[c], into.max[c]);
    double sum = 0, squares = 0;
    for (const Sums& part : {old, added}) {
      const double d = part.mid - mid;
      sum += part.sum + part.count * d;
      squares += part.squares + 2 * d * part.sum + part.count * d * d;
    }
    SetSums(into, c, sum, squares);
  }
}

// At level k the leaf belongs to node index >> k. Leaves arrive in order, so the node is either
// the last one held or the next to start. For example, leaf 5 starts node 5 of level 0 and merges
// into node 2 of level 1, node 1 of level 2 and node 0 of level 3.
void HistoryStore::addToPyramid(const Node& leaf) {
  const std::uint64_t index = sealedLeaves_;
  for (int k = 0; k < kLevels; ++k) {
    Level& level = levels_[k];
    const std::uint64_t j = index >> k;
    // `base` is set when a level first gets a node.
    if (level.nodes.empty()) level.base = j;
    if (j == level.base + level.nodes.size()) {
      level.nodes.push_back(leaf);
      ++nodeCount_;
    } else {
      Merge(level.nodes.back(), leaf);
    }
  }
}

void HistoryStore::dropOldestChunk() {
  // firstLeaf_ only ever moves by whole chunks, so it stays a multiple of kLeavesPerChunk, which
  // the chunk index sums in decodedLeaf and statusAt rely on.
  firstLeaf_ += kLeavesPerChunk;
  headers_.erase(headers_.begin(), headers_.begin() + kLeavesPerChunk);
  chunkBytes_ -= chunks_.front().capacity();
  chunks_.pop_front();
  // A node that still covers a held leaf stays: a query only ever reads nodes that lie
  // wholly within the held span.
  for (int k = 0; k < kLevels; ++k) {
    Level& level = levels_[k];
    // Node j of level k ends before leaf (j + 1) << k, so it is dropped once all its leaves are
    // gone.
    while (!level.nodes.empty() && ((level.base + 1) << k) <= firstLeaf_) {
      level.nodes.pop_front();
      ++level.base;
      --nodeCount_;
    }
  }
}

std::size_t HistoryStore::memoryBytes() const {
  return sizeof(*this) + chunkBytes_ + headers_.size() * sizeof(LeafHeader) +
         nodeCount_ * sizeof(Node);
}

TimeMs HistoryStore::firstTime() const {
  if (empty()) return 0;
  // With no sealed leaf held, the oldest sample is the first open one.
  return headers_.empty() ? open_[0].time : headers_.front().firstTime;
}

TimeMs HistoryStore::lastTime() const {
  return empty() ? 0 : last_;
}

// There are two slots, refilled alternately, so a returned reference stays good until two further
// misses.
const DecodedLeaf& HistoryStore::decodedLeaf(std::uint64_t leaf) const {
  for (int slot = 0; slot < 2; ++slot) {
    if (cachedLeaf_[slot] == leaf) return cache_[slot];
  }
  const int slot = cacheNext_;
  cacheNext_ ^= 1;
  DecodedLeaf& out = cache_[slot];
  // The open leaf is copied from open_, which is why append invalidates a cached copy of it.
  if (leaf == sealedLeaves_) {
    out.count = openCount_;
    for (int i = 0; i < openCount_; ++i) {
      out.time[i] = open_[i].time;
      out.values[0][i] = open_[i].value;
      out.values[1][i] = open_[i].raw;
      out.status[i] = open_[i].status;
    }
  } else {
    // This is the chunk's position in chunks_, counted from the oldest chunk held.
    const std::uint64_t chunk = leaf / kLeavesPerChunk - firstLeaf_ / kLeavesPerChunk;
    DecodeLeaf(headers_[leaf - firstLeaf_], chunks_[chunk].data(), kLeafSize, out);
  }
  cachedLeaf_[slot] = leaf;
  return out;
}

// Returns the absolute index of the first sample at or after `time`, or endIndex() when there is
// none.
std::uint64_t HistoryStore::lowerBound(double time) const {
  if (empty()) return endIndex();
  // An empty open leaf is not searched: the newest sealed leaf is the last one.
  const std::uint64_t lastLeaf = openCount_ > 0 ? sealedLeaves_ : sealedLeaves_ - 1;
  auto leafStart = [&](std::uint64_t leaf) {
    return leaf == sealedLeaves_ ? open_[0].time : headers_[leaf - firstLeaf_].firstTime;
  };
  // The last leaf that starts before `time`.
  std::uint64_t lo = firstLeaf_, hi = lastLeaf + 1;
  // Even the oldest leaf starts at or after `time`, so the answer is the oldest sample.
  if (!(static_cast<double>(leafStart(lo)) < time)) return firstIndex();
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (static_cast<double>(leafStart(mid)) < time) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const DecodedLeaf& leaf = decodedLeaf(lo);
  // Sample 0 is known to lie before `time`. If the whole leaf does, i reaches count, which is the
  // start of the next leaf or endIndex().
  int i = 1;
  while (i < leaf.count && static_cast<double>(leaf.time[i]) < time) ++i;
  return lo * kLeafSize + static_cast<std::uint64_t>(i);
}

// Whole sealed leaves [a, b) come from the pyramid, at most two nodes per level. The partly
// covered leaves at both ends are scanned sample by sample.
void HistoryStore::accumulate(Channel channel, std::uint64_t begin, std::uint64_t end,
                              Accumulator& acc) const {
  const int c = static_cast<int>(channel);
  auto scan = [&](std::uint64_t from, std::uint64_t to) {
    while (from < to) {
      const std::uint64_t leafIndex = from / kLeafSize;
      const DecodedLeaf& leaf = decodedLeaf(leafIndex);
      const std::uint64_t leafEnd = std::min(to, (leafIndex + 1) * kLeafSize);
      for (std::uint64_t i = from; i < leafEnd; ++i) {
        const auto at = static_cast<int>(i - leafIndex * kLeafSize);
        acc.addSample(leaf.values[c][at], leaf.status[at]);
      }
      from = leafEnd;
    }
  };
  std::uint64_t a = (begin + kLeafSize - 1) / kLeafSize;  // first whole leaf
  // The open leaf has no node, so it stays among the samples scanned.
  std::uint64_t b = std::min<std::uint64_t>(end / kLeafSize, sealedLeaves_);
  if (a >= b) {
    scan(begin, end);
    return;
  }
  scan(begin, a * kLeafSize);
  // This is saved before the walk below shifts b.
  const std::uint64_t tailFrom = b * kLeafSize;
  // For example, leaves a = 3 and b = 8: level 0 takes node 3, then level 2 takes node 1 (leaves 4
  // to 7), and the walk stops with a = b.
  for (int k = 0; a < b; ++k, a >>= 1, b >>= 1) {
    const Level& level = levels_[k];
    const std::uint64_t width = std::uint64_t{kLeafSize} << k;
    if (a & 1) acc.addNode(level.nodes[a++ - level.base], width);
    if (b & 1) acc.addNode(level.nodes[--b - level.base], width);
  }
  scan(tailFrom, end);
}

float HistoryStore::valueAt(Channel channel, std::uint64_t index) const {
  const std::uint64_t leaf = index / kLeafSize;
  const auto at = static_cast<int>(index % kLeafSize);
  const int c = static_cast<int>(channel);
  // A sealed leaf's first and last values are in its header, so the bounds of a column need no
  // decoding.
  if (leaf < sealedLeaves_ && at == 0) return headers_[leaf - firstLeaf_].first[c];
  if (leaf < sealedLeaves_ && at == kLeafSize - 1) return headers_[leaf - firstLeaf_].last[c];
  return decodedLeaf(leaf).values[c][at];
}

std::uint8_t HistoryStore::statusAt(std::uint64_t index) const {
  const std::uint64_t leaf = index / kLeafSize;
  if (leaf < sealedLeaves_ && index % kLeafSize == 0) {  // the first byte of its stream
    const LeafHeader& header = headers_[leaf - firstLeaf_];
    return chunks_[leaf / kLeavesPerChunk - firstLeaf_ / kLeavesPerChunk][header.offset];
  }
  if (leaf < sealedLeaves_ && index % kLeafSize == kLeafSize - 1) {
    return headers_[leaf - firstLeaf_].lastStatus;
  }
  return decodedLeaf(leaf).status[index % kLeafSize];
}

// Three ways by the samples per column: under a leaf each, one pass over the samples; up
// to kSnapLeaves leaves, exact bounds (one leaf decoded per column); beyond that, inner
// bounds moved to the next leaf start, so that no leaf is decoded at all. The move is less
// than a leaf, at most 1/kSnapLeaves of a column: a sample may be drawn one pixel late.
void HistoryStore::summarise(Channel channel, double t0, double t1, int columns,
                             std::vector<Column>& out) const {
  // Empty columns keep a default Column, with count 0.
  out.assign(static_cast<std::size_t>(std::max(columns, 0)), Column{});
  if (columns <= 0 || !(t1 > t0) || empty()) return;
  const std::uint64_t first = lowerBound(t0);
  const std::uint64_t last = lowerBound(t1);
  // No sample lies in [t0, t1).
  if (last <= first) return;
  const double width = (t1 - t0) / columns;
  // The last edge is exactly t1, free of the rounding in t0 + width * columns.
  auto rightOf = [&](int i) { return i + 1 == columns ? t1 : t0 + width * (i + 1); };
  const double perColumn = static_cast<double>(last - first) / columns;
  if (perColumn < kLeafSize) {
    summariseSamples(channel, first, last, rightOf, out);
    return;
  }
  const bool snap = perColumn >= kSnapLeaves * kLeafSize;
  std::uint64_t begin = first;
  for (int i = 0; i < columns; ++i) {
    // With snapping, an inner bound is the start of the first sealed leaf at or after the edge.
    const std::uint64_t bound = i + 1 == columns ? last
                                : snap           ? leafBound(rightOf(i))
                                                 : lowerBound(rightOf(i));
    // This clamp keeps bounds in order and within [first, last], since a snapped bound may fall
    // before `begin` or past `last`.
    const std::uint64_t end = std::clamp(bound, begin, last);
    if (end > begin) {
      Accumulator acc(channel, false);
      accumulate(channel, begin, end, acc);
      Fill(out[static_cast<std::size_t>(i)], acc, valueAt(channel, begin),
           valueAt(channel, end - 1), statusAt(begin), statusAt(end - 1));
    }
    begin = end;
  }
}

// This is one forward pass. When a sample reaches the current right edge, the finished column is
// written and the edges move on, so empty columns between are skipped and stay default.
void HistoryStore::summariseSamples(Channel channel, std::uint64_t begin, std::uint64_t end,
                                    const std::function<double(int)>& rightOf,
                                    std::vector<Column>& out) const {
  const int c = static_cast<int>(channel);
  const int columns = static_cast<int>(out.size());
  int column = -1;
  double right = -std::numeric_limits<double>::infinity();
  Accumulator acc(channel, false);
  float firstValue = 0, lastValue = 0;
  std::uint8_t firstStatus = 0, lastStatus = 0;
  auto flush = [&] {
    if (column >= 0 && acc.count > 0) {
      Fill(out[static_cast<std::size_t>(column)], acc, firstValue, lastValue, firstStatus,
           lastStatus);
    }
    // The accumulator is reset for each column, whether or not anything was written.
    acc = Accumulator(channel, false);
  };
  for (std::uint64_t index = begin; index < end;) {
    const std::uint64_t leafIndex = index / kLeafSize;
    const DecodedLeaf& leaf = decodedLeaf(leafIndex);
    const std::uint64_t leafEnd = std::min(end, (leafIndex + 1) * kLeafSize);
    for (; index < leafEnd; ++index) {
      const auto at = static_cast<int>(index - leafIndex * kLeafSize);
      const auto time = static_cast<double>(leaf.time[at]);
      if (time >= right) {
        flush();
        while (column + 1 < columns && time >= right) right = rightOf(++column);
        firstValue = leaf.values[c][at];
        firstStatus = leaf.status[at];
      }
      lastValue = leaf.values[c][at];
      lastStatus = leaf.status[at];
      acc.addSample(lastValue, lastStatus);
    }
  }
  flush();
}

void HistoryStore::Fill(Column& column, const Accumulator& acc, float first, float last,
                        std::uint8_t firstStatus, std::uint8_t lastStatus) {
  column.count = acc.count;
  column.finite = acc.finite;
  // NaN marks a column without finite values, where 0 would look like a reading.
  column.min = acc.finite ? acc.min : std::numeric_limits<float>::quiet_NaN();
  column.max = acc.finite ? acc.max : std::numeric_limits<float>::quiet_NaN();
  column.first = first;
  column.last = last;
  column.statusOr = acc.statusOr;
  column.statusAnd = acc.statusAnd;
  column.breakBefore = (firstStatus & kStatusBreak) != 0;
  column.lastStatus = lastStatus;
}

// Returns a sample index. When no sealed leaf starts that late, it is the start of the open leaf.
std::uint64_t HistoryStore::leafBound(double time) const {
  // The first sealed leaf that starts at or after `time`.
  std::uint64_t lo = firstLeaf_, hi = sealedLeaves_;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (static_cast<double>(headers_[mid - firstLeaf_].firstTime) < time) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo * kLeafSize;
}

SpanStatistics HistoryStore::statistics(Channel channel, double t0, double t1) const {
  SpanStatistics stats;
  if (!(t1 > t0) || empty()) return stats;
  const std::uint64_t begin = lowerBound(t0);
  const std::uint64_t end = lowerBound(t1);
  if (end <= begin) return stats;
  Accumulator acc(channel, true);
  accumulate(channel, begin, end, acc);
  stats.count = acc.count;
  stats.finite = acc.finite;
  if (acc.finite == 0) return stats;
  const double n = static_cast<double>(acc.finite);
  stats.min = acc.min;
  stats.max = acc.max;
  // For example, values 10, 12 and 14: shift 10, offsets 0, 2 and 4, sum 6, squares 20. The mean
  // is 12, and the variance is (20 - 36/3) / 2 = 4, so the deviation is 2.
  stats.mean = acc.shift + acc.sum / n;
  if (acc.finite > 1) {
    const double variance = (acc.squares - acc.sum * acc.sum / n) / (n - 1);
    // Rounding can make the difference slightly negative, so it is clamped at 0.
    stats.standardDeviation = std::sqrt(std::max(0.0, variance));
  }
  // Rounding can carry the mean a hair outside the span's values.
  stats.mean = std::clamp(stats.mean, stats.min, stats.max);
  return stats;
}

// `index` counts from the oldest sample held, not from the first ever appended.
Sample HistoryStore::at(std::uint64_t index) const {
  const std::uint64_t absolute = firstIndex() + index;
  const DecodedLeaf& leaf = decodedLeaf(absolute / kLeafSize);
  const auto at = static_cast<int>(absolute % kLeafSize);
  return Sample{leaf.time[at], leaf.values[0][at], leaf.values[1][at], leaf.status[at]};
}

bool HistoryStore::nearest(double time, Sample& out) const {
  if (empty()) return false;
  std::uint64_t index = lowerBound(time);
  if (index == endIndex()) {
    // `time` is past every sample, so the newest one is the nearest.
    index = endIndex() - 1;
  } else if (index > firstIndex()) {
    const Sample before = at(index - 1 - firstIndex());
    const Sample after = at(index - firstIndex());
    // On a tie, the earlier sample wins.
    if (time - static_cast<double>(before.time) <= static_cast<double>(after.time) - time) {
      --index;
    }
  }
  out = at(index - firstIndex());
  return true;
}

bool HistoryStore::newestBefore(double time, Sample& out) const {
  // The sample just before the first one at or after `time` is the newest one before it.
  const std::uint64_t index = lowerBound(time);
  if (empty() || index == firstIndex()) return false;
  out = at(index - 1 - firstIndex());
  return true;
}

}  // namespace kl::trend
