// SPDX-License-Identifier: GPL-3.0-or-later
// HID report descriptors of any shape: the output report length and whether report IDs are
// used, compared with a second, deliberately plain walk over the same items.
//
// The input is the descriptor (at most 4096 bytes, far above any real one):
//   06 00 FF 09 01 A1 01 75 08 95 40 91 02 C0 -> 64 output bytes, no IDs: length 65
//   85 02 75 08 95 10 91 02                   -> report ID 2, 16 bytes: length 17, IDs used

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "device/hid/ReportDescriptor.h"
#include "device/protocol/Commands.h"

namespace {

constexpr std::size_t kMaxDescriptorSize = 4096;

struct Globals {
  std::uint64_t size = 0, count = 0, id = 0;
};

struct Expected {
  std::optional<std::size_t> length;
  bool usesIds = false;
};

// Item by item: prefix byte, 0/1/2/4 data bytes; FE = long item (size byte, tag byte, data).
// The length fails on a cut item, an ID outside 1..255, a fifth nested Push, a Pop without a
// Push, or a report longer than the longest the HID core accepts; the ID question is still
// answered for the items read before a cut.
Expected Walk(std::span<const std::uint8_t> d) {
  std::map<std::uint64_t, std::uint64_t> bitsById;
  std::vector<Globals> pushed;
  Globals g;
  bool lengthFails = false, sawOutput = false, cut = false;
  Expected e;
  std::size_t i = 0;
  while (i < d.size()) {
    if (d[i] == 0xFE) {
      if (i + 3 > d.size() || i + 3 + d[i + 1] > d.size()) {
        cut = true;
        break;
      }
      i += 3 + d[i + 1];
      continue;
    }
    const std::size_t n = (d[i] & 3) == 3 ? 4 : (d[i] & 3);
    if (i + 1 + n > d.size()) {
      cut = true;
      break;
    }
    std::uint64_t value = 0;
    for (std::size_t k = n; k > 0; --k) value = value << 8 | d[i + k];
    const std::uint8_t tag = d[i] & 0xFC;
    i += 1 + n;
    if (tag == 0x84) e.usesIds = true;
    if (lengthFails) continue;
    if (tag == 0x74) g.size = value;
    if (tag == 0x94) g.count = value;
    if (tag == 0x84) {
      g.id = value;
      lengthFails = value < 1 || value > 255;
    }
    if (tag == 0xA4) {
      pushed.push_back(g);
      lengthFails = pushed.size() > 4;
    }
    if (tag == 0xB4) {
      lengthFails = pushed.empty();
      if (!pushed.empty()) {
        g = pushed.back();
        pushed.pop_back();
      }
    }
    if (tag == 0x90) {
      sawOutput = true;
      std::uint64_t& bits = bitsById[g.id];
      bits += g.size * g.count;
      lengthFails = bits > (kl::device::kMaxReportLength - 1) * 8;
    }
  }
  if (!lengthFails && !cut && sawOutput) {
    std::uint64_t most = 0;
    for (const auto& [id, bits] : bitsById) most = std::max(most, bits);
    e.length = static_cast<std::size_t>((most + 7) / 8 + 1);
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxDescriptorSize) return 0;
  const std::span<const std::uint8_t> descriptor(data, size);
  const std::optional<std::size_t> length = kl::hid::OutputReportLength(descriptor);
  const bool usesIds = kl::hid::UsesReportIds(descriptor);

  if (length) FUZZ_CHECK(*length >= 1 && *length <= kl::device::kMaxReportLength);
  const Expected expected = Walk(descriptor);
  FUZZ_CHECK(length == expected.length);
  FUZZ_CHECK(usesIds == expected.usesIds);
  return 0;
}
