// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the device's capabilities from hid.dll. The device interface is opened without
// read or write access, which works even while another program holds the device.

#include "device/hid/DeviceReportInfo.h"

// clang-format off
#include <windows.h>
extern "C" {  // MinGW's hid.dll headers declare no C linkage of their own
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

#include <vector>

#include "platform/WindowsText.h"

namespace kl::hid {
namespace {

// Closes a handle when it leaves scope.
struct Handle {
  HANDLE value;
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) ::CloseHandle(value);
  }
};

struct PreparsedData {
  PHIDP_PREPARSED_DATA value = nullptr;
  ~PreparsedData() {
    if (value != nullptr) ::HidD_FreePreparsedData(value);
  }
};

// Whether any output value or button is numbered with a report ID other than 0.
bool OutputUsesReportIds(PHIDP_PREPARSED_DATA data, const HIDP_CAPS& caps) {
  USHORT count = caps.NumberOutputValueCaps;
  std::vector<HIDP_VALUE_CAPS> values(count);
  if (count > 0 &&
      ::HidP_GetValueCaps(HidP_Output, values.data(), &count, data) == HIDP_STATUS_SUCCESS) {
    for (USHORT i = 0; i < count; ++i) {
      if (values[i].ReportID != 0) return true;
    }
  }
  count = caps.NumberOutputButtonCaps;
  std::vector<HIDP_BUTTON_CAPS> buttons(count);
  if (count > 0 &&
      ::HidP_GetButtonCaps(HidP_Output, buttons.data(), &count, data) == HIDP_STATUS_SUCCESS) {
    for (USHORT i = 0; i < count; ++i) {
      if (buttons[i].ReportID != 0) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<DeviceReportInfo> QueryDeviceReportInfo(std::string_view devicePath) {
  const std::wstring path = platform::WideFromUtf8(devicePath);
  if (path.empty()) return std::nullopt;
  const Handle device{::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr)};
  if (device.value == INVALID_HANDLE_VALUE) return std::nullopt;
  PreparsedData data;
  if (!::HidD_GetPreparsedData(device.value, &data.value)) return std::nullopt;
  HIDP_CAPS caps{};
  if (::HidP_GetCaps(data.value, &caps) != HIDP_STATUS_SUCCESS) return std::nullopt;
  DeviceReportInfo info;
  // The length counts the report ID byte, which Windows always expects first (0 when unused).
  if (caps.OutputReportByteLength > 0) info.outputReportLength = caps.OutputReportByteLength;
  info.usesReportIds = OutputUsesReportIds(data.value, caps);
  return info;
}

}  // namespace kl::hid
