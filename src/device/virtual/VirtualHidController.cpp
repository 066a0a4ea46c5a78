// SPDX-License-Identifier: GPL-3.0-or-later
// The controller over virtual devices and the device object of a virtual device.

#include <algorithm>
#include <utility>

#include "device/hid/ReadingDevice.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid {

namespace {

// A virtual device taken for use. Its input reports always start with a report ID.
class VirtualDeviceObject : public ReadingDevice {
 public:
  // Info, connection and access are fixed at checkout. A device that is gone or not openable at
  // this moment gives an object without access for its whole life, even after setOpenable(true).
  explicit VirtualDeviceObject(std::shared_ptr<VirtualHidDevice> device)
      : device_(std::move(device)),
        info_(device_->currentOptions().info),
        connection_(device_->connection()),
        access_(device_->isPresent() && device_->currentOptions().openable) {}
  ~VirtualDeviceObject() override { stopReading(); }

  const HidDeviceInfo& info() const override { return info_; }
  bool hasReadWriteAccess() const override { return access_; }
  // Read live, unlike info_, so setOutputReportLength also affects objects already checked out.
  std::optional<std::size_t> outputReportLength() override {
    return device_->currentOptions().outputReportLength;
  }
  bool write(std::span<const std::uint8_t> report) override {
    return access_ && device_->writeOn(connection_, report);
  }

 protected:
  ReportSource makeSource() override {
    // The source has its own copy of the shared pointer and of the connection it was opened on, so
    // its reads fail once a re-plug has started a newer connection.
    return [device = device_, connection = connection_](std::uint8_t* buffer, std::size_t capacity,
                                                        int timeoutMs) {
      return device->readOn(connection, buffer, capacity, timeoutMs);
    };
  }
  bool usesReportIds() const override { return true; }

 private:
  std::shared_ptr<VirtualHidDevice> device_;
  HidDeviceInfo info_;
  std::uint64_t connection_;
  bool access_;
};

}  // namespace

VirtualHidController::VirtualHidController(QObject* parent) : HidController(parent) {
  scheduleDeviceChange();  // the first change, from the event loop
}

VirtualHidController::~VirtualHidController() = default;

void VirtualHidController::plug(std::shared_ptr<VirtualHidDevice> device) {
  if (!device) return;
  // Present is set before the duplicate check. Plugging a listed device again still marks it
  // present, which starts a new connection if it was gone, but adds no second entry and schedules
  // no change.
  device->setPresent(true);
  if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return;
  devices_.push_back(std::move(device));
  scheduleDeviceChange();
}

void VirtualHidController::unplug(const std::shared_ptr<VirtualHidDevice>& device) {
  // An unknown or already unplugged device is ignored.
  const auto it = std::find(devices_.begin(), devices_.end(), device);
  if (it == devices_.end()) return;
  devices_.erase(it);
  device->setPresent(false);
  scheduleDeviceChange();
}

void VirtualHidController::enumerate(const std::function<bool(const HidDeviceInfo&, int)>& visit) {
  // The listing is copied so the indexes handed to visit stay valid for checkOutByIndex even if
  // plug or unplug changes devices_ in between. visit returning false stops the walk.
  lastListing_ = devices_;
  for (std::size_t i = 0; i < lastListing_.size(); ++i) {
    if (!visit(lastListing_[i]->currentOptions().info, static_cast<int>(i))) break;
  }
}

std::unique_ptr<HidDevice> VirtualHidController::checkOutByIndex(int index) {
  // Indexes refer to the last enumerate: with two devices listed, 2 or -1 gives nullptr. A device
  // unplugged since then is still checked out, but it is not present, so the object has no access.
  if (index < 0 || static_cast<std::size_t>(index) >= lastListing_.size()) return nullptr;
  return std::make_unique<VirtualDeviceObject>(lastListing_[static_cast<std::size_t>(index)]);
}

}  // namespace kl::hid
