// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Several HID controllers' devices as one list, e.g. the machine's devices and a virtual one.

#include <utility>
#include <vector>

#include "device/hid/HidLayer.h"

namespace kl::hid {

// The devices of several controllers as one list (the real ones first, then virtual ones).
class CompositeHidController : public HidController {
  Q_OBJECT
 public:
  explicit CompositeHidController(std::vector<HidController*> parts, QObject* parent = nullptr);

  void enumerate(const std::function<bool(const HidDeviceInfo&, int)>& visit) override;
  std::unique_ptr<HidDevice> checkOutByIndex(int index) override;

 private:
  std::vector<HidController*> parts_;                        // children of this object
  std::vector<std::pair<HidController*, int>> lastListing_;  // global index -> (part, index)
};

}  // namespace kl::hid
