// SPDX-License-Identifier: GPL-3.0-or-later
// The settings tab against the virtual indicator: showing its configuration, saving the four
// groups, the input-mode boxes and the two resets.

#include <QTest>

#include "WindowFixture.h"
#include "configuration/core/ValueFormat.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/protocol/Reports.h"
#include "liveview/ui/MeasurePage.h"

namespace kl::testing {
namespace {

using kl::device::DeviceConfig;
using Bytes = std::vector<std::uint8_t>;

class ConfigurationPageTest : public WindowTest {
 protected:
  void SetUp() override {
    indicator_ = plugIndicator();
    start();
    // deviceReady() reads 0xFF once the indicator is connected, the same check DeviceLinkTest
    // names connected(); commands are only written after that.
    ASSERT_TRUE(WaitUntil([&] { return form_->session().link().deviceReady() == 0xFF; }));
    // Settling waits for the configuration request written at connection and for the indicator's
    // answer to be handled. Clearing the log afterwards means every later look at writtenReports
    // sees only what the test itself caused.
    ASSERT_TRUE(settle(indicator_));
    indicator_->clearWrittenReports();
  }
  // A copy of the configuration the virtual indicator's model holds, taken under the model's
  // mutex, which these tests always lock before touching the model.
  DeviceConfig held() {
    std::lock_guard lock(indicator_->modelMutex());
    return indicator_->model().config();
  }
  // Feeds an encoded configuration report straight into the link's dispatch, as if the indicator
  // had sent it. The checks that follow it run at once, with no waiting.
  void show(const DeviceConfig& config) {
    form_->session().link().dispatch(kl::device::EncodeConfigReport(config));
  }
  // The frame bytes of the only output report written since the last check.
  Bytes sentFrame(std::size_t length) {
    // Reading and clearing together means each call sees only the reports written since the
    // previous call or clear.
    const auto reports = indicator_->writtenReports();
    indicator_->clearWrittenReports();
    // An empty result makes the caller's equality or size check fail, rather than read a report
    // that was never written.
    if (reports.empty()) return {};
    // Byte 0 is the report ID, so the frame starts at byte 1; only the first length bytes are
    // kept, and any padding after them goes unchecked.
    return Bytes(reports[0].begin() + 1, reports[0].begin() + 1 + std::ptrdiff_t(length));
  }
  // Clicks a button with nothing written to the indicator before.
  void click(QPushButton* button) {
    // Settling first ensures no answer from an earlier step is still being handled, so any report
    // written after the click comes from the click alone.
    ASSERT_TRUE(settle(indicator_));
    indicator_->clearWrittenReports();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A rejected field is marked by setting its Base colour to kErrorColour, so comparing this
  // colour tells whether a field was marked.
  QColor colour(QLineEdit* field) const { return field->palette().color(QPalette::Base); }
  // The separator follows the session and so the locale; WithACommaSeparatorAPointIsRefused runs
  // only when it is a comma.
  QString sep() const { return QString::fromStdString(form_->session().decimalSeparator()); }
  // Turns an expectation written with a point into the session's form, for example "12.50" into
  // "12,50" under a comma, so the checks hold under either locale.
  QString dec(QString text) const { return text.replace('.', sep()); }

  std::shared_ptr<kl::hid::VirtualHidDevice> indicator_;
};

// The same colour as kRed in the link tests.
const QColor kErrorColour(253, 124, 102);

TEST_F(ConfigurationPageTest, ConfigurationReportFillsThePage) {
  DeviceConfig c;
  c.LedBrightness = 9;
  c.Beep = true;
  c.ModbusAddress = 99;
  c.BaudRateIndex = 4;
  c.DecimalPlaces = 2;
  c.Filter = 99;
  c.PkMode = 1;
  c.InputMode = true;
  // DecimalPlaces 2 governs every value field below. P1 12.5 shows as "12.50", and P2 0.125 is
  // rounded to "0.13".
  c.UHi = 20, c.ULo = 4, c.PHi = 100, c.PLo = -5, c.P1 = 12.5f, c.P2 = 0.125f, c.P3H = 1;
  show(c);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxDisplay->currentText(), "9");
  EXPECT_TRUE(form_->TabSheet_Configuration->CheckBox_Beep->isChecked());
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxModbusAddress->currentText(), "99");
  // BaudRateIndex is an index into the list, and entry 4 reads "115200".
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxBaudrate->currentText(), "115200");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBox_Decp->currentIndex(), 2);
  EXPECT_EQ(form_->session().decimalPlaces(), 2);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxFilter->currentText(), "99");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxPKMode->currentIndex(), 1);
  // InputMode true ticks only the 0-20 mA box.
  EXPECT_FALSE(form_->TabSheet_Configuration->Checkbox_0_10V->isChecked());
  EXPECT_TRUE(form_->TabSheet_Configuration->Checkbox_0_20mA->isChecked());
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->text(), dec("12.50"));
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P2->text(), dec("0.13"));
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_PLO->text(), dec("-5.00"));
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_UHI->text(), dec("20.00"));
}

