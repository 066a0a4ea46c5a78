// SPDX-License-Identifier: GPL-3.0-or-later
// The device link as the window shows it: the connection state, the device list, and what
// each input report changes in the window. Finding the indicator, sending commands and sorting
// the reports is the link's (device/link), shared with the headless recorder.

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <chrono>
#include <cstdio>

#include "configuration/core/ValueFormat.h"
#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "shell/core/AppInfo.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/SettingsKeys.h"
#include "shell/ui/Colours.h"
#include "shell/ui/TForm1.h"
#include "shell/ui/Widgets.h"
#include "trend/ui/TrendTab.h"

using namespace kl::device;
using namespace kl::shell;

void TForm1::showConnected() {
  showConnectionPanel(kStatusBarConnect);
  USBCOM_Status->setText(Translate(kUsbStatusConnect.key, kUsbStatusConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourConnected);
}

void TForm1::showNotConnected() {
  showConnectionPanel(kStatusBarDisconnect);
  USBCOM_Status->setText(Translate(kUsbStatusNoConnect.key, kUsbStatusNoConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourOffRed);
  TabSheet_Trend->linkDown();
}

void TForm1::reportsLost(const kl::hid::DeliveredReportInfo& info) {
  guarded([&] { noteLostReports(info); });
}

void TForm1::noteLostReports(const kl::hid::DeliveredReportInfo& info) {
  const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - info.firstLostReadTime);
  lastLossAt_ = QDateTime::currentDateTime().addMSecs(-ago.count());
  // One line per burst: the reports dropped one after another while the window stalled.
  std::fprintf(stderr,
               "%s: %llu input reports lost from %s on (the window did not take them "
               "in time); %llu lost since the indicator was connected\n",
               kl::kProgramCommand, static_cast<unsigned long long>(info.lostBefore),
               lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
               static_cast<unsigned long long>(Link.lostReports()));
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
  if (Link.lostReports() == 0) return;
  Memo_Info->appendPlainText(Translate(kInfoLostReports.key, kInfoLostReports.fallback)
                                 .arg(Link.lostReports())
                                 .arg(lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  lossLineShown_ = true;
}

void TForm1::JvHidDeviceController1DeviceChange(QObject*) {
  profileDeviceGone();  // a profile being written stops here
  lastConfig_.reset();
  ListBox1->clear();
  Link.onDeviceChange();  // lists, opens and subscribes through the observer calls below
  showLostReports();      // the count starts afresh with every device change
}

std::optional<std::size_t> TForm1::chooseIndicator(
    const std::vector<kl::hid::HidDeviceInfo>& found) {
  std::vector<std::string> serials;
  serials.reserve(found.size());
  for (const kl::hid::HidDeviceInfo& info : found) serials.push_back(info.serialNumber);
  const std::optional<std::size_t> chosen = indicatorChoice_.resolve(std::move(serials));
  showIndicatorChoice();
  return chosen;
}

void TForm1::showIndicatorChoice() {
  const std::size_t count = indicatorChoice_.serials().size();
  const bool several = count >= 2;
  ComboBox_Indicator->clear();
  if (several) {
    const std::string noSerial =
        Translate(kIndicatorNoSerial.key, kIndicatorNoSerial.fallback).toStdString();
    for (std::size_t i = 0; i < count; ++i) {
      ComboBox_Indicator->addItem(QString::fromStdString(indicatorChoice_.entryText(i, noSerial)));
    }
    ComboBox_Indicator->setCurrentIndex(static_cast<int>(indicatorChoice_.current()));
  }
  ComboBox_Indicator->setVisible(several);
  Label_USBCOM->setVisible(!several);
}

void TForm1::indicatorChosen() {
  const int index = ComboBox_Indicator->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) == indicatorChoice_.current()) return;
  const std::string serial = indicatorChoice_.pick(static_cast<std::size_t>(index));
  {
    kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
    ini.writeString(settings::kSection, settings::kIndicatorSerial, serial);
  }
  // Another indicator is a device change, as if the one followed so far had been unplugged.
  JvHidDeviceController1DeviceChange(Link.controller());
}

void TForm1::deviceListed(const std::string& entryText) {
  ListBox1->addItem(QString::fromStdString(entryText));
  showConnectionPanel(kStatusBarDisconnect);
}

void TForm1::connected() {
  showConnected();
}

void TForm1::notConnected() {
  showNotConnected();
  LinkActive = false;
}

void TForm1::SendCommand(const std::uint8_t* frame, std::size_t length) {
  Link.sendCommand(frame, length);
}

void TForm1::Button_RefreshClick(QObject*) {
  const std::size_t length = EncodeConfigRequest(CommandFrame);
  SendCommand(CommandFrame.data(), length);
}

void TForm1::DeviceDataReceived(kl::hid::HidDevice*, std::uint8_t,
                                std::span<const std::uint8_t> report) {
  Link.dispatch(report);
}

void TForm1::configurationReceived(const DeviceConfig& config) {
  USBCOM_Status->setText(connectedTextWithVersion(config.Version));
  FirmwareVersion = kl::configuration::FirmwareVersionValue(config.Version);
  if (ActiveDevice) {
    indicatorChoice_.noteFirmware(
        ActiveDevice->info().serialNumber,
        kl::configuration::FormatValue(FirmwareVersion, 2, decimalSeparator()));
    if (indicatorChoice_.serials().size() >= 2) showIndicatorChoice();
  }
  lastConfig_ = config;
  ShowConfiguration(config);
  TabSheet_Trend->setThresholds({true, config.P1, config.P2, config.P3H});
}

void TForm1::measurementReceived(const Measurement& m) {
  IoStatus = m.io;
  LiveSample = m.sample;
  LinkActive = true;
  const bool recorded = AcquisitionTick(m);
  TabSheet_Trend->addMeasurement(LiveSample.Value, LiveSample.RawValue, IoStatus, recorded);
}

void TForm1::acknowledgementReceived(const AckResponse& response) {
  StatusBar->setPanelText(0, Translate(response.status));
}
