// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/ProfileSteps.h"

#include "shell/core/CommandLine.h"

namespace kl::logger {

std::string DurationText(std::chrono::milliseconds time) {
  // A duration is shown in seconds only when it is a whole number of them: 5000 ms gives "5 s",
  // and 1500 ms gives "1500 ms".
  if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
  return std::to_string(time.count()) + " ms";
}

std::string ShownSerial(const hid::HidDeviceInfo& info) {
  return info.serialNumber.empty() ? "(none)" : shell::PrintableArgument(info.serialNumber);
}

std::string ShownNode(const hid::HidDeviceInfo& info) {
  return info.path.empty() ? "(virtual)" : shell::PrintableArgument(info.path);
}

std::string IndicatorLabel(const hid::HidDeviceInfo& info) {
  // The label says "(no serial number)" rather than ShownSerial's "(none)". An indicator with an
  // empty path is shown as " (virtual)", with no "at".
  const std::string serial = info.serialNumber.empty()
                                 ? std::string("(no serial number)")
                                 : shell::PrintableArgument(info.serialNumber);
  return serial + (info.path.empty() ? " (virtual)" : " at " + ShownNode(info));
}

}  // namespace kl::logger
