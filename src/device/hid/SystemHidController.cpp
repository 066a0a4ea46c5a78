// SPDX-License-Identifier: GPL-3.0-or-later
// The HID controller over the real devices of this machine.

#include <memory>

#include "device/hid/DeviceChangeWatch.h"
#include "device/hid/HidLayer.h"
#include "device/hid/HidapiBackend.h"

namespace kl::hid {

namespace {

// One entry per plugging of a device present (a path alone would miss a quick re-plug).
std::vector<std::string> ListDeviceIdentities() {
  std::vector<std::string> identities;
  for (const auto& entry : EnumerateHidapi()) identities.push_back(PluggingIdentity(entry.path));
  return identities;
}

class SystemHidController : public HidController {
 public:
  explicit SystemHidController(QObject* parent)
      : HidController(parent), library_(HidapiLibrary::Acquire()) {
    watchDeviceChanges();
    scheduleDeviceChange();  // the first change, from the event loop
  }

  void enumerate(const std::function<bool(const HidDeviceInfo&, int)>& visit) override {
    listing_ = library_->ready() ? EnumerateHidapi() : std::vector<HidapiEntry>{};
    for (std::size_t i = 0; i < listing_.size(); ++i) {
      if (!visit(listing_[i].info, static_cast<int>(i))) break;
    }
  }

  std::unique_ptr<HidDevice> checkOutByIndex(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= listing_.size()) return nullptr;
    return std::make_unique<HidapiDevice>(library_, listing_[static_cast<std::size_t>(index)]);
  }

 private:
  void watchDeviceChanges() {
    if (!library_->ready()) return;
    if (auto watcher = CreateSystemChangeWatcher(this)) {
      connect(watcher.release(), &SystemChangeWatcher::changed, this,
              [this] { emit deviceChange(); });
      return;
    }
    // The system announces nothing (no udev daemon in a container or on a CI machine):
    // compare enumerations.
    auto* poller = new PollingChangeWatcher(ListDeviceIdentities, kPollIntervalMs, this);
    connect(poller, &PollingChangeWatcher::changed, this, [this] { emit deviceChange(); });
  }

  std::shared_ptr<HidapiLibrary> library_;
  std::vector<HidapiEntry> listing_;  // as of the last enumerate
};

}  // namespace

std::unique_ptr<HidController> CreateSystemHidController(QObject* parent) {
  return std::make_unique<SystemHidController>(parent);
}

}  // namespace kl::hid
