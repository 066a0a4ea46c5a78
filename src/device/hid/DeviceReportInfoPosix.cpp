// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the report descriptor of the hidraw node, read from sysfs and parsed here.

#include "device/hid/DeviceReportInfo.h"

#include "device/hid/HidrawSysfs.h"
#include "device/hid/ReportDescriptor.h"

namespace kl::hid {

std::optional<DeviceReportInfo> QueryDeviceReportInfo(std::string_view devicePath) {
  const auto descriptor = ReadHidrawReportDescriptor(devicePath);
  if (!descriptor) return std::nullopt;
  return DeviceReportInfo{OutputReportLength(*descriptor), UsesReportIds(*descriptor)};
}

}  // namespace kl::hid
