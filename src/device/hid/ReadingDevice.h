// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part every device object shares: subscription of input reports through a reader thread
// and queued delivery on the owner thread. A backend supplies the report source.

#include <memory>

#include "device/hid/HidLayer.h"
#include "device/hid/ReportChannel.h"
#include "device/hid/ReportReader.h"

namespace kl::hid {

class ReadingDevice : public HidDevice {
 public:
  ~ReadingDevice() override;

  // Stops the current reader (joining it), then subscribes handler when the device has
  // read-write access. A device without access cannot be subscribed: nothing is delivered.
  void setDataEvent(ReportHandler handler) final;
  void setGoneEvent(std::function<void()> handler) final;
  void setDeliveryDelay(std::chrono::milliseconds delay) final;
  void deliverPending() final;

 protected:
  ReadingDevice();
  // Every derived destructor calls this before it releases what its source reads from.
  void stopReading();
  // The blocking read of this device; called on the reader thread only.
  virtual ReportSource makeSource() = 0;
  // True when what the source returns starts with a report ID byte.
  virtual bool usesReportIds() const = 0;

 private:
  std::shared_ptr<ReportChannel> channel_;
  std::unique_ptr<ReportReader> reader_;
};

}  // namespace kl::hid
