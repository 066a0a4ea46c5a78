// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration profiles in the window, against the virtual indicator: save, factory reset,
// load, compare and write back; what the comparison dialog shows; a profile that is damaged
// or out of range; an indicator that does not answer or goes away while being written.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <cstring>

#include "WindowFixture.h"
#include "configuration/core/Profile.h"
#include "configuration/ui/ConfigurationPage.h"
#include "configuration/ui/ProfileDialog.h"
#include "device/protocol/Commands.h"
#include "device/ui/DeviceStrip.h"

namespace kl::testing {
namespace {

using kl::device::DeviceConfig;
using kl::hid::VirtualHidDevice;
using kl::ui::ProfileDialog;

// Plugs in one virtual indicator and starts the window. It waits until the status shows a firmware
// "ver." and the indicator has settled, so each test begins from a configuration the window has
// already read.
class ProfileTest : public WindowTest {
 protected:
  void SetUp() override {
    indicator_ = plugIndicator();
    start();
    // The hook ignores its flag and returns fileName_, so save and load open no file dialog. A
    // test sets fileName_ before it triggers either action.
    form_->TabSheet_Configuration->setProfileFileHook([this](bool) { return fileName_; });
    ASSERT_TRUE(
        WaitUntil([&] { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }));
    ASSERT_TRUE(settle(indicator_));
  }
  // Returns a copy of the model's configuration, read while holding the model's mutex.
  DeviceConfig indicatorConfig() {
    std::lock_guard lock(indicator_->modelMutex());
    return indicator_->model().config();
  }
  // The lock is released at the end of the inner block, before Refresh is clicked. The click makes
  // the window read the new configuration back, and settle waits for that read to finish.
  void setIndicatorConfig(const DeviceConfig& config) {
    {
      std::lock_guard lock(indicator_->modelMutex());
      indicator_->model().setConfig(config);
    }
    form_->GroupBox1->Button_Refresh->click();
    ASSERT_TRUE(settle(indicator_));
  }
  // A configuration unlike the factory one in every group, with floats that have no short
  // decimal form.
  static DeviceConfig Custom() {
    DeviceConfig c = kl::device::VirtualIndicatorModel::FactorySettings();
    c.P1 = 0.1f;
    // P2 is saved as "1e-07" and P3H has no short decimal form, which tests how floats are written
    // and read back.
    c.P2 = 1e-7f;
    c.P3H = 1.0f / 3.0f;
    c.PkMode = 1;
    c.InputMode = true;
    c.ULo = 4;
    c.UHi = 20;
    c.PHi = 999999;
    c.PLo = -99999;
    c.DecimalPlaces = 4;
    c.Filter = 99;
    c.BaudRateIndex = 4;
    c.ModbusAddress = 17;
    c.Beep = false;
    c.LedBrightness = 9;
    return c;
  }
  // Returns the comparison dialog opened by the load action. It is null when the profile is
  // refused, as a damaged file is.
  ProfileDialog* load(const QString& name) {
    fileName_ = path(name);
    form_->TabSheet_Configuration->Action_ProfileLoad->trigger();
    return form_->TabSheet_Configuration->profileDialog();
  }
  // Rows are indexed by the Parameter value. Column 0 holds the name, 1 the indicator's value and
  // 2 the profile's value: after the factory reset, P1 reads "60" in column 1 and "0.1" in column
  // 2.
  QString rowText(ProfileDialog* dialog, kl::profile::Parameter p, int column) {
    return dialog->table()->item(static_cast<int>(p), column)->text();
  }
  QBrush rowBrush(ProfileDialog* dialog, kl::profile::Parameter p, int column) {
    return dialog->table()->item(static_cast<int>(p), column)->background();
  }
  // A null dialog counts as no match, so the wait loops can poll before the dialog exists.
  bool resultIs(ProfileDialog* dialog, const QString& start) {
    return dialog && dialog->resultLabel()->text().startsWith(start);
  }

