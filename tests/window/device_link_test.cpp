// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the indicator, the connection state, sending commands and handling reports.

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "device/ui/DeviceStrip.h"
#include "info/ui/InfoPage.h"

namespace kl::testing {
namespace {

using kl::hid::VirtualHidDevice;
using Bytes = std::vector<std::uint8_t>;

// Unlike ConfigurationPageTest, each test here plugs its devices and calls start() itself, so it
// chooses what the first scan finds and what arrives later.
class DeviceLinkTest : public WindowTest {
 protected:
  // kGreen while connected, kRed while not.
  QColor statusColour() const {
    return form_->GroupBox1->USBCOM_Status->palette().color(QPalette::Base);
  }
  bool connected() const { return form_->session().link().deviceReady() == 0xFF; }
  // A configuration report of the indicator's model, as it would send it.
  Bytes configReport(const std::shared_ptr<VirtualHidDevice>& device) {
    // The model is read under its mutex, and the report is encoded with the same function as the
    // window's configuration reports.
    std::lock_guard lock(device->modelMutex());
    return kl::device::EncodeConfigReport(device->model().config());
  }
};

const QColor kGreen(175, 216, 135);
const QColor kRed(253, 124, 102);

TEST_F(DeviceLinkTest, IndicatorPresentAtStartIsConnectedByTheFirstScan) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }));
  EXPECT_TRUE(connected());
  const QString separator = QString::fromStdString(form_->session().decimalSeparator());
  // The model's version 101 is shown as 1.01, written with the session's decimal separator.
  // firmwareVersion holds 101 * 0.01.
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), "Polaczono z KL709R ver.1" + separator + "01");
  EXPECT_EQ(statusColour(), kGreen);
  EXPECT_EQ(form_->StatusBar->panelText(1), "Polaczony");
  EXPECT_EQ(form_->session().firmwareVersion(), static_cast<float>(101 * 0.01));
  // The configuration request: report ID, code, zeros to the output report length.
  const auto reports = written(indicator);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].size(), 65u);
  EXPECT_EQ(reports[0][0], 0x01);
  EXPECT_EQ(reports[0][1], kl::device::CMD_CONFIG);
  EXPECT_EQ(std::count(reports[0].begin() + 2, reports[0].end(), 0), 63);
}

// None of these names is an exact match for the indicator, so each one is listed and none is
// connected.
TEST_F(DeviceLinkTest, OtherDevicesAreListedButNotConnected) {
  plug(VirtualHidDevice::Plain("USB Keyboard", 0x046d, 0xc31c));
  plug(VirtualHidDevice::Plain("", 0x1A2B, 0xC3));
  plug(VirtualHidDevice::Plain("kl709-r", 1, 2));   // case differs
  plug(VirtualHidDevice::Plain("KL709-R ", 1, 2));  // trailing blank
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->ListBox1->count() == 4; }));
  // A device with an empty name is listed by its IDs in four hex digits each, so PID 0xC3 reads as
  // 00C3.
  EXPECT_EQ(form_->ListBox1->item(1)->text(), "Device VID=1A2B PID=00C3");
  EXPECT_FALSE(connected());
  EXPECT_EQ(form_->session().link().activeDevice(), nullptr);
  EXPECT_EQ(statusColour(), kRed);
  EXPECT_FALSE(form_->session().linkActive());
}

TEST_F(DeviceLinkTest, IndicatorWithoutAccessIsActiveButNotConnected) {
  auto indicator = plugIndicator();
  indicator->setOpenable(false);
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->ListBox1->count() == 1; }));
  // Gives the failed open time to settle before the state is checked.
  Pump(50);
  EXPECT_NE(form_->session().link().activeDevice(), nullptr);
  EXPECT_FALSE(connected());
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), "Brak polaczenia");
  form_->GroupBox1->Button_Refresh->click();  // DeviceReady 0: nothing is written
  EXPECT_TRUE(written(indicator).empty());
}

