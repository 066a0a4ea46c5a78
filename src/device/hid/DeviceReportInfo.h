// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operating system states about a HID device's reports, asked with the enumeration
// path that hidapi gives: on Linux from the report descriptor in sysfs, on Windows from the
// capabilities that hid.dll reports (HidP_GetCaps).

#include <cstddef>
#include <optional>
#include <string_view>

namespace kl::hid {

struct DeviceReportInfo {
  // Length of an output report as written, report ID byte included.
  std::optional<std::size_t> outputReportLength;
  // The device numbers its reports (report IDs other than 0).
  bool usesReportIds = false;
};

// nullopt when the system cannot tell (no such device, not a HID device, no access).
std::optional<DeviceReportInfo> QueryDeviceReportInfo(std::string_view devicePath);

}  // namespace kl::hid
