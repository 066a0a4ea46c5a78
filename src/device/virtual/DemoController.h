// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller a program starts with: the machine's HID devices, and with --demo a virtual
// indicator listed after them.

#include <memory>

#include "device/hid/HidLayer.h"

namespace kl::hid {

std::unique_ptr<HidController> CreateController(bool demo);

}  // namespace kl::hid
