// SPDX-License-Identifier: GPL-3.0-or-later
// The composite controller: several controllers' devices listed as one.

#include "device/hid/CompositeHidController.h"

#include <utility>

namespace kl::hid {

CompositeHidController::CompositeHidController(std::vector<HidController*> parts, QObject* parent)
    : HidController(parent), parts_(std::move(parts)) {
  // Null entries are dropped first, so every later loop may call each part unchecked.
  std::erase(parts_, nullptr);
  for (HidController* part : parts_) {
    // Each part becomes a child, so Qt deletes it with the composite.
    part->setParent(this);
    connect(part, &HidController::deviceChange, this,
            &CompositeHidController::scheduleDeviceChange);
  }
  // Queued after the parts' own first changes, which it therefore takes in.
  scheduleDeviceChange();
}

void CompositeHidController::enumerate(
    const std::function<bool(const HidDeviceInfo&, int)>& visit) {
  // Rebuilt on each call: an index from an older listing may name a different device now.
  lastListing_.clear();
  bool goOn = true;
  for (HidController* part : parts_) {
    // Once visit returns false, the remaining parts are not enumerated.
    if (!goOn) break;
    part->enumerate([&](const HidDeviceInfo& info, int partIndex) {
      lastListing_.emplace_back(part, partIndex);
      // The global index is the device's position in lastListing_. If the first part lists 2
      // devices, the second part's first device gets index 2.
      goOn = visit(info, static_cast<int>(lastListing_.size() - 1));
      return goOn;
    });
  }
}

std::unique_ptr<HidDevice> CompositeHidController::checkOutByIndex(int index) {
  // An index outside the last listing gives nullptr.
  if (index < 0 || static_cast<std::size_t>(index) >= lastListing_.size()) return nullptr;
  const auto& [part, partIndex] = lastListing_[static_cast<std::size_t>(index)];
  return part->checkOutByIndex(partIndex);
}

}  // namespace kl::hid
