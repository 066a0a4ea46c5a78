// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the indicator and its link, injected through the virtual device and seen through
// the window: unplugging while a write or a configuration report is under way, a device that
// cannot be opened, failing writes, acknowledgements nobody asked for, reports cut short, and
// NaN and infinities in every float. No exception may reach the window's error box.

#include <QLabel>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "RobustnessSupport.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/protocol/Commands.h"
#include "device/ui/DeviceStrip.h"
#include "liveview/ui/MeasurePage.h"
#include "window/WindowFixture.h"

namespace kl::robustness {
namespace {

using kl::hid::VirtualHidDevice;
using Bytes = std::vector<std::uint8_t>;
using kl::testing::Pump;
using kl::testing::WaitUntil;

const QString kNotConnected = "Brak polaczenia";
const QColor kRed(253, 124, 102);

class FaultInjection : public kl::testing::WindowTest {
 protected:
  void TearDown() override {
    for (const auto& m : messages_) ADD_FAILURE() << "message box: " << m.text.toStdString();
  }
  bool connected() const { return form_->session().link().deviceReady() == 0xFF; }
  bool versionShown() const { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }
  void expectNotConnectedShown() const {
    EXPECT_EQ(form_->session().link().deviceReady(), 0);
    EXPECT_FALSE(form_->session().linkActive());
    EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), kNotConnected);
    EXPECT_EQ(form_->GroupBox1->USBCOM_Status->palette().color(QPalette::Base), kRed);
  }
  void startRecording(const QString& file) {
    form_->GroupBox8->Edit_FileName->setText(path(file));
    QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
    ASSERT_TRUE(form_->GroupBox8->Checkbox_Acquistion->isChecked());
  }
  Bytes configReport(const std::shared_ptr<VirtualHidDevice>& device) {
    std::lock_guard lock(device->modelMutex());
    return kl::device::EncodeConfigReport(device->model().config());
  }
};

// The device goes away (as the kernel removes it) on another thread while the window keeps
// writing commands to it; the device change that follows finds it gone.
TEST_F(FaultInjection, UnplugRacingWrites) {
  start();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto indicator = plugIndicator(1000);
    ASSERT_TRUE(WaitUntil([&] { return connected() && form_->session().linkActive(); }));
    std::atomic<bool> gone{false};
    std::thread remover([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
      indicator->setPresent(false);
      gone = true;
    });
    while (!gone) form_->GroupBox1->Button_Refresh->click();
    remover.join();
    const std::size_t writtenWhilePresent = written(indicator).size();
    form_->GroupBox1->Button_Refresh->click();  // to a device that is gone: dropped silently
    EXPECT_EQ(written(indicator).size(), writtenWhilePresent);
    controller_->unplug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return !connected(); }));
    expectNotConnectedShown();
  }
}

// A configuration report in flight when the indicator is unplugged is either handled before
// the device change or never: the not-connected text never gets a version appended.
TEST_F(FaultInjection, UnplugDuringAConfigurationReport) {
  start();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    auto indicator = plugIndicator();
    ASSERT_TRUE(WaitUntil([&] { return versionShown(); }));
    Bytes report = configReport(indicator);
    report[1] = 0x20;  // version 0.32, told apart from the one shown
    indicator->injectReport(kl::device::kOutputReportId, report);
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 4)));
    controller_->unplug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return !connected(); }));
    Pump(10);  // a report still queued would be handled now
    expectNotConnectedShown();
  }
}

