// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/ReadingDevice.h"

#include <utility>

namespace kl::hid {

ReadingDevice::ReadingDevice() : channel_(ReportChannel::Create()) {}

ReadingDevice::~ReadingDevice() {
  // Derived destructors call this first, while the source's resources still exist; the second call
  // here finds no reader to join and no handler to clear.
  stopReading();
}

void ReadingDevice::stopReading() {
  reader_.reset();  // joins: no report is pushed after this
  // setHandler also drops queued reports and starts a new generation, so nothing already queued
  // reaches the old handler.
  if (channel_->hasHandler()) channel_->setHandler({});
}

void ReadingDevice::setGoneEvent(std::function<void()> handler) {
  channel_->setGoneHandler(std::move(handler));
}

void ReadingDevice::setDeliveryDelay(std::chrono::milliseconds delay) {
  channel_->setDeliveryDelay(delay);
}

void ReadingDevice::deliverPending() {
  channel_->drainNow();
}

void ReadingDevice::setDataEvent(ReportHandler handler) {
  // The old reader is joined before the queue is cleared, so none of its reports can land in the
  // new subscription.
  reader_.reset();
  if (!hasReadWriteAccess()) handler = {};
  const bool subscribe = static_cast<bool>(handler);
  channel_->setHandler(std::move(handler));
  // The reader starts only after the new handler is in place, so its first report gets sequence 0.
  if (subscribe) reader_ = std::make_unique<ReportReader>(makeSource(), usesReportIds(), channel_);
}

}  // namespace kl::hid