  std::shared_ptr<VirtualHidDevice> indicator_;
  QString fileName_;
};

TEST_F(ProfileTest, SavedFactoryResetLoadedWrittenAndVerified) {
  setIndicatorConfig(Custom());
  form_->TabSheet_Configuration->Edit_P1->setText(
      "5");  // an unsaved edit is not what the profile takes
  // Saving takes the indicator's configuration, so P1 is written as 0.1, not the 5 typed into the
  // edit.
  fileName_ = path("line3.ini");
  form_->TabSheet_Configuration->Action_ProfileSave->trigger();
  const QString text = QString::fromUtf8(readFile("line3.ini"));
  // Each key is matched with CRLF on both sides, so the whole line must match: "P1=0.1" would not
  // match inside "P1=0.15".
  for (const char* line : {"\r\nP1=0.1\r\n", "\r\nP2=1e-07\r\n", "\r\nBAUD=115200\r\n",
                           "\r\nFirmware=1.01\r\n", "\r\nLED=9\r\n", "\r\nINPUT=1\r\n"}) {
    EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
  }
  EXPECT_EQ(form_->StatusBar->panelText(0), "Profil zapisany: line3.ini");

  // Answers the confirmation box for the factory reset with OK.
  answer_ = QMessageBox::Ok;
  QTest::mouseClick(form_->TabSheet_Configuration->Button_FactorSettings, Qt::LeftButton);
  ASSERT_TRUE(
      WaitUntil([&] { return form_->TabSheet_Configuration->Edit_P1->text().startsWith("60"); }));

  ProfileDialog* dialog = load("line3.ini");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  using P = kl::profile::Parameter;
  EXPECT_EQ(rowText(dialog, P::P1, 0), "P1");
  EXPECT_EQ(rowText(dialog, P::P1, 1), "60");
  // The profile's value is shown with the session's decimal separator.
  EXPECT_EQ(rowText(dialog, P::P1, 2),
            "0" + QString::fromStdString(form_->session().decimalSeparator()) + "1");
  EXPECT_EQ(rowText(dialog, P::Baud, 2), "115200");
  EXPECT_EQ(rowBrush(dialog, P::P1, 0).color(), ProfileDialog::DifferenceColour());
  EXPECT_TRUE(dialog->resultLabel()->text().startsWith("Rozne parametry: P1, P2, P3H"));
  EXPECT_TRUE(dialog->writeButton()->isEnabled());

  // Drops earlier reports, so only the write sequence is counted.
  indicator_->clearWrittenReports();
  QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return resultIs(dialog, "Wszystkie 15 parametrow zgodne"); }))
      << dialog->resultLabel()->text().toStdString();
  const DeviceConfig now = indicatorConfig();
  EXPECT_EQ(kl::profile::ValuesOf(now), kl::profile::ValuesOf(Custom()));
  const DeviceConfig custom = Custom();
  // Compares the bit patterns of P2, so the float must survive the round trip through the profile
  // exactly.
  EXPECT_EQ(std::memcmp(&now.P2, &custom.P2, sizeof(float)), 0);
  // Every group, in order; the window asks for the configuration after each acknowledgement.
  std::vector<std::uint8_t> codes;
  for (const auto& report : written(indicator_)) codes.push_back(report[1]);
  // Each group 0x81 to 0x84 is followed by a 0x1E request. The final extra 0x1E is the read used
  // to check the result.
  EXPECT_EQ(codes,
            (std::vector<std::uint8_t>{0x81, 0x1E, 0x82, 0x1E, 0x83, 0x1E, 0x84, 0x1E, 0x1E}));
  EXPECT_EQ(rowBrush(dialog, P::P1, 0), QBrush());  // no difference left
}

