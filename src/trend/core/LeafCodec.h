// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compact storage of one leaf: a run of consecutive samples of the trend history.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trend/core/TrendSample.h"

namespace kl::trend {

inline constexpr int kLeafSize = 128;

// What a leaf keeps outside its byte stream: where the stream starts, the first sample's
// time and values (the stream holds only the steps from them), the last values and status
// (so that a column ending at a leaf's end needs no decoding), and which predictor each
// value uses.
struct LeafHeader {
  TimeMs firstTime = 0;
  std::uint32_t offset = 0;  // of the stream, in the bytes of the leaf's chunk
  std::uint8_t modes = 0;    // bit 0 value, bit 1 raw: predicted from the two previous values
  std::uint8_t lastStatus = 0;
  std::array<float, 2> first{};
  std::array<float, 2> last{};
};

// Samples of one leaf spread out for reading.
struct DecodedLeaf {
  int count = 0;
  std::array<TimeMs, kLeafSize> time{};
  std::array<std::array<float, kLeafSize>, 2> values{};  // indexed by Channel
  std::array<std::uint8_t, kLeafSize> status{};
};

// Appends the stream of `count` samples (1..kLeafSize, times not decreasing) to `bytes` and
// returns their header.
LeafHeader EncodeLeaf(const Sample* samples, int count, std::vector<std::uint8_t>& bytes);

// Reads `count` samples back from the stream that starts at bytes + header.offset.
void DecodeLeaf(const LeafHeader& header, const std::uint8_t* bytes, int count, DecodedLeaf& out);

}  // namespace kl::trend
