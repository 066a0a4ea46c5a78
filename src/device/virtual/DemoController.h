// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller a program starts with: the machine's HID devices, and with --demo[=N] that
// many virtual indicators listed after them.

#include <memory>

#include "device/hid/HidLayer.h"

namespace kl::hid {

class VirtualHidDevice;

// Virtual indicator `number` (1..count) of `count`. One alone has the serial number "DEMO"
// and the factory settings; of several, each has its own serial number DEMO1, DEMO2 ...,
// its own settings (thresholds, decimal places, Modbus address, brightness; DEMO1 keeps the
// factory settings) and its signal an equal part of a sweep ahead of the one before.
std::shared_ptr<VirtualHidDevice> DemoIndicator(int number, int count);

// demoCount: the virtual indicators to add (0: only the machine's devices).
std::unique_ptr<HidController> CreateController(int demoCount);

}  // namespace kl::hid