// Only the Modbus address differs, so one group is sent, followed by its two requests.
TEST_F(ProfileTest, OnlyTheGroupsThatDifferAreSent) {
  DeviceConfig wanted = kl::device::VirtualIndicatorModel::FactorySettings();
  wanted.ModbusAddress = 17;
  writeFile("rs485.ini", QByteArray::fromStdString(kl::profile::ProfileText(
                             kl::profile::ValuesOf(wanted), "1.01", "", "")));
  ProfileDialog* dialog = load("rs485.ini");
  ASSERT_NE(dialog, nullptr);
  indicator_->clearWrittenReports();
  QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return resultIs(dialog, "Wszystkie 15"); }));
  const auto reports = written(indicator_);
  ASSERT_EQ(reports.size(), 3u);
  // A 65-byte report: byte 0 is 0x01, byte 1 the group code 0x83, byte 2 the baud index and byte 3
  // the address 17, with every other byte zero.
  std::vector<std::uint8_t> expected(65, 0);
  expected[0] = 0x01;
  expected[1] = 0x83;
  expected[2] = 0x00;  // 9600
  expected[3] = 17;
  EXPECT_EQ(reports[0], expected);
  EXPECT_EQ(reports[1][1], 0x1E);
  EXPECT_EQ(reports[2][1], 0x1E);
}

TEST_F(ProfileTest, NoAcknowledgementStopsAfterTwoSecondsAndSendsNothingMore) {
  setIndicatorConfig(Custom());
  fileName_ = path("p.ini");
  form_->TabSheet_Configuration->Action_ProfileSave->trigger();
  setIndicatorConfig(kl::device::VirtualIndicatorModel::FactorySettings());
  ProfileDialog* dialog = load("p.ini");
  ASSERT_NE(dialog, nullptr);
  indicator_->setFailWrites(true);  // the write goes nowhere: no acknowledgement comes
  QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog->writeButton()->isEnabled());
  // The wait is allowed 5000 ms, well above the 2 s timeout the message names.
  ASSERT_TRUE(WaitUntil([&] { return resultIs(dialog, "Brak odpowiedzi"); }, 5000));
  EXPECT_EQ(dialog->resultLabel()->text(),
            "Brak odpowiedzi wskaznika w ciagu 2 s (Konfiguracja wyjsc przekaznikowych). "
            "Zapisane grupy: zadne");
  indicator_->clearWrittenReports();
  indicator_->setFailWrites(false);
  // After writes work again, 100 ms of event processing shows the sequence sends no late reports.
  Pump(100);
  EXPECT_TRUE(written(indicator_).empty());
  EXPECT_EQ(kl::profile::ValuesOf(indicatorConfig()),
            kl::profile::ValuesOf(kl::device::VirtualIndicatorModel::FactorySettings()));
}

// Unplugged while the first group waits for its answer (the writer's own test covers an
// unplug after a group was written).
TEST_F(ProfileTest, UnplugMidSequenceSaysWhichGroupsWereWritten) {
  // P1 and the LED brightness fall in different groups, so the sequence would have more than one
  // group to write.
  DeviceConfig wanted = kl::device::VirtualIndicatorModel::FactorySettings();
  wanted.P1 = 7;
  wanted.LedBrightness = 1;
  writeFile("two.ini", QByteArray::fromStdString(kl::profile::ProfileText(
                           kl::profile::ValuesOf(wanted), "1.01", "", "")));
  ProfileDialog* dialog = load("two.ini");
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
  // Unplugged right after the click, while the first group still waits for its acknowledgement.
  controller_->unplug(indicator_);
  ASSERT_TRUE(WaitUntil([&] { return resultIs(dialog, "Wskaznik odlaczony"); }));
  EXPECT_EQ(dialog->resultLabel()->text(),
            "Wskaznik odlaczony (Konfiguracja wyjsc przekaznikowych). Zapisane grupy: zadne");
  QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);  // nothing to write to now
  EXPECT_EQ(dialog->resultLabel()->text(), "Wskaznik nie jest polaczony");
}

