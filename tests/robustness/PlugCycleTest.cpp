// SPDX-License-Identifier: GPL-3.0-or-later
// A thousand plug/unplug cycles while the indicator streams 1,000 reports a second: in the
// HID layer, no device object delivers a report once it has been released; in the window,
// every cycle ends in the right connection state and nothing is handled while disconnected.
// KL_PLUG_CYCLES changes the number of cycles (1,000 in the normal run).

#include <QTest>

#include <iostream>

#include "RobustnessSupport.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "device/protocol/Commands.h"
#include "device/ui/DeviceStrip.h"
#include "device/virtual/VirtualHid.h"
#include "window/WindowFixture.h"

namespace kl::robustness {
namespace {

using kl::hid::HidDevice;
using kl::hid::VirtualHidDevice;
using kl::testing::WaitUntil;

constexpr double kBurstRate = 1000;  // reports per second while connected

int PlugCycles() {
  return ScaledCount("KL_PLUG_CYCLES", 1000);
}

// What the window does at every device change, with a delivery count kept per device
// object: release everything, take every device again, subscribe the indicator.
class CountingUser {
 public:
  struct Deliveries {
    int count = 0;
    bool released = false;
    int afterRelease = 0;  // must stay 0
  };

  explicit CountingUser(kl::hid::HidController& controller) : controller_(controller) {
    QObject::connect(&controller, &kl::hid::HidController::deviceChange,
                     [this] { onDeviceChange(); });
  }
  ~CountingUser() { releaseAll(); }

  void releaseAll() {
    for (auto& [object, deliveries] : held_) {
      object.reset();  // returns once the reader has stopped
      deliveries->released = true;
    }
    held_.clear();
  }

  bool subscribed() const { return current_ != nullptr; }
  int currentCount() const { return current_ ? current_->count : 0; }
  int objectsTaken() const { return objectsTaken_; }
  int reportsAfterRelease() const {
    int n = 0;
    for (const auto& d : history_) n += d->afterRelease;
    return n;
  }
  int totalDelivered() const {
    int n = 0;
    for (const auto& d : history_) n += d->count;
    return n;
  }

 private:
  void onDeviceChange() {
    releaseAll();
    current_ = nullptr;
    std::vector<int> indices;
    controller_.enumerate([&](const kl::hid::HidDeviceInfo&, int index) {
      indices.push_back(index);
      return true;
    });
    for (const int index : indices) {
      auto object = controller_.checkOutByIndex(index);
      if (!object) continue;
      ++objectsTaken_;
      auto deliveries = std::make_shared<Deliveries>();
      history_.push_back(deliveries);
      if (object->info().productName == kl::device::kIndicatorProductName) {
        object->setDataEvent([deliveries](std::uint8_t, std::span<const std::uint8_t>) {
          ++deliveries->count;
          if (deliveries->released) ++deliveries->afterRelease;
        });
        current_ = deliveries.get();
      }
      held_.emplace_back(std::move(object), std::move(deliveries));
    }
  }

  kl::hid::HidController& controller_;
  std::vector<std::pair<std::unique_ptr<HidDevice>, std::shared_ptr<Deliveries>>> held_;
  std::vector<std::shared_ptr<Deliveries>> history_;
  Deliveries* current_ = nullptr;
  int objectsTaken_ = 0;
};

TEST(PlugCycles, NoDeviceObjectDeliversAfterItsRelease) {
  kl::hid::VirtualHidController controller;
  auto keyboard = VirtualHidDevice::Plain("Keyboard", 0x046D, 0xC31C);
  controller.plug(keyboard);
  CountingUser user(controller);
  auto indicator = VirtualHidDevice::Indicator(kBurstRate);
  const int cycles = PlugCycles();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    controller.plug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return user.subscribed() && user.currentCount() >= 2; }))
        << "cycle " << cycle;
    controller.unplug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return !user.subscribed(); })) << "cycle " << cycle;
  }
  // Reports waiting in the queue when the last objects are released are dropped.
  controller.plug(indicator);
  ASSERT_TRUE(WaitUntil([&] { return user.currentCount() >= 2; }));
  user.releaseAll();
  kl::testing::Pump(50);
  EXPECT_EQ(user.reportsAfterRelease(), 0);
  EXPECT_GE(user.totalDelivered(), 2 * cycles);
  EXPECT_GE(user.objectsTaken(), 2 * cycles);
  std::cout << "[ figures  ] " << cycles << " plug/unplug cycles, " << user.totalDelivered()
            << " reports delivered, 0 after release\n";
}

class WindowPlugCycles : public kl::testing::WindowTest {};

TEST_F(WindowPlugCycles, EveryCycleEndsInTheRightState) {
  plug(VirtualHidDevice::Plain("Keyboard", 0x046D, 0xC31C));
  start();
  form_->DisplayTimer->stop();  // its close pulse would only add file reopenings
  form_->GroupBox8->Edit_FileName->setText(path("log.csv"));
  QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion,
                    Qt::LeftButton);  // "100 / s.": every report
  auto indicator = VirtualHidDevice::Indicator(kBurstRate);
  const int cycles = PlugCycles();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(cycle);
    const auto before = form_->GroupBox8->Recording.scheduler().recordCounter();
    plug(indicator);
    ASSERT_TRUE(WaitUntil([&] {
      return form_->session().link().deviceReady() == 0xFF &&
             form_->GroupBox8->Recording.scheduler().recordCounter() > before;
    }));
    EXPECT_TRUE(form_->session().linkActive());
    EXPECT_EQ(form_->session().link().activeDevice(),
              form_->session().link().deviceObjects().back().get());
    controller_->unplug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return form_->session().link().deviceReady() == 0; }));
    const auto atRelease = form_->GroupBox8->Recording.scheduler().recordCounter();
    QCoreApplication::processEvents();  // anything still queued for the released device
    ASSERT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), atRelease);
    ASSERT_FALSE(form_->session().linkActive());
    ASSERT_EQ(form_->session().link().activeDevice(), nullptr);
    ASSERT_EQ(form_->ListBox1->count(), 1);  // the keyboard
    ASSERT_EQ(form_->GroupBox1->USBCOM_Status->text(), "Brak polaczenia");
  }
  EXPECT_TRUE(messages_.empty());
  QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
  const auto records = ParseLogFile(path("log.csv").toStdString());
  ASSERT_EQ(std::int64_t(records.size()), form_->GroupBox8->Recording.scheduler().recordCounter());
  EXPECT_EQ(Runs(records).size(), 1u);  // 1..N, none lost, none twice
  std::cout << "[ figures  ] " << cycles << " window plug/unplug cycles, " << records.size()
            << " records logged\n";
}

}  // namespace
}  // namespace kl::robustness