// Between good connections the indicator shows up without read-write access while it
// streams: it is active but never subscribed, so none of its reports is handled.
TEST_F(FaultInjection, UnopenableIndicatorBetweenGoodConnections) {
  start();
  startRecording("log.csv");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto good = plugIndicator(1000);
    const auto recordsBefore = form_->GroupBox8->Recording.scheduler().recordCounter();
    ASSERT_TRUE(WaitUntil([&] {
      return form_->GroupBox8->Recording.scheduler().recordCounter() > recordsBefore + 5;
    }));
    controller_->unplug(good);

    auto refused = VirtualHidDevice::Indicator(1000);
    refused->setOpenable(false);
    plug(refused);
    ASSERT_TRUE(WaitUntil([&] { return form_->session().link().activeDevice() && !connected(); }));
    const auto recordsAtRefusal = form_->GroupBox8->Recording.scheduler().recordCounter();
    Pump(50);
    expectNotConnectedShown();
    EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), recordsAtRefusal);
    form_->GroupBox1->Button_Refresh->click();
    EXPECT_TRUE(written(refused).empty());
    controller_->unplug(refused);
    ASSERT_TRUE(WaitUntil([&] { return form_->session().link().activeDevice() == nullptr; }));
  }
  const auto records = ParseLogFile(path("log.csv").toStdString());
  ASSERT_EQ(std::int64_t(records.size()), form_->GroupBox8->Recording.scheduler().recordCounter());
  EXPECT_EQ(Runs(records).size(), 1u);
}

// Writes fail: the connection stands, the configuration request and the commands simply get
// no answer, and no message is shown. An acknowledgement the window never asked for is shown
// like any other; the configuration request it triggers fails as silently.
TEST_F(FaultInjection, FailingWritesAndUnaskedAcknowledgements) {
  auto indicator = plugIndicator();
  indicator->setFailWrites(true);
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  Pump(50);
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(),
            "Polaczono z KL709R");  // no version: no answer
  form_->GroupBox1->Button_Refresh->click();
  form_->TabSheet_Measure->ButtonResetMinMax->click();
  EXPECT_TRUE(written(indicator).empty());

  indicator->injectReport(kl::device::kOutputReportId, {kl::device::CMD_SAVE_PK});
  ASSERT_TRUE(WaitUntil(
      [&] { return form_->StatusBar->panelText(0) == "Parametry przekaznikow zapisane"; }));
  Pump(50);
  EXPECT_FALSE(versionShown());
  EXPECT_TRUE(connected());

  indicator->setFailWrites(false);
  indicator->injectReport(kl::device::kOutputReportId, {kl::device::CMD_FACTORY});
  ASSERT_TRUE(WaitUntil([&] { return versionShown(); }));
  EXPECT_EQ(form_->StatusBar->panelText(0), "Dane fabryczne przywrocone");
  ASSERT_EQ(written(indicator).size(), 1u);  // the one configuration request
  EXPECT_EQ(written(indicator)[0][1], kl::device::CMD_CONFIG);
}

// Every cut of a measurement and a configuration report, down to the report ID alone,
// travels the whole way from the device and changes nothing; the whole report behind them
// is handled as usual.
TEST_F(FaultInjection, ReportsShorterThanTheirLayout) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return versionShown(); }));
  Pump(50);
  startRecording("log.csv");
  form_->session().setLinkActive(false);
  const QString status = form_->GroupBox1->USBCOM_Status->text();
  const QString p1 = form_->TabSheet_Configuration->Edit_P1->text();
  const auto decimals = form_->session().decimalPlaces();

  Bytes config = configReport(indicator);
  config[1] = 0x20;
  config[6] = 0;  // decimal places
  const Bytes measurement = MeasurementReport(0x0F, 42.0f);
  for (const Bytes* whole : {static_cast<const Bytes*>(&config), &measurement}) {
    for (std::size_t length = 0; length < whole->size(); ++length) {
      indicator->injectReport(kl::device::kOutputReportId,
                              Bytes(whole->begin(), whole->begin() + std::ptrdiff_t(length)));
    }
  }
  indicator->injectReport(kl::device::kOutputReportId, MeasurementReport(0x03, 1.0f));
  ASSERT_TRUE(WaitUntil([&] { return form_->session().io() == 0x03; }));
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), status);
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->text(), p1);
  EXPECT_EQ(form_->session().decimalPlaces(), decimals);
  EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), 1);

  indicator->injectReport(kl::device::kOutputReportId, config);
  ASSERT_TRUE(WaitUntil([&] {
    return form_->GroupBox1->USBCOM_Status->text().endsWith(
        "ver.0" + QString::fromStdString(form_->session().decimalSeparator()) + "32");
  }));
  EXPECT_EQ(form_->session().decimalPlaces(), 0);
}

