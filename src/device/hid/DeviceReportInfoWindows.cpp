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

// One kind of capability (values or buttons) of one report type, read through hid.dll's
// reader for it; empty when there is none or it cannot be read.
template <typename Caps, typename Reader>
std::vector<Caps> ReadCaps(Reader read, HIDP_REPORT_TYPE type, USHORT count,
                           PHIDP_PREPARSED_DATA data) {
  std::vector<Caps> caps(count);
  if (count == 0 || read(type, caps.data(), &count, data) != HIDP_STATUS_SUCCESS) return {};
  caps.resize(count);
  return caps;
}

ReportTypeCapabilities ReadCapabilities(HIDP_REPORT_TYPE type, USHORT valueCount,
                                        USHORT buttonCount, PHIDP_PREPARSED_DATA data) {
  return {ReadCaps<HIDP_VALUE_CAPS>(::HidP_GetValueCaps, type, valueCount, data),
          ReadCaps<HIDP_BUTTON_CAPS>(::HidP_GetButtonCaps, type, buttonCount, data)};
}

template <typename Caps>
bool AnyNumbered(const std::vector<Caps>& caps) {
  return std::any_of(caps.begin(), caps.end(), [](const Caps& c) { return c.ReportID != 0; });
}

bool AnyNumbered(const ReportTypeCapabilities& caps) {
  return AnyNumbered(caps.values) || AnyNumbered(caps.buttons);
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
