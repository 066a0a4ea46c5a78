// SPDX-License-Identifier: GPL-3.0-or-later
// The device link as the window shows it: the connection state, the device list, and what
// each input report changes in the window. Finding the indicator, sending commands and sorting
// the reports is the link's (device/link), shared with the headless recorder.

#include <QDateTime>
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
#include "shell/core/LanguageTexts.h"
#include "shell/ui/TForm1.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/Widgets.h"

using namespace kl::device;
using namespace kl::shell;

// The field gets no version here; configurationReceived writes it once a configuration arrives.
void TForm1::showConnected() {
  showConnectionPanel(kStatusBarConnect);
  USBCOM_Status->setText(Translate(kUsbStatusConnect.key, kUsbStatusConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourConnected);
}

// Besides the disconnected texts, the trend tab is told the link is down.
void TForm1::showNotConnected() {
  showConnectionPanel(kStatusBarDisconnect);
  USBCOM_Status->setText(Translate(kUsbStatusNoConnect.key, kUsbStatusNoConnect.fallback));
  setFieldColour(USBCOM_Status, kl::ui::kColourOffRed);
  TabSheet_Trend->linkDown();
}

// The burst is dated from its first lost read. The steady-clock age of firstLostReadTime is taken
// off the wall clock, because the steady clock has no calendar time. For example, a loss 1500 ms
// ago, noticed at 12:00:01.500, is dated 12:00:00.000.
void TForm1::noteLostReports(const kl::hid::DeliveredReportInfo& info) {
  const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - info.firstLostReadTime);
  lastLossAt_ = QDateTime::currentDateTime().addMSecs(-ago.count());
  // One line per burst: the reports dropped one after another while the window stalled.
  std::fprintf(stderr,
               "kl709r-pc: %llu input reports lost from %s on (the window did not take them "
               "in time); %llu lost since the indicator was connected\n",
               static_cast<unsigned long long>(info.lostBefore),
               lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
               static_cast<unsigned long long>(session_->link().lostReports()));
  // The line is flushed at once, so it appears even while the window is busy.
  std::fflush(stderr);
  showLostReports();
}

// At most one loss line is kept. The line appended last time, taken as the memo's last block, is
// removed before the current total is appended. When the total is 0, no line remains.
void TForm1::showLostReports() {
  if (lossLineShown_) {
    QTextCursor cursor(Memo_Info->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);  // with the line break before it
    cursor.removeSelectedText();
    lossLineShown_ = false;
  }
  const std::uint64_t lost = session_->link().lostReports();
  if (lost == 0) return;
  Memo_Info->appendPlainText(Translate(kInfoLostReports.key, kInfoLostReports.fallback)
                                 .arg(lost)
                                 .arg(lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  lossLineShown_ = true;
}

// Each connection uses `this` as its context object, so it ends when the window is destroyed.
void TForm1::connectSession() {
  kl::session::Session* session = session_.get();
  // On a device change, any profile being written is stopped and the device list is emptied, so
  // that deviceAdded entries fill it from scratch.
  connect(session, &kl::session::Session::deviceChanging, this, [this] {
    profileDeviceGone();  // a profile being written stops here
    ListBox1->clear();
  });
  connect(session, &kl::session::Session::deviceChanged, this,
          [this] { showLostReports(); });  // the count starts afresh with every device change
  connect(session, &kl::session::Session::deviceAdded, this, &TForm1::deviceListed);
  connect(session, &kl::session::Session::connectionChanged, this, &TForm1::connectionChanged);
  connect(session, &kl::session::Session::configurationChanged, this,
          &TForm1::configurationReceived);
  connect(session, &kl::session::Session::measurementChanged, this, &TForm1::measurementReceived);
  connect(session, &kl::session::Session::acknowledged, this, &TForm1::acknowledgementReceived);
  connect(session, &kl::session::Session::reportsDropped, this,
          [this](const kl::hid::DeliveredReportInfo& info) {
            guarded([&] { noteLostReports(info); });
          });
  connect(session, &kl::session::Session::reportHandled, this, &TForm1::profileReportReceived);
}

// Listing a device sets the disconnected status bar text; only connectionChanged(true) sets the
// connected one.
void TForm1::deviceListed(const QString& entryText) {
  ListBox1->addItem(entryText);
  showConnectionPanel(kStatusBarDisconnect);
}

void TForm1::connectionChanged(bool connected) {
  if (connected) {
    showConnected();
  } else {
    showNotConnected();
  }
}

void TForm1::SendCommand(const std::uint8_t* frame, std::size_t length) {
  session_->sendCommand(frame, length);
}

// The request is encoded into the form's CommandFrame member, and exactly the returned number of
// bytes is sent. The sender argument is unused.
void TForm1::Button_RefreshClick(QObject*) {
  const std::size_t length = EncodeConfigRequest(CommandFrame);
  SendCommand(CommandFrame.data(), length);
}

// One configuration updates three things: the status text with its version, the configuration
// display, and the trend thresholds built from P1, P2 and P3H.
void TForm1::configurationReceived(const DeviceConfig& config) {
  USBCOM_Status->setText(connectedTextWithVersion(config.Version));
  ShowConfiguration(config);
  TabSheet_Trend->setThresholds({true, config.P1, config.P2, config.P3H});
}

// AcquisitionTick runs first because its result tells the trend tab whether this sample was
// recorded.
void TForm1::measurementReceived() {
  const bool recorded = AcquisitionTick();
  const kl::device::LiveSample& sample = session_->sample();
  TabSheet_Trend->addMeasurement(sample.Value, sample.RawValue, session_->io(), recorded);
}

// The acknowledgement's status text is translated and shown in status bar panel 0.
void TForm1::acknowledgementReceived(const AckResponse& response) {
  StatusBar->setPanelText(0, Translate(response.status));
}