// A first, valid report sets each control. The second sends a value outside each range, and every
// control keeps the first report's choice.
TEST_F(ConfigurationPageTest, OutOfRangeBytesLeaveTheirControlAsItWas) {
  DeviceConfig c = held();
  c.LedBrightness = 3, c.ModbusAddress = 17, c.BaudRateIndex = 2, c.DecimalPlaces = 1, c.Filter = 7,
  c.PkMode = 0;
  show(c);
  c.LedBrightness = 10;
  c.ModbusAddress = 0;
  c.BaudRateIndex = 5;
  c.DecimalPlaces = 7;
  c.Filter = 100;
  c.PkMode = 2;
  c.P1 = 2.25f;
  show(c);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxDisplay->currentText(), "3");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxModbusAddress->currentText(), "17");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxBaudrate->currentIndex(), 2);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBox_Decp->currentIndex(), 1);
  EXPECT_EQ(form_->session().decimalPlaces(), 1);  // the list's index, not the report's 7
  // P1 is still taken from the second report, but it is shown with the one decimal place kept from
  // the first, so 2.25 becomes "2.3".
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->text(), dec("2.3"));
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxFilter->currentText(), "7");
  // Signed bytes 0x80..0xFF fail every range test.
  c.LedBrightness = std::int8_t(-56);  // 0xC8
  c.ModbusAddress = std::int8_t(-1);
  show(c);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxDisplay->currentText(), "3");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxModbusAddress->currentText(), "17");
}

// After a rejected save marks P1, a report overwrites the field's text but leaves its error colour
// in place.
TEST_F(ConfigurationPageTest, ShowingAReportKeepsAFieldsErrorColour) {
  form_->TabSheet_Configuration->Edit_P1->setText("abc");
  click(form_->TabSheet_Configuration->Btn_SavePK);
  EXPECT_EQ(colour(form_->TabSheet_Configuration->Edit_P1), kErrorColour);
  show(held());
  EXPECT_EQ(colour(form_->TabSheet_Configuration->Edit_P1), kErrorColour);
  EXPECT_NE(form_->TabSheet_Configuration->Edit_P1->text(), "abc");
}

// The first three saves are acknowledged, and each acknowledgement makes the window ask for the
// configuration again. So after waiting for the status text and settling, the page shows what the
// indicator now holds.
TEST_F(ConfigurationPageTest, EachSaveSendsItsFrameAndThePageShowsWhatTheIndicatorHolds) {
  // Relay outputs.
  form_->TabSheet_Configuration->Edit_P1->setText(dec("1.5"));
  form_->TabSheet_Configuration->Edit_P2->setText("-2");
  form_->TabSheet_Configuration->Edit_P3H->setText(dec("0.25"));
  form_->TabSheet_Configuration->ComboBoxPKMode->setCurrentIndex(1);
  click(form_->TabSheet_Configuration->Btn_SavePK);
  // Only the 14 frame bytes after the report ID are compared.
  EXPECT_EQ(sentFrame(14), (Bytes{0x81, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
                                  0x80, 0x3E, 0x01}));
  // The status text appears only once the acknowledgement has been handled. The settle that
  // follows then covers the configuration requested in answer to it.
  ASSERT_TRUE(WaitUntil(
      [&] { return form_->StatusBar->panelText(0) == "Parametry przekaznikow zapisane"; }));
  ASSERT_TRUE(settle(indicator_));
  EXPECT_EQ(held().P2, -2.0f);
  // The field is refilled from the indicator's configuration, so "-2" gains that many decimals,
  // for example "-2.00" with 2 places.
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P2->text(),
            dec(QString("-2.") + QString(held().DecimalPlaces, '0')));

  // Measurement settings.
  form_->TabSheet_Configuration->Checkbox_0_10V->setChecked(false);
  form_->TabSheet_Configuration->Checkbox_0_20mA->setChecked(true);
  form_->TabSheet_Configuration->ComboBoxFilter->setCurrentIndex(5);
  form_->TabSheet_Configuration->ComboBox_Decp->setCurrentIndex(2);
  form_->TabSheet_Configuration->Edit_ULO->setText("4");
  form_->TabSheet_Configuration->Edit_UHI->setText("20");
  form_->TabSheet_Configuration->Edit_PLO->setText("0");
  form_->TabSheet_Configuration->Edit_PHI->setText("100");
  click(form_->TabSheet_Configuration->Btn_SaveMeasure);
  EXPECT_EQ(sentFrame(20), (Bytes{0x82, 0x01, 0x05, 0x02, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
                                  0xA0, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42}));
  ASSERT_TRUE(WaitUntil(
      [&] { return form_->StatusBar->panelText(0) == "Konfiguracja pomiarow zapisana"; }));
  ASSERT_TRUE(settle(indicator_));
  // The decimal places saved through list index 2 reach the session through the configuration
  // report that was asked for after the acknowledgement.
  EXPECT_EQ(form_->session().decimalPlaces(), 2);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_PHI->text(), dec("100.00"));

  // RS485.
  form_->TabSheet_Configuration->ComboBoxBaudrate->setCurrentIndex(1);
  // List index 16 gives Modbus address 17, as the wait on the model below confirms.
  form_->TabSheet_Configuration->ComboBoxModbusAddress->setCurrentIndex(16);
  click(form_->TabSheet_Configuration->Btn_SaveRS485);
  EXPECT_EQ(sentFrame(3), (Bytes{0x83, 0x01, 0x11}));
  // The wait is on the model here; the acknowledgement text is awaited next, before the last save.
  ASSERT_TRUE(WaitUntil([&] { return held().ModbusAddress == 17; }));

  // Others: applied by the indicator, no acknowledgement and no refresh.
  const QString panel0 = "Konfiguracja RS485 zapisana";
  ASSERT_TRUE(WaitUntil([&] { return form_->StatusBar->panelText(0) == panel0; }));
  ASSERT_TRUE(settle(indicator_));
  indicator_->clearWrittenReports();
  form_->TabSheet_Configuration->CheckBox_Beep->setChecked(false);
  form_->TabSheet_Configuration->ComboBoxDisplay->setCurrentIndex(7);
  click(form_->TabSheet_Configuration->Btn_SaveOthers);
  EXPECT_EQ(sentFrame(3), (Bytes{0x84, 0x00, 0x07}));
  ASSERT_TRUE(settle(indicator_));
  EXPECT_EQ(held().LedBrightness, 7);
  // Saving the last group brings no acknowledgement, so the panel still shows the RS485 text.
  EXPECT_EQ(form_->StatusBar->panelText(0), panel0);
  // Nor does any configuration request follow the last save.
  EXPECT_TRUE(indicator_->writtenReports().empty());
}