TEST_F(DeviceLinkTest, UnplugWhileConnectedShowsNotConnected) {
  auto indicator = plugIndicator(100);
  plug(VirtualHidDevice::Plain("Mouse", 1, 2));
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->session().linkActive() && connected(); }));
  controller_->unplug(indicator);
  ASSERT_TRUE(WaitUntil([&] { return !connected(); }));
  EXPECT_FALSE(form_->session().linkActive());
  // The mouse stays listed after the indicator goes.
  EXPECT_EQ(form_->ListBox1->count(), 1);
  EXPECT_EQ(statusColour(), kRed);
  EXPECT_EQ(form_->StatusBar->panelText(1), QString::fromUtf8("Rozłączony"));
}

TEST_F(DeviceLinkTest, TwoIndicatorsTheLaterOneIsActiveAndBothAreAsked) {
  auto first = plugIndicator();
  auto second = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->ListBox1->count() == 2 && connected(); }));
  // Both indicators are asked for their configuration once, and the one found later becomes the
  // active device.
  EXPECT_EQ(form_->session().link().activeDevice(),
            form_->session().link().deviceObjects()[1].get());
  EXPECT_EQ(written(first).size(), 1u);
  EXPECT_EQ(written(second).size(), 1u);
}

TEST_F(DeviceLinkTest, CommandsNeedAKnownOutputReportLength) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  ASSERT_TRUE(settle(indicator));
  indicator->clearWrittenReports();
  // With no known output report length, even the configuration request is not written.
  indicator->setOutputReportLength(std::nullopt);
  form_->GroupBox1->Button_Refresh->click();
  EXPECT_TRUE(written(indicator).empty());
  indicator->setOutputReportLength(8);  // too short for the 14-byte frame
  QTest::mouseClick(form_->TabSheet_Configuration->Btn_SavePK, Qt::LeftButton);
  EXPECT_TRUE(written(indicator).empty());
  // With a long enough length, the 14-byte frame goes out padded to the whole 65-byte report.
  indicator->setOutputReportLength(65);
  QTest::mouseClick(form_->TabSheet_Configuration->Btn_SavePK, Qt::LeftButton);
  ASSERT_EQ(written(indicator).size(), 1u);
  EXPECT_EQ(written(indicator)[0].size(), 65u);
}

TEST_F(DeviceLinkTest, AcknowledgementsShowTheirTextAndAskForTheConfiguration) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  ASSERT_TRUE(settle(indicator));
  struct Case {
    std::uint8_t code;
    const char* text;
    std::size_t requests;
  };
  // Each acknowledgement sets its status text as soon as it is dispatched. All of them except the
  // min/max reset are followed by one configuration request.
  for (const Case& c :
       {Case{0x81, "Parametry przekaznikow zapisane", 1},
        Case{0x82, "Konfiguracja pomiarow zapisana", 1},
        Case{0x83, "Konfiguracja RS485 zapisana", 1}, Case{0x91, "Wartosc MIN/MAX zresetowana", 0},
        Case{0x92, "Dane fabryczne przywrocone", 1}}) {
    indicator->clearWrittenReports();
    // The two bytes after the code are arbitrary; only the code byte chooses the text.
    form_->session().link().dispatch(Bytes{c.code, 0xAA, 0x55});
    EXPECT_EQ(form_->StatusBar->panelText(0), c.text);
    const auto reports = written(indicator);
    ASSERT_EQ(reports.size(), c.requests) << int(c.code);
    if (c.requests) {
      EXPECT_EQ(reports[0][1], kl::device::CMD_CONFIG);
    }
  }
}

TEST_F(DeviceLinkTest, UnknownAndShortReportsChangeNothing) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  ASSERT_TRUE(settle(indicator));
  indicator->clearWrittenReports();
  const QString status = form_->GroupBox1->USBCOM_Status->text();
  const QString panel0 = form_->StatusBar->panelText(0);
  // The flag is cleared first, so a report wrongly taken as a measurement would set it again and
  // fail the check below.
  form_->session().setLinkActive(false);
  for (const Bytes& report : {Bytes{0x84, 1, 2}, Bytes{0x00}, Bytes{0xFF}, Bytes{},
                              Bytes{0x20, 0x0F, 0, 0}, Bytes(21, 0x20), Bytes{0x1E, 0x65}}) {
    form_->session().link().dispatch(report);
  }
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), status);
  EXPECT_EQ(form_->StatusBar->panelText(0), panel0);
  EXPECT_FALSE(form_->session().linkActive());
  EXPECT_EQ(form_->session().io(), 0);
  EXPECT_TRUE(written(indicator).empty());
}

