// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/HidrawSysfs.h"

#include <sys/stat.h>
#include <charconv>
#include <fstream>
#include <string>

namespace kl::hid {

namespace {
constexpr std::string_view kHidrawDevicePrefix = "/dev/hidraw";
}

std::optional<unsigned> HidrawNumber(std::string_view devicePath) {
  if (!devicePath.starts_with(kHidrawDevicePrefix)) return std::nullopt;
  // Only digits may follow the prefix: "/dev/hidraw" alone gives no digits and is refused.
  const auto digits = devicePath.substr(kHidrawDevicePrefix.size());
  // At most six digits keep the number below a million, well inside unsigned.
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The end check refuses trailing characters, e.g. "/dev/hidraw3a".
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<std::vector<std::uint8_t>> ReadHidrawReportDescriptor(
    std::string_view devicePath, const std::filesystem::path& sysfsRoot) {
  const auto number = HidrawNumber(devicePath);
  if (!number) return std::nullopt;
  const auto file =
      sysfsRoot / ("hidraw" + std::to_string(*number)) / "device" / "report_descriptor";
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than allowed tells an oversized descriptor from a full-size one.
  std::vector<std::uint8_t> bytes(kMaxReportDescriptorSize + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto count = static_cast<std::size_t>(in.gcount());
  // 4097 bytes read means the file holds more than the kernel allows; 0 means an empty or
  // unreadable file.
  if (count == 0 || count > kMaxReportDescriptorSize) return std::nullopt;
  bytes.resize(count);
  return bytes;
}

}  // namespace kl::hid

namespace kl::hid {

std::string DeviceNodeIdentity(const std::string& devicePath,
                               const std::filesystem::path& sysfsRoot) {
  std::string identity = devicePath;
  const auto number = HidrawNumber(devicePath);
  // A path that is no hidraw node is its own identity.
  if (!number) return identity;
  std::error_code error;
  // The device link resolves to the real sysfs directory, whose name changes at each plugging.
  const auto device = std::filesystem::canonical(
      sysfsRoot / ("hidraw" + std::to_string(*number)) / "device", error);
  // Each part that could be read is appended after a "|"; a part that fails is left out.
  if (!error) identity += "|" + device.string();
  struct stat node {};
  if (::stat(devicePath.c_str(), &node) == 0) {
    // Device number, inode and change time as seconds.nanoseconds, joined by ":".
    identity += "|" + std::to_string(node.st_rdev) + ":" + std::to_string(node.st_ino) + ":" +
                std::to_string(node.st_ctim.tv_sec) + "." + std::to_string(node.st_ctim.tv_nsec);
  }
  return identity;
}

}  // namespace kl::hid
