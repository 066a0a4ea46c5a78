// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/IndicatorPort.h"

#include <utility>

#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"

namespace kl::device {

IndicatorPort::IndicatorPort(std::unique_ptr<hid::HidDevice> device,
                             IndicatorLinkObserver& observer)
    : device_(std::move(device)), observer_(observer) {}

IndicatorPort::~IndicatorPort() {
  // Destroying the device object stops its reader first.
  device_.reset();
}

bool IndicatorPort::start(std::function<void()> gone) {
  // A second start, or a device without read-write access, returns false before gone is stored or
  // any event is set.
  if (started_ || !device_->hasReadWriteAccess()) return false;
  gone_ = std::move(gone);
  device_->setGoneEvent([this] {
    // goneTold_ lets gone run at most once, however many reads fail.
    if (goneTold_) return;
    goneTold_ = true;
    if (gone_) gone_();
  });
  device_->setDataEvent([this](std::uint8_t, std::span<const std::uint8_t> data) {
    if (SortReport(data, observer_, hid::CurrentReportInfo().receivedAt)) requestConfiguration();
  });
  started_ = true;
  // Sent after started_ is set, because sendCommand drops every frame before that.
  requestConfiguration();
  return true;
}

void IndicatorPort::sendCommand(std::span<const std::uint8_t> frame) {
  if (started_) WriteCommand(*device_, frame);
}

void IndicatorPort::requestConfiguration() {
  // Each request builds its own zeroed frame; only byte 0 is filled and the length is 1.
  CommandFrame frame{};
  const std::size_t length = EncodeConfigRequest(frame);
  sendCommand(std::span<const std::uint8_t>(frame.data(), length));
}

}  // namespace kl::device