TEST_F(DeviceLinkTest, ConfigurationReportReplacesTheWholeConnectionText) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  ASSERT_TRUE(settle(indicator));
  Bytes report = configReport(indicator);
  // The byte at index 1 sets the version that is shown. The same byte 0x64 gives text ending
  // "ver.1", and zero gives "ver.0" with a firmwareVersion of 0.
  for (auto [byte, ending] :
       {std::pair{std::uint8_t{0x64}, "ver.1"}, std::pair{std::uint8_t{0x00}, "ver.0"}}) {
    report[1] = byte;
    form_->session().link().dispatch(report);
    EXPECT_TRUE(form_->GroupBox1->USBCOM_Status->text().endsWith(ending));
    // A single "ver." proves the text was replaced rather than appended to.
    EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text().count("ver."), 1);
  }
  EXPECT_FLOAT_EQ(form_->session().firmwareVersion(), 0.0f);
}

TEST_F(DeviceLinkTest, MeasurementReportsOverwriteTheSampleAndSetTheLink) {
  start();
  form_->session().setLinkActive(false);
  kl::device::Measurement m;
  m.io = 0x05;
  // The fields, in order, are Value, Minimum, Maximum, RawValue and BarPosition, as the checks
  // below read them.
  m.sample = {1.5f, -2.0f, 3.0f, 4.0f, 15531};
  form_->session().link().dispatch(kl::device::EncodeMeasurementReport(m));
  m.io = 0x02;
  m.sample = {7.0f, 8.0f, 9.0f, 10.0f, 12};
  form_->session().link().dispatch(kl::device::EncodeMeasurementReport(m));
  // Any measurement sets the link active, and the later report replaces the whole sample and io.
  EXPECT_TRUE(form_->session().linkActive());
  EXPECT_EQ(form_->session().io(), 0x02);
  EXPECT_EQ(form_->session().sample().Value, 7.0f);
  EXPECT_EQ(form_->session().sample().Minimum, 8.0f);
  EXPECT_EQ(form_->session().sample().Maximum, 9.0f);
  EXPECT_EQ(form_->session().sample().RawValue, 10.0f);
  EXPECT_EQ(form_->session().sample().BarPosition, 12u);
}

TEST_F(DeviceLinkTest, LanguageChangeRebuildsTheConnectionTextWithTheVersion) {
  // The file gives Polski only the connect text, and the version is appended to that text when it
  // is rebuilt.
  writeFile("lang.ini", "[Polski]\r\nUSBCOM_STATUS_CONNECT=Połączono\r\n");
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }));
  form_->ComboBoxLanguage->setCurrentIndex(0);
  // activated is emitted by hand, as a user's choice in the list would emit it; setCurrentIndex
  // alone does not emit it.
  emit form_->ComboBoxLanguage->activated(0);
  EXPECT_TRUE(
      form_->GroupBox1->USBCOM_Status->text().startsWith(QString::fromUtf8("Połączono ver.1")));
  EXPECT_EQ(form_->StatusBar->panelText(1), "Polaczony");  // the file has no text of its own
}

