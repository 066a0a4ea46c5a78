// The device link as the window runs it: finding the indicator at every device change,
// showing the connection state, sending commands, and dispatching every input report.

#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <chrono>
#include <cstdio>

#include "configuration/core/ValueFormat.h"
#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "shell/core/LanguageTexts.h"
#include "shell/ui/Colours.h"
#include "shell/ui/TForm1.h"
#include "shell/ui/Widgets.h"
#include "trend/ui/TrendTab.h"

using namespace kl::device;
using namespace kl::shell;

namespace {

// Four upper-case hexadecimal digits.
QString hex4(std::uint16_t value) {
  return QString::number(value, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

}  // namespace

void TForm1::releaseDevices() {
  ActiveDevice = nullptr;
  // Destroying a device object stops its reader; no report of it is handled afterwards.
  for (auto& device : deviceObjects_) device.reset();
  deviceObjects_.clear();
}

void TForm1::showConnected() {
  StatusBar->setPanelText(1, Translate(kStatusBarConnect.key, kStatusBarConnect.fallback));
  USBCOM_Status->setText(Translate(kUsbStatusConnect.key, kUsbStatusConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourConnected);
}

void TForm1::showNotConnected() {
  StatusBar->setPanelText(1, Translate(kStatusBarDisconnect.key, kStatusBarDisconnect.fallback));
  USBCOM_Status->setText(Translate(kUsbStatusNoConnect.key, kUsbStatusNoConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourOffRed);
  TabSheet_Trend->linkDown();
}

void TForm1::subscribe(kl::hid::HidDevice* device) {
  // A failed read means the indicator is gone, or was unplugged and plugged in again so
  // quickly that no change was noticed: look for devices again at once.
  device->setGoneEvent([this] { guarded([this] { controller_->rescan(); }); });
  device->setDataEvent([this, device](std::uint8_t reportId, std::span<const std::uint8_t> data) {
    guarded([&] {
      const kl::hid::DeliveredReportInfo info = kl::hid::CurrentReportInfo();
      if (info.lostBefore > 0) noteLostReports(info);
      DeviceDataReceived(device, reportId, data);
      profileReportReceived(data);  // after the handling above, which may ask for the config
    });
  });
}

void TForm1::noteLostReports(const kl::hid::DeliveredReportInfo& info) {
  lostReports_ += info.lostBefore;
  const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - info.firstLostReadTime);
  lastLossAt_ = QDateTime::currentDateTime().addMSecs(-ago.count());
  // One line per burst: the reports dropped one after another while the window stalled.
  std::fprintf(stderr,
               "kl709r-pc: %llu input reports lost from %s on (the window did not take them "
               "in time); %llu lost since the indicator was connected\n",
               static_cast<unsigned long long>(info.lostBefore),
               lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
               static_cast<unsigned long long>(lostReports_));
  std::fflush(stderr);
  showLostReports();
}

void TForm1::showLostReports() {
  if (lossLineShown_) {
    QTextCursor cursor(Memo_Info->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);  // with the line break before it
    cursor.removeSelectedText();
    lossLineShown_ = false;
  }
  if (lostReports_ == 0) return;
  Memo_Info->appendPlainText(Translate(kInfoLostReports.key, kInfoLostReports.fallback)
                                 .arg(lostReports_)
                                 .arg(lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  lossLineShown_ = true;
}

void TForm1::JvHidDeviceController1DeviceChange(QObject*) {
  profileDeviceGone();  // a profile being written stops here
  lastConfig_.reset();
  releaseDevices();
  lostReports_ = 0;  // counted per connection
  showLostReports();
  ListBox1->clear();
  controller_->enumerate([this](const kl::hid::HidDeviceInfo& device, int index) {
    return JvHidDeviceController1Enumerate(device, index);
  });
  bool matched = false;
  for (int i = 0; i < ListBox1->count(); ++i) {
    kl::hid::HidDevice* device = deviceObjects_[std::size_t(i)].get();
    if (ListBox1->item(i)->text() != QLatin1String(kIndicatorProductName) || !device) continue;
    if (ActiveDevice) ActiveDevice->setDataEvent({});
    matched = true;
    ActiveDevice = device;
    if (device->hasReadWriteAccess()) {
      subscribe(device);
      showConnected();
      DeviceReady = 0xFF;
      const std::size_t length = EncodeConfigRequest(CommandFrame);
      SendCommand(CommandFrame.data(), length);
    } else {
      device->setDataEvent({});
      showNotConnected();
      DeviceReady = 0;
      LinkActive = false;
    }
  }
  if (!matched) {
    showNotConnected();
    DeviceReady = 0;
    LinkActive = false;
  }
}

bool TForm1::JvHidDeviceController1Enumerate(const kl::hid::HidDeviceInfo& device, int index) {
  const QString name = !device.productName.empty()
                           ? QString::fromStdString(device.productName)
                           : QStringLiteral("Device VID=%1 PID=%2")
                                 .arg(hex4(device.vendorId), hex4(device.productId));
  ListBox1->addItem(name);
  deviceObjects_.push_back(controller_->checkOutByIndex(index));
  StatusBar->setPanelText(1, Translate(kStatusBarDisconnect.key, kStatusBarDisconnect.fallback));
  DeviceReady = 0;
  return true;
}

void TForm1::SendCommand(const std::uint8_t* frame, std::size_t length) {
  if (DeviceReady != 0xFF || !ActiveDevice) return;
  // The output report length is asked for at every command; without it nothing is written,
  // as a report of the wrong length would reach the indicator cut or not at all.
  const std::optional<std::size_t> reportLength = ActiveDevice->outputReportLength();
  if (!reportLength) return;
  const std::vector<std::uint8_t> report =
      BuildOutputReport(std::span<const std::uint8_t>(frame, length), *reportLength);
  if (report.empty()) return;
  ActiveDevice->write(report);  // a failed write shows only as a missing acknowledgement
}

void TForm1::Button_RefreshClick(QObject*) {
  const std::size_t length = EncodeConfigRequest(CommandFrame);
  SendCommand(CommandFrame.data(), length);
}

void TForm1::DeviceDataReceived(kl::hid::HidDevice*, std::uint8_t,
                                std::span<const std::uint8_t> data) {
  switch (ClassifyReport(data)) {
    case ReportKind::Configuration: {
      const std::optional<DeviceConfig> config = DecodeConfigReport(data);
      if (!config) return;  // shorter than its layout: ignored
      USBCOM_Status->setText(connectedTextWithVersion(config->Version));
      FirmwareVersion = kl::numbers::FirmwareVersionValue(config->Version);
      lastConfig_ = *config;
      ShowConfiguration(*config);
      TabSheet_Trend->setThresholds({true, config->P1, config->P2, config->P3H});
      return;
    }
    case ReportKind::Measurement: {
      const std::optional<Measurement> m = DecodeMeasurementReport(data);
      if (!m) return;
      IoStatus = m->io;
      LiveSample = m->sample;
      LinkActive = true;
      const std::int32_t recordsBefore = Scheduler.recordCounter();
      AcquisitionTick();
      TabSheet_Trend->addMeasurement(LiveSample.Value, LiveSample.RawValue, IoStatus,
                                     Scheduler.recordCounter() != recordsBefore);
      return;
    }
    case ReportKind::AckWithConfigRequest:
    case ReportKind::AckMinMaxReset: {
      const std::uint8_t code = data[0];
      const TextKey& text = code == CMD_SAVE_PK        ? kStatusBarPkSettings
                            : code == CMD_SAVE_MEASURE ? kStatusBarMeasSettings
                            : code == CMD_SAVE_RS485   ? kStatusBarRs485Settings
                            : code == CMD_FACTORY      ? kStatusBarFactory
                                                       : kStatusBarMinMaxReset;
      StatusBar->setPanelText(0, Translate(text.key, text.fallback));
      if (code != CMD_RESET_MINMAX) {
        const std::size_t length = EncodeConfigRequest(CommandFrame);
        SendCommand(CommandFrame.data(), length);
      }
      return;
    }
    case ReportKind::Ignored:
      return;
  }
}
