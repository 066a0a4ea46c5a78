// SPDX-License-Identifier: GPL-3.0-or-later
// The settings page (TabSheet_Configuration) on its own: the configuration the session holds
// fills it, in the session's number format, and its Save writes what it shows.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "PageFixture.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/protocol/Commands.h"

namespace kl::testing {
namespace {

using ConfigurationPageTest = PageTest;

TEST_F(ConfigurationPageTest, ShowsTheSessionsConfigurationAndSavesAGroup) {
  auto indicator = hid::VirtualHidDevice::Indicator(0);
  startSession({indicator});
  ui::ConfigurationPage page(*session_, context_, nullptr);
  EXPECT_EQ(page.objectName(), QStringLiteral("TabSheet_Configuration"));
  ASSERT_TRUE(connected());
  const device::DeviceConfig& config = *session_->configuration();
  EXPECT_EQ(page.Edit_P1->text(), session_->formatValue(config.P1));
  EXPECT_EQ(page.ComboBoxBaudrate->currentIndex(), config.BaudRateIndex);
  EXPECT_EQ(page.ComboBoxModbusAddress->currentText(), QString::number(config.ModbusAddress));

  // The RS485 group's Save sends the address shown; the indicator takes it.
  page.ComboBoxModbusAddress->setCurrentIndex(41);
  page.Btn_SaveRS485->click();
  ASSERT_TRUE(WaitUntil([&] { return session_->configuration()->ModbusAddress == 42; }));
}

}  // namespace
}  // namespace kl::testing
