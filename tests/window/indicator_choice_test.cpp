// SPDX-License-Identifier: GPL-3.0-or-later
// Several indicators: the drop-down in the connection strip, switching, and the choice kept.

#include <QComboBox>
#include <QLabel>

#include "WindowFixture.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "device/virtual/DemoController.h"

namespace kl::testing {
namespace {

class IndicatorChoiceTest : public WindowTest {
 protected:
  std::string activeSerial() const {
    return form_->session().link().activeDevice()
               ? form_->session().link().activeDevice()->info().serialNumber
               : std::string();
  }
  bool following(const std::string& serial) const {
    return form_->session().isConnected() && activeSerial() == serial &&
           form_->GroupBox1->USBCOM_Status->text().contains("ver.");
  }
  bool listShown() const { return form_->GroupBox1->ComboBox_Indicator->isVisibleTo(form_.get()); }
  QStringList entries() const {
    QStringList texts;
    for (int i = 0; i < form_->GroupBox1->ComboBox_Indicator->count(); ++i)
      texts << form_->GroupBox1->ComboBox_Indicator->itemText(i);
    return texts;
  }
  void choose(int index) {
    form_->GroupBox1->ComboBox_Indicator->setCurrentIndex(index);
    emit form_->GroupBox1->ComboBox_Indicator->activated(index);
  }
  void restart(std::vector<std::shared_ptr<kl::hid::VirtualHidDevice>> devices) {
    form_.reset();
    controller_ = nullptr;
    plugged_ = std::move(devices);
    start();
  }
};

TEST_F(IndicatorChoiceTest, SeveralAreListedAndTheChoiceIsKeptAcrossARestart) {
  auto demo1 = kl::hid::DemoIndicator(1, 3);
  auto demo2 = kl::hid::DemoIndicator(2, 3);
  auto demo3 = kl::hid::DemoIndicator(3, 3);
  plugged_ = {demo1, demo2, demo3};
  start();
  // Nothing kept yet: the last one listed, as with no choice at all.
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO3") && listShown(); }));
  EXPECT_FALSE(form_->GroupBox1->Label_USBCOM->isVisibleTo(form_.get()));
  EXPECT_EQ(form_->GroupBox1->ComboBox_Indicator->currentIndex(), 2);
  const QString separator = QString::fromStdString(form_->session().decimalSeparator());
  EXPECT_EQ(entries(), QStringList({"DEMO1", "DEMO2", "DEMO3 ver.1" + separator + "01"}));
  const QString thresholdOf3 = form_->TabSheet_Configuration->Edit_P1->text();

  // Another indicator: a device change, the configuration page shows the new one's.
  choose(0);
  ASSERT_TRUE(WaitUntil([&] {
    return following("DEMO1") && form_->TabSheet_Configuration->Edit_P1->text() != thresholdOf3;
  }));
  EXPECT_EQ(form_->GroupBox1->ComboBox_Indicator->currentIndex(), 0);
  EXPECT_EQ(form_->GroupBox1->ComboBox_Indicator->itemText(0), "DEMO1 ver.1" + separator + "01");
  EXPECT_TRUE(readFile("config.ini").contains("IndicatorSerial=DEMO1"));

  // Unplugged, the last one is followed meanwhile; back in, the kept one again.
  controller_->unplug(demo1);
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO3") && entries().size() == 2; }));
  controller_->plug(demo1);
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO1") && entries().size() == 3; }));

  // A restart with the indicators listed in another order takes the kept one.
  restart({demo3, demo1, demo2});
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO1") && listShown(); }));
  EXPECT_EQ(form_->GroupBox1->ComboBox_Indicator->currentIndex(), 1);

  // Down to one: the strip as ever, the choice still kept for when the others return.
  controller_->unplug(demo2);
  controller_->unplug(demo3);
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO1") && !listShown(); }));
  EXPECT_TRUE(form_->GroupBox1->Label_USBCOM->isVisibleTo(form_.get()));
  EXPECT_TRUE(readFile("config.ini").contains("IndicatorSerial=DEMO1"));
}

TEST_F(IndicatorChoiceTest, OneIndicatorShowsNoListEvenWithAnotherOneKept) {
  writeFile("config.ini", "[Options]\nIndicatorSerial=DEMO2\n");
  plugged_ = {kl::hid::DemoIndicator(1, 3)};
  start();
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO1"); }));
  EXPECT_FALSE(listShown());
  EXPECT_TRUE(form_->GroupBox1->Label_USBCOM->isVisibleTo(form_.get()));
  // At its own place; its width follows the text in the system's font.
  EXPECT_EQ(form_->GroupBox1->Label_USBCOM->pos(), QPoint(8, 17));
}

TEST_F(IndicatorChoiceTest, AnIndicatorWithoutSerialNumberCanBeChosenButIsNotKept) {
  auto unnamed = kl::hid::DemoIndicator(1, 2);
  unnamed->setSerialNumber("");
  plugged_ = {unnamed, kl::hid::DemoIndicator(2, 2)};
  start();
  ASSERT_TRUE(WaitUntil([&] { return following("DEMO2") && listShown(); }));
  EXPECT_EQ(form_->GroupBox1->ComboBox_Indicator->itemText(0), "(brak numeru seryjnego)");
  choose(0);
  ASSERT_TRUE(WaitUntil([&] { return following(""); }));
  EXPECT_TRUE(readFile("config.ini").contains("IndicatorSerial=\r\n") ||
              readFile("config.ini").contains("IndicatorSerial=\n"));
}

}  // namespace
}  // namespace kl::testing
