// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/virtual/DemoController.h"

#include <vector>

#include "device/hid/CompositeHidController.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid {

std::unique_ptr<HidController> CreateController(bool demo) {
  auto system = CreateSystemHidController();
  if (!demo) return system;
  auto* virtualDevices = new VirtualHidController;
  virtualDevices->plug(VirtualHidDevice::Indicator());
  std::vector<HidController*> parts{system.release(), virtualDevices};
  return std::make_unique<CompositeHidController>(parts);
}

}  // namespace kl::hid
