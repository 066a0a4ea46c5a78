// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output report length of a HID device, computed from its report descriptor the way the
// HID class driver states it: the largest Output report in bits over all report IDs, rounded
// up to bytes, plus one byte for the report ID (counted even when the device uses no IDs).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kl::hid {

// nullopt when the descriptor declares no Output item or is malformed (truncated item,
// unbalanced Pop). Long items (0xFE) are skipped.
std::optional<std::size_t> OutputReportLength(std::span<const std::uint8_t> descriptor);

// True when the descriptor declares at least one Report ID item.
bool UsesReportIds(std::span<const std::uint8_t> descriptor);

}  // namespace kl::hid
