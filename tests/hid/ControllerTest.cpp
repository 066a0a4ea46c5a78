// SPDX-License-Identifier: GPL-3.0-or-later
// Controllers: the first change, coalesced changes on plugging, the composite's index
// mapping, the system controller on a machine without HID devices, and a plug/unplug loop
// handled the way the window does it.

#include <gtest/gtest.h>

#include <memory>

#include "HidTestSupport.h"
#include "device/hid/CompositeHidController.h"
#include "device/hid/DeviceChangeWatch.h"
#include "device/protocol/Commands.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid::test {
namespace {

// Counts the deviceChange signals of one controller; the connection holds this, so the counter
// must stay in place while the controller can still emit.
struct ChangeCounter {
  explicit ChangeCounter(HidController& controller) {
    QObject::connect(&controller, &HidController::deviceChange, [this] { ++count; });
  }
  int count = 0;
};

// Collects product names in enumeration order and checks that indices arrive as 0, 1, 2 and on;
// returning true asks for the next device, while false stops, as the composite test shows.
std::vector<std::string> Names(HidController& controller) {
  std::vector<std::string> names;
  controller.enumerate([&](const HidDeviceInfo& info, int index) {
    EXPECT_EQ(index, static_cast<int>(names.size()));
    names.push_back(info.productName);
    return true;
  });
  return names;
}

TEST(VirtualController, FirstChangeComesFromTheEventLoopAndPlugsCoalesce) {
  VirtualHidController controller;
  ChangeCounter changes(controller);
  EXPECT_EQ(changes.count, 0);  // not raised from the constructor
  // The first change is only queued, and it arrives once the event loop runs.
  RunFor(20);
  EXPECT_EQ(changes.count, 1);

  auto a = VirtualHidDevice::Plain("A", 1, 1);
  auto b = VirtualHidDevice::Plain("B", 1, 2);
  // Three plugs and unplugs made before the loop runs fold into a single change, and the list then
  // shows only B.
  controller.plug(a);
  controller.plug(b);
  controller.unplug(a);
  EXPECT_EQ(changes.count, 1);
  RunFor(20);
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(Names(controller), std::vector<std::string>{"B"});
  EXPECT_FALSE(a->isPresent());

  controller.unplug(a);  // not plugged: no change
  RunFor(20);
  EXPECT_EQ(changes.count, 2);
}

TEST(VirtualController, CheckOutUsesTheListOfTheLastEnumeration) {
  VirtualHidController controller;
  auto a = VirtualHidDevice::Plain("A", 1, 1);
  auto b = VirtualHidDevice::Plain("B", 1, 2);
  controller.plug(a);
  // Check-out goes by the list of the last enumerate: nothing is available before it, and B,
  // plugged after it, has no index 1 until the next enumeration.
  EXPECT_EQ(controller.checkOutByIndex(0), nullptr);  // nothing enumerated yet
  EXPECT_EQ(Names(controller), std::vector<std::string>{"A"});
  controller.plug(b);
  EXPECT_EQ(controller.checkOutByIndex(1), nullptr);
  auto object = controller.checkOutByIndex(0);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->info().productName, "A");
  EXPECT_EQ(controller.checkOutByIndex(-1), nullptr);
}

TEST(CompositeController, MapsIndicesAcrossPartsAndFoldsFirstChanges) {
  auto* first = new VirtualHidController;
  auto* second = new VirtualHidController;
  first->plug(VirtualHidDevice::Plain("A", 1, 1));
  first->plug(VirtualHidDevice::Plain("B", 1, 2));
  second->plug(VirtualHidDevice::Plain("C", 2, 1));
  // Indices run through the parts in the order given: A and B of the first, then C of the second;
  // the initial changes of both parts fold into one.
  CompositeHidController composite({first, second});
  ChangeCounter changes(composite);
  RunFor(20);
  EXPECT_EQ(changes.count, 1);

  EXPECT_EQ(Names(composite), (std::vector<std::string>{"A", "B", "C"}));
  for (int i = 0; i < 3; ++i) {
    auto object = composite.checkOutByIndex(i);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->info().productName, std::string(1, static_cast<char>('A' + i)));
  }
  EXPECT_EQ(composite.checkOutByIndex(3), nullptr);

  int visited = 0;
  composite.enumerate([&](const HidDeviceInfo&, int) { return ++visited < 2; });
  EXPECT_EQ(visited, 2);  // stopped early, also across parts

  // Plugging into both parts folds into one change, and E, added to the first part, lands before C
  // rather than at the end.
  second->plug(VirtualHidDevice::Plain("D", 2, 2));
  first->plug(VirtualHidDevice::Plain("E", 1, 3));
  RunFor(20);
  EXPECT_EQ(changes.count, 2);
  EXPECT_EQ(Names(composite), (std::vector<std::string>{"A", "B", "E", "C", "D"}));
}

TEST(SystemController, WorksWithoutDevicesAndRaisesTheFirstChange) {
  auto controller = CreateSystemHidController();
  ASSERT_TRUE(controller);
  ChangeCounter changes(*controller);
  EXPECT_EQ(changes.count, 0);
  RunFor(50);
  EXPECT_EQ(changes.count, 1);
  // This machine may have HID devices after all; each listed index can be taken for use.
  const auto names = Names(*controller);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(controller->checkOutByIndex(static_cast<int>(i)));
  }
  // One past the last listed index gives nothing.
  EXPECT_EQ(controller->checkOutByIndex(static_cast<int>(names.size())), nullptr);
}

