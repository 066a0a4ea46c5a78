// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/virtual/DemoController.h"

#include <mutex>
#include <string>
#include <vector>

#include "device/hid/CompositeHidController.h"
#include "device/virtual/IndicatorSimulation.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid {

namespace {

// Settings that tell the virtual indicators apart; the first keeps the factory settings.
device::DeviceConfig DemoSettings(int number) {
  // The step repeats every 8 numbers, so 1 and 9 get the same settings. For example, number 3
  // gives step 2: P1 50, P2 84, 4 decimal places, brightness 7 and Modbus address 3.
  device::DeviceConfig c = device::VirtualIndicatorModel::FactorySettings();
  const int step = (number - 1) % 8;
  c.ModbusAddress = static_cast<std::int8_t>(number);
  c.P1 = static_cast<float>(60 - 5 * step);
  c.P2 = static_cast<float>(80 + 2 * step);
  c.DecimalPlaces = static_cast<std::int8_t>((2 + step) % 5);
  c.LedBrightness = static_cast<std::int8_t>((5 + step) % 10);
  return c;
}

}  // namespace

std::shared_ptr<VirtualHidDevice> DemoIndicator(int number, int count) {
  auto indicator = VirtualHidDevice::Indicator();
  // A single indicator keeps everything Indicator() gave it, including the serial "DEMO".
  if (count <= 1) return indicator;
  indicator->setSerialNumber("DEMO" + std::to_string(number));
  // The model is changed only while modelMutex is held.
  std::lock_guard lock(indicator->modelMutex());
  indicator->model().setConfig(DemoSettings(number));
  // The shift is an equal share of the 24 s period. With 4 indicators, number 3 is shifted by 2 *
  // 24 / 4 = 12 s.
  indicator->model().setSignalShift((number - 1) * device::kSignalPeriodSeconds / count);
  return indicator;
}

std::unique_ptr<HidController> CreateController(int demoCount) {
  auto system = CreateSystemHidController();
  if (demoCount <= 0) return system;
  auto* virtualDevices = new VirtualHidController;
  for (int number = 1; number <= demoCount; ++number) {
    virtualDevices->plug(DemoIndicator(number, demoCount));
  }
  // The system controller comes first, so the virtual devices are listed after the machine's.
  std::vector<HidController*> parts{system.release(), virtualDevices};
  return std::make_unique<CompositeHidController>(parts);
}

}  // namespace kl::hid