// Fields are checked in order. ULO is accepted and reformatted, UHI is rejected and marked, and
// nothing after it is looked at. One warning box is shown and no frame is sent.
TEST_F(ConfigurationPageTest, ARejectedFieldStopsTheSave) {
  form_->TabSheet_Configuration->Edit_ULO->setText(dec("1.5"));
  form_->TabSheet_Configuration->Edit_UHI->setText("12x");
  form_->TabSheet_Configuration->Edit_PLO->setText("junk");
  form_->TabSheet_Configuration->Edit_PHI->setText("also junk");
  click(form_->TabSheet_Configuration->Btn_SaveMeasure);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_ULO->text(),
            dec("1.50"));  // the indicator holds 2 decimals
  EXPECT_NE(colour(form_->TabSheet_Configuration->Edit_ULO), kErrorColour);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_UHI->text(), "12x");
  EXPECT_EQ(colour(form_->TabSheet_Configuration->Edit_UHI), kErrorColour);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_PLO->text(), "junk");
  // PLO is invalid as well but keeps its colour, because checking stopped at UHI.
  EXPECT_NE(colour(form_->TabSheet_Configuration->Edit_PLO), kErrorColour);
  EXPECT_TRUE(indicator_->writtenReports().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
  EXPECT_EQ(messages_[0].title, "Blad parametru");
  EXPECT_EQ(messages_[0].text,
            QString::fromUtf8(
                "Zbyt duza/mala wartosc parametru lub użyto niewlasciwego znaku przecinka"));
}

// Values outside a field's range are clamped before encoding: 2000000 becomes 999999 and -123456
// becomes -99999. The value " 7 ", with blanks around it, is accepted as 7.
TEST_F(ConfigurationPageTest, ClampedValuesAreSentAndShown) {
  form_->TabSheet_Configuration->Edit_P1->setText("2000000");
  form_->TabSheet_Configuration->Edit_P2->setText("-123456");
  form_->TabSheet_Configuration->Edit_P3H->setText(" 7 ");
  click(form_->TabSheet_Configuration->Btn_SavePK);
  const Bytes frame = sentFrame(14);
  ASSERT_EQ(frame.size(), 14u);
  // The three values are read as little-endian floats at frame offsets 1, 5 and 9.
  EXPECT_EQ(kl::device::ReadFloatLE(&frame[1]), 999999.0f);
  EXPECT_EQ(kl::device::ReadFloatLE(&frame[5]), -99999.0f);
  EXPECT_EQ(kl::device::ReadFloatLE(&frame[9]), 7.0f);
}