TEST(PollingWatcher, RaisesAChangeOnlyWhenTheSetOfPathsDiffers) {
  std::vector<std::string> paths{"/dev/hidraw1", "/dev/hidraw0"};
  int polls = 0;
  PollingChangeWatcher watcher(
      [&] {
        ++polls;
        return paths;
      },
      5);
  int changes = 0;
  QObject::connect(&watcher, &PollingChangeWatcher::changed, [&] { ++changes; });
  // Lets the watcher look at the current set a few more times.
  auto pollAgain = [&] {
    const int seen = polls;
    // Waiting for three further polls gives a change, if one were due, time to be raised.
    return RunUntil([&] { return polls >= seen + 3; });
  };
  // The same paths in another order form an equal set, so no change may follow.
  paths = {"/dev/hidraw0", "/dev/hidraw1"};  // same devices, other order
  ASSERT_TRUE(pollAgain());
  EXPECT_EQ(changes, 0);
  paths.push_back("/dev/hidraw2");
  ASSERT_TRUE(RunUntil([&] { return changes == 1; }));
  ASSERT_TRUE(pollAgain());
  EXPECT_EQ(changes, 1);
  // Removing a path counts as a change just as adding one does.
  paths.erase(paths.begin());
  ASSERT_TRUE(RunUntil([&] { return changes == 2; }));
  ASSERT_TRUE(pollAgain());
  EXPECT_EQ(changes, 2);
}

TEST(VirtualController, RescansComeAtOnceButSpacedOut) {
  VirtualHidController controller;
  ChangeCounter changes(controller);
  ASSERT_TRUE(RunUntil([&] { return changes.count == 1; }));
  QElapsedTimer sinceFirst;
  controller.rescan();
  ASSERT_TRUE(RunUntil([&] { return changes.count == 2; }));
  // Timed from the arrival of the second change: the next rescan must wait about kRescanSpacingMs,
  // with 20 ms allowed for timer jitter.
  sinceFirst.start();
  controller.rescan();  // a device failing every read asks again at once
  ASSERT_TRUE(RunUntil([&] { return changes.count == 3; }));
  EXPECT_GE(sinceFirst.elapsed(), kRescanSpacingMs - 20);
}

// What the window does at every device change: release all, enumerate, take every device,
// subscribe the indicator and ask it for its configuration.
class WindowLikeUser {
 public:
  explicit WindowLikeUser(HidController& controller) : controller_(controller) {
    QObject::connect(&controller, &HidController::deviceChange, [this] { onDeviceChange(); });
  }
  void releaseAll() { devices_.clear(); }
  int changes = 0;
  int reports = 0;
  bool connected = false;

 private:
  // Releases every held device before enumerating, collects the indices first and checks them out
  // afterwards, outside the enumerate callback; every device is kept, but only the indicator with
  // read-write access gets a handler and a configuration request.
  void onDeviceChange() {
    ++changes;
    devices_.clear();
    connected = false;
    std::vector<int> indices;
    controller_.enumerate([&](const HidDeviceInfo&, int index) {
      indices.push_back(index);
      return true;
    });
    for (const int index : indices) {
      auto device = controller_.checkOutByIndex(index);
      if (!device) continue;
      if (device->info().productName == device::kIndicatorProductName &&
          device->hasReadWriteAccess()) {
        HidDevice* raw = device.get();
        // raw stays valid while devices_ holds the device; every 50th non-empty report asks for
        // the configuration again.
        raw->setDataEvent([this, raw](std::uint8_t, std::span<const std::uint8_t> data) {
          ++reports;
          if (reports % 50 == 0 && !data.empty()) {
            raw->write(std::vector<std::uint8_t>{device::kOutputReportId, device::CMD_CONFIG});
          }
        });
        // Report ID byte first, then the configuration request code.
        raw->write(std::vector<std::uint8_t>{device::kOutputReportId, device::CMD_CONFIG});
        connected = true;
      }
      devices_.push_back(std::move(device));
    }
  }
  HidController& controller_;
  std::vector<std::unique_ptr<HidDevice>> devices_;
};

TEST(PlugLoop, TwoHundredCyclesWhileReportsStream) {
  VirtualHidController controller;
  auto indicator = VirtualHidDevice::Indicator(2000);
  auto keyboard = VirtualHidDevice::Plain("Keyboard", 0x046D, 0xC31C);
  controller.plug(keyboard);
  WindowLikeUser user(controller);
  RunFor(10);
  // Each cycle waits until the indicator is taken and sends at least three new reports, then until
  // the unplug is seen.
  for (int cycle = 0; cycle < 200; ++cycle) {
    controller.plug(indicator);
    const int before = user.reports;
    ASSERT_TRUE(RunUntil([&] { return user.connected && user.reports > before + 2; }))
        << "cycle " << cycle;
    controller.unplug(indicator);
    ASSERT_TRUE(RunUntil([&] { return !user.connected; })) << "cycle " << cycle;
  }
  controller.plug(indicator);
  ASSERT_TRUE(RunUntil([&] { return user.connected; }));
  // After every device is released no further report may arrive, so destroying the device objects
  // stops their handlers.
  user.releaseAll();
  const int atRelease = user.reports;
  RunFor(50);
  EXPECT_EQ(user.reports, atRelease);
  // Each of the 200 cycles brings a plug change and an unplug change, and the final plug one more:
  // at least 401.
  EXPECT_GE(user.changes, 401);
}

}  // namespace
}  // namespace kl::hid::test
