// SPDX-License-Identifier: GPL-3.0-or-later
// HID report descriptor walk for the output report length.
//
// Short item: one prefix byte, then 0, 1, 2 or 4 data bytes (little-endian, unsigned here).
//   prefix = tag/type (b & 0xFC) | size code (b & 3; code 3 means 4 bytes)
//   75 08       Report Size 8          95 40       Report Count 64
//   85 02       Report ID 2            91 02       Output (Data, Var, Abs)
//   A4 / B4     Push / Pop of the global state {size, count, ID}
// Long item: FE, data size, long tag, then `data size` bytes; skipped whole.
//   FE 02 F0 AA BB
//
// Each Output item adds size x count bits to its report ID's total; the length of a report
// is ceil(bits / 8) + 1 (the report-ID byte, counted even when the device uses none).
// Vendor 64-byte OUT without IDs: ... 75 08 95 40 91 02 ... -> 65 bytes.

#include "device/hid/ReportDescriptor.h"

#include <algorithm>
#include <array>

#include "device/protocol/Commands.h"

namespace kl::hid {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kTagOutput = 0x90;
constexpr std::uint8_t kTagReportSize = 0x74;
constexpr std::uint8_t kTagReportId = 0x84;
constexpr std::uint8_t kTagReportCount = 0x94;
constexpr std::uint8_t kTagPush = 0xA4;
constexpr std::uint8_t kTagPop = 0xB4;

// The Linux HID core keeps at most this many pushed global states.
constexpr std::size_t kMaxPushDepth = 4;
constexpr std::size_t kReportIdCount = 256;
// Longest report body in bits, report-ID byte excluded.
constexpr std::uint64_t kMaxReportBits = (device::kMaxReportLength - 1) * 8;

struct GlobalState {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

struct Item {
  std::uint8_t tag = 0;  // b & 0xFC
  std::uint32_t data = 0;
};

// Walks the items of a descriptor. Long items are skipped. `malformed` is set when an item
// runs past the end of the descriptor; the walk then stops.
class ItemReader {
 public:
  explicit ItemReader(std::span<const std::uint8_t> d) : d_(d) {}

  bool next(Item& item) {
    while (pos_ < d_.size()) {
      const std::uint8_t prefix = d_[pos_];
      if (prefix == kLongItemPrefix) {
        if (d_.size() - pos_ < 3 || d_.size() - pos_ - 3 < d_[pos_ + 1]) return fail();
        pos_ += 3 + std::size_t{d_[pos_ + 1]};
        continue;
      }
      const std::size_t sizeCode = prefix & 0x03;
      const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
      if (d_.size() - pos_ - 1 < dataSize) return fail();
      item.tag = prefix & 0xFC;
      item.data = 0;
      for (std::size_t i = 0; i < dataSize; ++i) {
        item.data |= static_cast<std::uint32_t>(d_[pos_ + 1 + i]) << (8 * i);
      }
      pos_ += 1 + dataSize;
      return true;
    }
    return false;
  }

  bool malformed() const { return malformed_; }

 private:
  bool fail() {
    malformed_ = true;
    return false;
  }

  std::span<const std::uint8_t> d_;
  std::size_t pos_ = 0;
  bool malformed_ = false;
};

}  // namespace

std::optional<std::size_t> OutputReportLength(std::span<const std::uint8_t> descriptor) {
  std::array<std::uint64_t, kReportIdCount> bitsPerId{};
  std::array<GlobalState, kMaxPushDepth> stack{};
  std::size_t depth = 0;
  GlobalState global;
  bool anyOutput = false;

  ItemReader reader(descriptor);
  Item item;
  while (reader.next(item)) {
    switch (item.tag) {
      case kTagReportSize:
        global.reportSize = item.data;
        break;
      case kTagReportCount:
        global.reportCount = item.data;
        break;
      case kTagReportId:
        // IDs are 1..255; 0 is reserved for "no IDs" and larger values do not fit the byte.
        if (item.data == 0 || item.data >= kReportIdCount) return std::nullopt;
        global.reportId = item.data;
        break;
      case kTagPush:
        if (depth == kMaxPushDepth) return std::nullopt;
        stack[depth++] = global;
        break;
      case kTagPop:
        if (depth == 0) return std::nullopt;
        global = stack[--depth];
        break;
      case kTagOutput: {
        // Both factors are 32-bit, so the product fits 64 bits; the running total stays
        // below the cap before each addition, so the sum cannot wrap either.
        std::uint64_t& bits = bitsPerId[global.reportId];
        bits += std::uint64_t{global.reportSize} * global.reportCount;
        if (bits > kMaxReportBits) return std::nullopt;
        anyOutput = true;
        break;
      }
      default:
        break;
    }
  }
  if (reader.malformed() || !anyOutput) return std::nullopt;

  const std::uint64_t maxBits = *std::max_element(bitsPerId.begin(), bitsPerId.end());
  return static_cast<std::size_t>((maxBits + 7) / 8 + 1);
}

bool UsesReportIds(std::span<const std::uint8_t> descriptor) {
  ItemReader reader(descriptor);
  Item item;
  while (reader.next(item)) {
    if (item.tag == kTagReportId) return true;
  }
  return false;
}

}  // namespace kl::hid
