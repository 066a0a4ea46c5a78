// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the device's capabilities from hid.dll. The device interface is opened without
// read or write access, which works even while another program holds the device.

#include "device/hid/DeviceReportInfoWindows.h"
#include "device/hid/DeviceReportInfo.h"

#include <algorithm>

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

// The capabilities of one report type; those that cannot be read stay empty.
ReportTypeCapabilities ReadCapabilities(HIDP_REPORT_TYPE type, USHORT valueCount,
                                        USHORT buttonCount, PHIDP_PREPARSED_DATA data) {
  ReportTypeCapabilities caps;
  caps.values.resize(valueCount);
  if (valueCount > 0 &&
      ::HidP_GetValueCaps(type, caps.values.data(), &valueCount, data) == HIDP_STATUS_SUCCESS) {
    caps.values.resize(valueCount);
  } else {
    caps.values.clear();
  }
  caps.buttons.resize(buttonCount);
  if (buttonCount > 0 &&
      ::HidP_GetButtonCaps(type, caps.buttons.data(), &buttonCount, data) == HIDP_STATUS_SUCCESS) {
    caps.buttons.resize(buttonCount);
  } else {
    caps.buttons.clear();
  }
  return caps;
}

bool AnyNumbered(const ReportTypeCapabilities& caps) {
  return std::any_of(caps.values.begin(), caps.values.end(),
                     [](const HIDP_VALUE_CAPS& value) { return value.ReportID != 0; }) ||
         std::any_of(caps.buttons.begin(), caps.buttons.end(),
                     [](const HIDP_BUTTON_CAPS& button) { return button.ReportID != 0; });
}

}  // namespace

bool NumbersItsReports(const CollectionCapabilities& capabilities) {
  return AnyNumbered(capabilities.input) || AnyNumbered(capabilities.output) ||
         AnyNumbered(capabilities.feature);
}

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
  const CollectionCapabilities all{ReadCapabilities(HidP_Input, caps.NumberInputValueCaps,
                                                    caps.NumberInputButtonCaps, data.value),
                                   ReadCapabilities(HidP_Output, caps.NumberOutputValueCaps,
                                                    caps.NumberOutputButtonCaps, data.value),
                                   ReadCapabilities(HidP_Feature, caps.NumberFeatureValueCaps,
                                                    caps.NumberFeatureButtonCaps, data.value)};
  info.usesReportIds = NumbersItsReports(all);
  return info;
}

}  // namespace kl::hid