TEST_F(ProfileTest, OutOfRangeValuesAreMarkedAndNotWritten) {
  std::string text = kl::profile::ProfileText(
      kl::profile::ValuesOf(kl::device::VirtualIndicatorModel::FactorySettings()), "1.01", "", "");
  // Swaps the 8 characters of "ADDR=1\r\n" for an address of 100. If the key were absent, find
  // would return npos and replace would throw std::out_of_range.
  text.replace(text.find("ADDR=1\r\n"), 8, "ADDR=100\r\n");
  writeFile("range.ini", QByteArray::fromStdString(text));
  const auto line = std::count(text.begin(), text.begin() + text.find("ADDR="), '\n') + 1;
  ProfileDialog* dialog = load("range.ini");
  ASSERT_NE(dialog, nullptr);
  using P = kl::profile::Parameter;
  EXPECT_EQ(rowText(dialog, P::Address, 2), "100");
  EXPECT_EQ(rowBrush(dialog, P::Address, 2).color(), ProfileDialog::OutOfRangeColour());
  const QString where = QStringLiteral("linia %1, klucz ADDR: 100 poza zakresem").arg(line);
  EXPECT_TRUE(dialog->table()->item(int(P::Address), 2)->toolTip().startsWith(where));
  EXPECT_TRUE(dialog->resultLabel()->text().contains(where));
  EXPECT_FALSE(dialog->writeButton()->isEnabled());
  indicator_->clearWrittenReports();
  emit dialog->writeRequested();  // refused even when asked for directly
  // Processes 50 ms of events, so any write triggered by the request would show up as a report.
  Pump(50);
  EXPECT_TRUE(written(indicator_).empty());
}

// Every one of the 15 rows is in view when the dialog opens, and the comment starts a line
// of its own after the date, shown as typed.
TEST_F(ProfileTest, TheDialogShowsEveryRowAndTheCommentOnItsOwnLine) {
  // The comment holds HTML tags, and the label is expected to show them literally.
  const std::string text = kl::profile::ProfileText(
      kl::profile::ValuesOf(kl::device::VirtualIndicatorModel::FactorySettings()), "1.01",
      "2026-03-05 09:05", "Line 3 <b>tank</b>");
  writeFile("all.ini", QByteArray::fromStdString(text));
  ProfileDialog* dialog = load("all.ini");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTableWidget* table = dialog->table();
  ASSERT_EQ(table->rowCount(), 15);
  // A scroll bar maximum of 0 means all 15 rows fit without scrolling.
  EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
  const QRect view = table->viewport()->rect();
  for (int row = 0; row < table->rowCount(); ++row) {
    EXPECT_TRUE(view.contains(table->visualItemRect(table->item(row, 0)))) << row;
  }
  const auto* about = dialog->findChild<QLabel*>(QStringLiteral("Label_ProfileAbout"));
  ASSERT_NE(about, nullptr);
  // Expects the date, then ". ", a newline and the comment exactly as typed.
  EXPECT_TRUE(about->text().endsWith("2026-03-05 09:05. \nLine 3 <b>tank</b>"))
      << about->text().toStdString();
  EXPECT_EQ(about->textFormat(), Qt::PlainText);
}

TEST_F(ProfileTest, ADamagedProfileIsRefusedWithLineAndKey) {
  writeFile("bad.ini", "[KL709R]\r\nP1=1,5\r\n");
  messages_.clear();
  indicator_->clearWrittenReports();
  // The refused profile opens no dialog, shows exactly one message box and sends nothing to the
  // indicator.
  EXPECT_EQ(load("bad.ini"), nullptr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text,
            "Profil jest uszkodzony i nie zostal wczytany: linia 2, klucz P1: \"1,5\" nie jest "
            "poprawna liczba");
  EXPECT_TRUE(written(indicator_).empty());
}

}  // namespace
}  // namespace kl::testing
