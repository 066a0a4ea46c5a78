// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One indicator taken for use on its own, for the operations that handle several indicators
// at once (listing them, configuring each one plugged in): its input reports are sorted as
// the link sorts them and told to its observer, and commands go to it alone. Unlike
// IndicatorLink it neither lists devices nor follows device changes; its owner does.
//
// Qt Core only; everything runs on the thread that owns the controller it came from.

#include <functional>
#include <memory>
#include <span>

#include "device/hid/HidLayer.h"
#include "device/link/IndicatorLink.h"

namespace kl::device {

class IndicatorPort {
 public:
  // device: taken for use by the controller (not null).
  IndicatorPort(std::unique_ptr<hid::HidDevice> device, IndicatorLinkObserver& observer);
  ~IndicatorPort();  // releases the device: no report of it is handled afterwards
  IndicatorPort(const IndicatorPort&) = delete;
  IndicatorPort& operator=(const IndicatorPort&) = delete;

  const hid::HidDeviceInfo& info() const { return device_->info(); }
  // Subscribes to its reports and asks for its configuration; false (nothing done) when it
  // could not be opened for reading and writing. gone runs once, from the event loop, when a
  // read fails (the indicator was unplugged).
  bool start(std::function<void()> gone);
  bool started() const { return started_; }
  // Sends one command frame once started; otherwise does nothing.
  void sendCommand(std::span<const std::uint8_t> frame);
  void requestConfiguration();

 private:
  std::unique_ptr<hid::HidDevice> device_;
  IndicatorLinkObserver& observer_;
  std::function<void()> gone_;
  bool started_ = false;
  bool goneTold_ = false;
};

}  // namespace kl::device
