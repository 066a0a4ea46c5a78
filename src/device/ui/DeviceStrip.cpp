// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ui/DeviceStrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "configuration/core/ValueFormat.h"
#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "session/core/Session.h"
#include "shell/core/LanguageTexts.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"
#include "widgets/ui/Pictures.h"

namespace kl::device {

DeviceStrip::DeviceStrip(session::Session& session, const ui::PageContext& context, QWidget* parent)
    : QGroupBox(parent), session_(session), context_(context) {
  setObjectName(QStringLiteral("GroupBox1"));
  setGeometry(1, 0, 392, 41);
  Label_USBCOM = ui::MakeLabel(this, "Label_USBCOM", {8, 17, 106, 13}, "Status polaczenia USB");
  USBCOM_Status = ui::MakeEdit(this, "USBCOM_Status", {120, 13, 185, 21}, "USBCOM_Status");
  USBCOM_Status->setReadOnly(true);
  ui::SetBackground(USBCOM_Status, ui::kColourOffRed);
  Button_Refresh = ui::MakeButton(this, "Button_Refresh", {312, 12, 73, 23}, "Odswiez");
  Button_Refresh->setIcon(ui::DrawButtonPicture(ui::ButtonPicture::Refresh));

  connect(Button_Refresh, &QPushButton::clicked, this, [this] {
    context_.guarded([this] {
      CommandFrame frame{};
      session_.sendCommand(frame.data(), EncodeConfigRequest(frame));
    });
  });
  connect(&session_, &session::Session::connectionChanged, this, &DeviceStrip::showConnection);
  connect(&session_, &session::Session::configurationChanged, this,
          &DeviceStrip::showConfiguration);
}

void DeviceStrip::showConnection(bool connected) {
  using namespace kl::shell;
  USBCOM_Status->setText(context_.translate(connected ? kUsbStatusConnect : kUsbStatusNoConnect));
  ui::SetFieldColour(USBCOM_Status, connected ? ui::kColourConnected : ui::kColourOffRed);
}

void DeviceStrip::showConfiguration(const DeviceConfig& config) {
  USBCOM_Status->setText(connectedText(config.Version));
}

QString DeviceStrip::connectedText(std::int8_t versionHundredths) const {
  using namespace kl::shell;
  return context_.translate(kUsbStatusConnect) + QString::fromLatin1(kVersionPrefix) +
         QString::fromStdString(
             configuration::FormatVersion(versionHundredths, session_.decimalSeparator()));
}

void DeviceStrip::retranslate() {
  if (!session_.isConnected()) {
    USBCOM_Status->setText(context_.translate(shell::kUsbStatusNoConnectOnLanguage));
    return;
  }
  // The firmware version holds a version byte times 0.01: rounding gives the byte back exactly.
  USBCOM_Status->setText(
      connectedText(static_cast<std::int8_t>(std::lround(session_.firmwareVersion() * 100.0f))));
}

}  // namespace kl::device
