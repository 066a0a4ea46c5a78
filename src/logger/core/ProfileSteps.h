// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every profile operation of the recorder shares, on one indicator (ProfileRun) or on
// several beside each other (ProfileJob, AllIndicatorsRun, Provisioner, IndicatorList): how
// lines name an indicator. A step of the command is followed by session::FollowSteps, as the
// window follows its profile writer. Qt Core only.

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/core/ProfileCommand.h"
#include "device/hid/HidLayer.h"

namespace kl::logger {

// The advice when an indicator is listed but cannot be opened.
inline constexpr std::string_view kCannotOpenAdvice =
    "cannot be opened for reading and writing (check the udev rule and the group of its hidraw "
    "node)";

// "5 s", or "300 ms" when not whole seconds.
std::string DurationText(std::chrono::milliseconds time);

// How lines name an indicator. Its serial number, "(none)" when it reports none; its node,
// "(virtual)" for a virtual indicator. Control characters shown as \xNN.
std::string ShownSerial(const hid::HidDeviceInfo& info);
std::string ShownNode(const hid::HidDeviceInfo& info);
// "DEMO1 (virtual)", "A1B2C3 at /dev/hidraw3", "(no serial number) at /dev/hidraw4".
std::string IndicatorLabel(const hid::HidDeviceInfo& info);

}  // namespace kl::logger