// Ticking 0-10 V clears 0-20 mA, and unticking it leaves both clear. Neither change writes
// anything to the indicator; only the save does.
TEST_F(ConfigurationPageTest, InputModeBoxesNeverBothChecked) {
  form_->TabSheet_Configuration->Checkbox_0_10V->setChecked(false);
  form_->TabSheet_Configuration->Checkbox_0_20mA->setChecked(true);
  QTest::mouseClick(form_->TabSheet_Configuration->Checkbox_0_10V, Qt::LeftButton);
  EXPECT_TRUE(form_->TabSheet_Configuration->Checkbox_0_10V->isChecked());
  EXPECT_FALSE(form_->TabSheet_Configuration->Checkbox_0_20mA->isChecked());
  QTest::mouseClick(form_->TabSheet_Configuration->Checkbox_0_10V, Qt::LeftButton);
  EXPECT_FALSE(form_->TabSheet_Configuration->Checkbox_0_10V->isChecked());
  EXPECT_FALSE(form_->TabSheet_Configuration->Checkbox_0_20mA->isChecked());
  EXPECT_TRUE(indicator_->writtenReports().empty());
  click(form_->TabSheet_Configuration->Btn_SaveMeasure);
  const Bytes frame = sentFrame(20);
  ASSERT_EQ(frame.size(), 20u);
  EXPECT_EQ(frame[1], 0x01);  // neither box: the 0-20 mA input
}

TEST_F(ConfigurationPageTest, FactoryResetOnlyAfterConfirmation) {
  // The hook answers Cancel, so the question is recorded and no command follows.
  answer_ = QMessageBox::Cancel;
  QTest::mouseClick(form_->TabSheet_Configuration->Button_FactorSettings, Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Question);
  EXPECT_EQ(messages_[0].title, "Ustawienia");
  EXPECT_EQ(messages_[0].text, "Przywrocic ustawienia fabryczne?");
  EXPECT_TRUE(indicator_->writtenReports().empty());

  // The model is moved away from the factory value, so a refresh that happened without the reset
  // would show 321 here.
  DeviceConfig changed = held();
  changed.P1 = 321;
  {
    std::lock_guard lock(indicator_->modelMutex());
    indicator_->model().setConfig(changed);
  }
  answer_ = QMessageBox::Ok;
  QTest::mouseClick(form_->TabSheet_Configuration->Button_FactorSettings, Qt::LeftButton);
  // The reset is a lone code byte.
  EXPECT_EQ(sentFrame(1), Bytes{0x92});
  ASSERT_TRUE(
      WaitUntil([&] { return form_->StatusBar->panelText(0) == "Dane fabryczne przywrocone"; }));
  ASSERT_TRUE(settle(indicator_));
  const DeviceConfig factory = kl::device::VirtualIndicatorModel::FactorySettings();
  // The expected text is formatted with FormatValue from the factory P1 and factory decimal
  // places, using the session's separator.
  EXPECT_EQ(
      form_->TabSheet_Configuration->Edit_P1->text(),
      QString::fromStdString(kl::configuration::FormatValue(
          factory.P1, std::uint8_t(factory.DecimalPlaces), form_->session().decimalSeparator())));
}

// The min/max reset sits on the Measure tab and is sent with no confirmation box. Its
// acknowledgement shows a text but asks for no configuration, as
// AcknowledgementsShowTheirTextAndAskForTheConfiguration checks.
TEST_F(ConfigurationPageTest, MinMaxResetIsSentAtOnce) {
  QTest::mouseClick(form_->TabSheet_Measure->ButtonResetMinMax, Qt::LeftButton);
  EXPECT_EQ(sentFrame(1), Bytes{0x91});
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(
      WaitUntil([&] { return form_->StatusBar->panelText(0) == "Wartosc MIN/MAX zresetowana"; }));
}

}  // namespace
}  // namespace kl::testing

namespace kl::testing {
namespace {

// Under a decimal comma, "12.5" is refused like any bad text: the field is marked, a warning box
// is shown and nothing is sent. "12,5" is then saved and shown with two decimals.
TEST_F(ConfigurationPageTest, WithACommaSeparatorAPointIsRefused) {
  if (sep() != ",") GTEST_SKIP() << "runs under a locale with a decimal comma";
  form_->TabSheet_Configuration->Edit_P1->setText("12.5");
  click(form_->TabSheet_Configuration->Btn_SavePK);
  EXPECT_EQ(colour(form_->TabSheet_Configuration->Edit_P1), kErrorColour);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(indicator_->writtenReports().empty());
  form_->TabSheet_Configuration->Edit_P1->setText("12,5");
  click(form_->TabSheet_Configuration->Btn_SavePK);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->text(), "12,50");
  EXPECT_NE(colour(form_->TabSheet_Configuration->Edit_P1), kErrorColour);
}

}  // namespace
}  // namespace kl::testing