struct Special {
  float value;
  const char* text;
};
const Special kSpecials[] = {{std::numeric_limits<float>::quiet_NaN(), "NAN"},
                             {std::numeric_limits<float>::infinity(), "INF"},
                             {-std::numeric_limits<float>::infinity(), "-INF"}};

// NaN and the infinities in each float of a measurement report: the display shows them in
// the right place and the log writes them.
TEST_F(FaultInjection, NanAndInfinitiesInEveryMeasurementFloat) {
  start();
  form_->DisplayTimer->stop();
  startRecording("log.csv");
  struct Field {
    const char* name;
    float kl::device::LiveSample::*member;
    QLabel* shownIn;
    bool unscaled;
  };
  const Field fields[] = {
      {"value", &kl::device::LiveSample::Value, form_->TabSheet_Measure->LED_display, false},
      {"minimum", &kl::device::LiveSample::Minimum, form_->TabSheet_Measure->MinVal, false},
      {"maximum", &kl::device::LiveSample::Maximum, form_->TabSheet_Measure->MaxVal, false},
      {"raw", &kl::device::LiveSample::RawValue, form_->TabSheet_Measure->LED_display, true}};
  std::vector<std::string> logged;
  for (const Field& field : fields) {
    for (const Special& special : kSpecials) {
      SCOPED_TRACE(std::string(field.name) + " " + special.text);
      kl::device::Measurement m;
      m.sample = {1, 1, 1, 1, 0};
      m.sample.*field.member = special.value;
      form_->session().link().dispatch(kl::device::EncodeMeasurementReport(m));
      form_->TabSheet_Measure->Checkbox_Display_mVuA->setChecked(field.unscaled);
      form_->DisplayTimerTimer();
      EXPECT_EQ(field.shownIn->text(), special.text);
      if (field.member == &kl::device::LiveSample::Value) logged.push_back(special.text);
    }
  }
  const auto records = ParseLogFile(path("log.csv").toStdString());
  ASSERT_EQ(records.size(), 12u);
  for (std::size_t i = 0; i < logged.size(); ++i) EXPECT_EQ(records[i].value, logged[i]);
}

// The same in each float of a configuration report: the page shows them, and a save that
// meets one refuses it with the usual message instead of sending it.
TEST_F(FaultInjection, NanAndInfinitiesInEveryConfigurationFloat) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return versionShown(); }));
  Pump(50);
  kl::device::DeviceConfig config;
  float* floats[] = {&config.UHi, &config.ULo, &config.PHi, &config.PLo,
                     &config.P1,  &config.P2,  &config.P3H};
  QLineEdit* edits[] = {
      form_->TabSheet_Configuration->Edit_UHI, form_->TabSheet_Configuration->Edit_ULO,
      form_->TabSheet_Configuration->Edit_PHI, form_->TabSheet_Configuration->Edit_PLO,
      form_->TabSheet_Configuration->Edit_P1,  form_->TabSheet_Configuration->Edit_P2,
      form_->TabSheet_Configuration->Edit_P3H};
  for (const Special& special : kSpecials) {
    SCOPED_TRACE(special.text);
    for (float* f : floats) *f = special.value;
    indicator->injectReport(kl::device::kOutputReportId, kl::device::EncodeConfigReport(config));
    ASSERT_TRUE(
        WaitUntil([&] { return form_->TabSheet_Configuration->Edit_P3H->text() == special.text; }));
    for (QLineEdit* edit : edits)
      EXPECT_EQ(edit->text(), special.text) << edit->objectName().toStdString();
  }
  indicator->clearWrittenReports();
  QTest::mouseClick(form_->TabSheet_Configuration->Btn_SavePK, Qt::LeftButton);
  QTest::mouseClick(form_->TabSheet_Configuration->Btn_SaveMeasure, Qt::LeftButton);
  EXPECT_TRUE(written(indicator).empty());
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->palette().color(QPalette::Base), kRed);
  EXPECT_EQ(messages_.size(), 2u);  // one refusal per save
  messages_.clear();
}

}  // namespace
}  // namespace kl::robustness
