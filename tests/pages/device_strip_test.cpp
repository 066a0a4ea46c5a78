// SPDX-License-Identifier: GPL-3.0-or-later
// The connection strip (GroupBox1) on its own: the connection's text with the firmware, and
// the drop-down of several indicators, whose choice the session follows.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "PageFixture.h"
#include "device/ui/DeviceStrip.h"
#include "device/virtual/DemoController.h"
#include "shell/core/LanguageTexts.h"

namespace kl::testing {
namespace {

using DeviceStripTest = PageTest;

// The serial number of the device the session's link is using now, or an empty string while no
// device is active, so comparing it with a serial simply fails instead of reading through a null
// pointer.
std::string ActiveSerial(const session::Session& session) {
  const hid::HidDevice* device = session.link().activeDevice();
  return device ? device->info().serialNumber : std::string();
}

// With one indicator plugged in, the status must begin with the translated connected text followed
// by " ver.", and once it is unplugged it must equal the translated no-connection text exactly.
TEST_F(DeviceStripTest, ShowsTheConnectionWithTheFirmwareAndItsEnd) {
  auto indicator = hid::VirtualHidDevice::Indicator(0);
  startSession({indicator});
  device::DeviceStrip strip(*session_, context_, nullptr);
  EXPECT_EQ(strip.objectName(), QStringLiteral("GroupBox1"));
  ASSERT_TRUE(connected());
  const QString connectedText = context_.translate(shell::kUsbStatusConnect);
  EXPECT_TRUE(strip.USBCOM_Status->text().startsWith(connectedText + QStringLiteral(" ver.")))
      << strip.USBCOM_Status->text().toStdString();
  // isVisibleTo asks whether the list would be visible if the strip were shown, which works even
  // though the strip is never shown here.
  EXPECT_FALSE(strip.ComboBox_Indicator->isVisibleTo(&strip));  // one indicator: no list

  // Unplugging the only indicator makes the session drop its connection; the wait lets the event
  // loop handle that before the text is read.
  controller_->unplug(indicator);
  ASSERT_TRUE(WaitUntil([&] { return !session_->isConnected(); }));
  EXPECT_EQ(strip.USBCOM_Status->text(), context_.translate(shell::kUsbStatusNoConnect));
}

// With two demo indicators, the list replaces the label and names them by serial. Choosing one
// both emits indicatorChosen with its serial and moves the session to that device.
TEST_F(DeviceStripTest, SeveralAreListedAndTheOneChosenIsFollowed) {
  startSession({hid::DemoIndicator(1, 2), hid::DemoIndicator(2, 2)});
  device::DeviceStrip strip(*session_, context_, nullptr);
  std::vector<std::string> chosen;
  QObject::connect(&strip, &device::DeviceStrip::indicatorChosen,
                   [&](const std::string& serial) { chosen.push_back(serial); });
  // Nothing remembered: the last one listed.
  ASSERT_TRUE(connected());
  // With nothing remembered, the session takes DEMO2, the last one listed, while DEMO1 is still
  // entry 0 of the list.
  EXPECT_EQ(ActiveSerial(*session_), "DEMO2");
  ASSERT_TRUE(strip.ComboBox_Indicator->isVisibleTo(&strip));
  EXPECT_FALSE(strip.Label_USBCOM->isVisibleTo(&strip));
  ASSERT_EQ(strip.ComboBox_Indicator->count(), 2);
  EXPECT_EQ(strip.ComboBox_Indicator->itemText(0), QStringLiteral("DEMO1"));

  // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so the
  // test emits it by hand to stand for a click on the first entry.
  strip.ComboBox_Indicator->setCurrentIndex(0);
  emit strip.ComboBox_Indicator->activated(0);
  // This is checked right after the emit, with no event loop in between, so the strip must pass
  // the choice on directly.
  EXPECT_EQ(chosen, std::vector<std::string>{"DEMO1"});
  // The switch itself takes time: the session reconnects to DEMO1, and connected() also waits for
  // its configuration.
  ASSERT_TRUE(WaitUntil([&] { return ActiveSerial(*session_) == "DEMO1" && connected(); }));
  EXPECT_EQ(strip.ComboBox_Indicator->currentIndex(), 0);
}

// A serial set before the first scan, which runs later from the event loop, beats the last-listed
// default, and the list selects that serial's entry.
TEST_F(DeviceStripTest, ARememberedIndicatorIsTakenWhenListed) {
  startSession({hid::DemoIndicator(1, 2), hid::DemoIndicator(2, 2)});
  device::DeviceStrip strip(*session_, context_, nullptr);
  strip.setRememberedIndicator("DEMO1");
  ASSERT_TRUE(connected());
  EXPECT_EQ(ActiveSerial(*session_), "DEMO1");
  EXPECT_EQ(strip.ComboBox_Indicator->currentIndex(), 0);
}

}  // namespace
}  // namespace kl::testing
