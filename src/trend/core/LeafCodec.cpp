// SPDX-License-Identifier: GPL-3.0-or-later
// The byte stream of a leaf. Sample 0 is the header's first time and values, so its stream
// entry is its status byte alone; every later sample i is
//
//   status      1 byte   bits 0-3 IoStatus, 0x10 record written, 0x20 link was down before
//   time step   varint   time[i] - time[i-1] in ms (never negative)
//   value step  varint   zigzag(order(value[i]) - prediction)
//   raw step    varint   zigzag(order(raw[i]) - prediction)
//
// order() maps a float's bits to an unsigned number that grows with the float, so that
// near values give near numbers. The prediction is the previous number, or, where the
// header's mode bit is set, the line through the two previous ones (2*p1 - p0), which
// suits a smooth signal. Varints are little-endian base 128 (LEB128); zigzag maps
// 0, -1, 1, -2 ... to 0, 1, 2, 3 ...
//
// Example: two samples 10 ms apart, value 1.0 and raw 2.0 both times, PK1 on:
//   01  01 0A 00 00
#include "trend/core/LeafCodec.h"

#include <bit>

namespace kl::trend {
namespace {

std::uint32_t Order(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float FromOrder(std::uint32_t ordered) {
  const std::uint32_t bits = (ordered & 0x80000000u) ? (ordered & 0x7FFFFFFFu) : ~ordered;
  return std::bit_cast<float>(bits);
}

std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t u) {
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

int VarintLength(std::uint64_t u) {
  int length = 1;
  while (u >= 0x80) {
    u >>= 7;
    ++length;
  }
  return length;
}

void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t u) {
  while (u >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(u));
}

std::uint64_t GetVarint(const std::uint8_t*& p) {
  std::uint64_t u = 0;
  int shift = 0;
  while (*p & 0x80) {
    u |= static_cast<std::uint64_t>(*p++ & 0x7F) << shift;
    shift += 7;
  }
  return u | (static_cast<std::uint64_t>(*p++) << shift);
}

std::int64_t Predict(bool linear, std::int64_t previous, std::int64_t beforePrevious, int i) {
  return (linear && i >= 2) ? 2 * previous - beforePrevious : previous;
}

float ValueOf(const Sample& s, int channel) {
  return channel == 0 ? s.value : s.raw;
}

// True when the two-point prediction writes fewer bytes for this channel of the leaf.
bool PreferLinear(const Sample* samples, int count, int channel) {
  std::int64_t steady = 0, linear = 0;
  for (int i = 1; i < count; ++i) {
    const std::int64_t now = Order(ValueOf(samples[i], channel));
    const std::int64_t p1 = Order(ValueOf(samples[i - 1], channel));
    const std::int64_t p0 = i >= 2 ? Order(ValueOf(samples[i - 2], channel)) : p1;
    steady += VarintLength(ZigZag(now - Predict(false, p1, p0, i)));
    linear += VarintLength(ZigZag(now - Predict(true, p1, p0, i)));
  }
  return linear < steady;
}

}  // namespace

LeafHeader EncodeLeaf(const Sample* samples, int count, std::vector<std::uint8_t>& bytes) {
  LeafHeader header;
  header.firstTime = samples[0].time;
  header.offset = static_cast<std::uint32_t>(bytes.size());
  header.lastStatus = samples[count - 1].status;
  for (int channel = 0; channel < 2; ++channel) {
    if (PreferLinear(samples, count, channel)) header.modes |= 1u << channel;
    header.first[channel] = ValueOf(samples[0], channel);
    header.last[channel] = ValueOf(samples[count - 1], channel);
  }
  bytes.push_back(samples[0].status);
  for (int i = 1; i < count; ++i) {
    bytes.push_back(samples[i].status);
    PutVarint(bytes, static_cast<std::uint64_t>(samples[i].time - samples[i - 1].time));
    for (int channel = 0; channel < 2; ++channel) {
      const std::int64_t now = Order(ValueOf(samples[i], channel));
      const std::int64_t p1 = Order(ValueOf(samples[i - 1], channel));
      const std::int64_t p0 = i >= 2 ? Order(ValueOf(samples[i - 2], channel)) : p1;
      PutVarint(bytes, ZigZag(now - Predict(header.modes & (1u << channel), p1, p0, i)));
    }
  }
  return header;
}

void DecodeLeaf(const LeafHeader& header, const std::uint8_t* bytes, int count, DecodedLeaf& out) {
  const std::uint8_t* p = bytes + header.offset;
  out.count = count;
  out.time[0] = header.firstTime;
  std::int64_t p1[2], p0[2];
  for (int channel = 0; channel < 2; ++channel) {
    out.values[channel][0] = header.first[channel];
    p1[channel] = p0[channel] = Order(header.first[channel]);
  }
  out.status[0] = *p++;
  for (int i = 1; i < count; ++i) {
    out.status[i] = *p++;
    out.time[i] = out.time[i - 1] + static_cast<TimeMs>(GetVarint(p));
    for (int channel = 0; channel < 2; ++channel) {
      const bool linear = header.modes & (1u << channel);
      const std::int64_t now =
          Predict(linear, p1[channel], p0[channel], i) + UnZigZag(GetVarint(p));
      out.values[channel][i] = FromOrder(static_cast<std::uint32_t>(now));
      p0[channel] = p1[channel];
      p1[channel] = now;
    }
  }
}

}  // namespace kl::trend