// Panel 1 follows a language switch at once, in either connection state.
TEST_F(DeviceLinkTest, LanguageChangeTranslatesTheConnectionPanelAtOnce) {
  // Copies the language file from the source tree. Index 0 selects Polish and index 1 selects
  // English.
  QFile::copy(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"), path("lang.ini"));
  auto indicator = plugIndicator();
  start();  // English at the first start
  ASSERT_TRUE(WaitUntil([&] { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }));
  EXPECT_EQ(form_->StatusBar->panelText(1), "Connected");
  form_->ComboBoxLanguage->setCurrentIndex(0);
  emit form_->ComboBoxLanguage->activated(0);
  EXPECT_EQ(form_->StatusBar->panelText(1), QString::fromUtf8("Połączony"));
  controller_->unplug(indicator);
  ASSERT_TRUE(WaitUntil([&] { return !connected(); }));
  EXPECT_EQ(form_->StatusBar->panelText(1), QString::fromUtf8("Rozłączony"));
  form_->ComboBoxLanguage->setCurrentIndex(1);
  emit form_->ComboBoxLanguage->activated(1);
  EXPECT_EQ(form_->StatusBar->panelText(1), "Disconnected");
}

TEST_F(DeviceLinkTest, PlugUnplugWhileStreamingEndsInTheRightState) {
  // Each cycle unplugs a streaming indicator, then plugs a new device object. The new one must
  // connect and stream again before the next cycle starts.
  auto indicator = plugIndicator(1000);
  start();
  for (int cycle = 0; cycle < 20; ++cycle) {
    ASSERT_TRUE(WaitUntil([&] { return connected() && form_->session().linkActive(); })) << cycle;
    controller_->unplug(indicator);
    ASSERT_TRUE(WaitUntil([&] { return !connected(); })) << cycle;
    indicator = kl::hid::VirtualHidDevice::Indicator(1000);
    controller_->plug(indicator);
  }
}

// Without a udev daemon, an unplug and re-plug within one poll may raise no device change.
// The failed read of the old connection brings the indicator back by itself.
TEST_F(DeviceLinkTest, AQuickReplugThatRaisesNoChangeStillReconnects) {
  auto indicator = plugIndicator(100);
  start();
  ASSERT_TRUE(WaitUntil([&] { return connected() && form_->session().linkActive(); }));
  ASSERT_TRUE(settle(indicator));
  indicator->clearWrittenReports();
  // Presence is toggled on the device alone, so the controller reports no change. Only the old
  // connection's failed read can bring the indicator back.
  indicator->setPresent(false);  // behind the controller's back
  indicator->setPresent(true);
  ASSERT_TRUE(WaitUntil([&] { return !written(indicator).empty(); }));
  EXPECT_EQ(written(indicator)[0][1], kl::device::CMD_CONFIG);  // asked again on reconnecting
  EXPECT_TRUE(connected());
  // The flag is cleared so that only measurements arriving after reconnection can set it.
  form_->session().setLinkActive(false);
  EXPECT_TRUE(WaitUntil([&] { return form_->session().linkActive(); }));  // measurements flow again
}

// The window stalls while the indicator goes on sending: the queue keeps the newest reports,
// and the loss is counted per connection, shown on the Info tab and written to stderr once.
TEST_F(DeviceLinkTest, ReportsLostWhileTheWindowStalledAreCountedAndShown) {
  auto indicator = plugIndicator();
  start();
  ASSERT_TRUE(WaitUntil([&] { return form_->GroupBox1->USBCOM_Status->text().contains("ver."); }));
  ASSERT_TRUE(settle(indicator));
  constexpr std::size_t kOver = 250;
  // kOver reports beyond the queue's limit. Because the queue keeps the newest reports, exactly
  // kOver of them are lost.
  const std::size_t total = kl::hid::kMaxQueuedReports + kOver;
  const std::uint64_t readBefore = indicator->reportsRead();
  const Bytes measurement = kl::device::EncodeMeasurementReport(kl::device::Measurement{});
  for (std::size_t n = 0; n < total; ++n) indicator->injectReport(1, measurement);
  // The window's thread stays away from its event loop until the reader has read them all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Sleeping outside the event loop keeps the window from handling any report until the reader has
  // read all of them. The deadline bounds the wait at ten seconds.
  while (indicator->reportsRead() < readBefore + total &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::testing::internal::CaptureStderr();
  const bool counted = WaitUntil([&] { return form_->session().link().lostReports() == kOver; });
  Pump(30);
  const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
  ASSERT_TRUE(counted) << form_->session().link().lostReports();
  EXPECT_EQ(err.count("input reports lost"), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("250 input reports lost from 20")) << err.toStdString();
  const QString info = form_->TabSheet_Info->Memo_Info->toPlainText();
  EXPECT_TRUE(info.contains("Raporty utracone od polaczenia: 250 (ostatnio 20"))
      << info.toStdString();
  EXPECT_TRUE(info.startsWith(" \nKL709R-PC ver.:")) << "the Info text stays";

  // After the unplug, the counter reads zero again and the Info text no longer carries the loss
  // line.
  controller_->unplug(indicator);  // a new connection counts from zero
  ASSERT_TRUE(WaitUntil([&] { return !connected(); }));
  EXPECT_EQ(form_->session().link().lostReports(), 0u);
  EXPECT_FALSE(form_->TabSheet_Info->Memo_Info->toPlainText().contains("utracone"));
}

}  // namespace
}  // namespace kl::testing
