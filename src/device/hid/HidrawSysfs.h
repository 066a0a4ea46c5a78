// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Linux tells about a hidraw node in sysfs: its report descriptor, from which the output
// report length and the use of report IDs follow.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::hid {

// The largest report descriptor the kernel accepts (HID_MAX_DESCRIPTOR_SIZE).
inline constexpr std::size_t kMaxReportDescriptorSize = 4096;
inline constexpr const char* kHidrawSysfsRoot = "/sys/class/hidraw";

// N of an enumeration path "/dev/hidrawN"; nullopt for anything else.
std::optional<unsigned> HidrawNumber(std::string_view devicePath);

// The report descriptor of the node behind devicePath, read from
// <sysfsRoot>/hidrawN/device/report_descriptor. nullopt when the path is not a hidraw node,
// the file cannot be read, is empty or is larger than the kernel allows.
std::optional<std::vector<std::uint8_t>> ReadHidrawReportDescriptor(
    std::string_view devicePath, const std::filesystem::path& sysfsRoot = kHidrawSysfsRoot);

// What tells one plugging of a device from the next at the same path, for comparing
// enumerations: the path, the sysfs device the node belongs to (its name carries the HID
// core's running number, e.g. 0003:1209:0001.000A, new at every plugging), and the node's
// device number, inode and change time (devtmpfs makes a new node for every plugging). Parts
// that cannot be read are left out; for a path that is no hidraw node it is the path alone.
std::string DeviceNodeIdentity(const std::string& devicePath,
                               const std::filesystem::path& sysfsRoot = kHidrawSysfsRoot);

}  // namespace kl::hid
