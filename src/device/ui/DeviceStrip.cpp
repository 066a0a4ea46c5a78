// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ui/DeviceStrip.h"

#include <QComboBox>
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

// The constructor places every widget at fixed coordinates and gives the status field the off
// colour. It installs this strip as the link's indicator chooser, then connects the session's
// connection and configuration signals, so the field changes only through showConnection and
// showConfiguration.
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
  // The drop-down starts empty and hidden. It appears in the label's place only when
  // showIndicatorChoice finds two or more serials.
  ComboBox_Indicator = ui::MakeCombo(this, "ComboBox_Indicator", {6, 13, 110, 21}, {});
  ComboBox_Indicator->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox_Indicator->hide();

  // At a device change the link passes the devices it found to this lambda, and the index
  // chooseIndicator returns, if any, is the one taken.
  session_.link().setIndicatorChooser(
      [this](const std::vector<hid::HidDeviceInfo>& found) { return chooseIndicator(found); });
  // `activated` comes only from the user's choice, never from setCurrentIndex.
  connect(ComboBox_Indicator, &QComboBox::activated, this,
          [this] { context_.guarded([this] { indicatorPicked(); }); });

  // Refresh starts from a zeroed frame, which EncodeConfigRequest fills, and sends as many bytes
  // as it returns.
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

// The whole IndicatorChoice is replaced by one built around the remembered serial, so any list
// held before is dropped.
void DeviceStrip::setRememberedIndicator(std::string serial) {
  indicatorChoice_ = IndicatorChoice(std::move(serial));
}

// Each device is reduced to its serial number in the order found, so an index IndicatorChoice
// returns is also an index into `found`. The drop-down is rebuilt before the choice goes back to
// the link.
std::optional<std::size_t> DeviceStrip::chooseIndicator(
    const std::vector<hid::HidDeviceInfo>& found) {
  std::vector<std::string> serials;
  serials.reserve(found.size());
  for (const hid::HidDeviceInfo& info : found) serials.push_back(info.serialNumber);
  const std::optional<std::size_t> chosen = indicatorChoice_.resolve(std::move(serials));
  showIndicatorChoice();
  return chosen;
}

// With two or more serials the drop-down is refilled, giving entryText the translated no-serial
// text, and the current entry is selected. With zero or one serial it stays empty and hidden, and
// the label shows instead.
void DeviceStrip::showIndicatorChoice() {
  const std::size_t count = indicatorChoice_.serials().size();
  const bool several = count >= 2;
  ComboBox_Indicator->clear();
  if (several) {
    const std::string noSerial = context_.translate(shell::kIndicatorNoSerial).toStdString();
    for (std::size_t i = 0; i < count; ++i) {
      ComboBox_Indicator->addItem(QString::fromStdString(indicatorChoice_.entryText(i, noSerial)));
    }
    ComboBox_Indicator->setCurrentIndex(static_cast<int>(indicatorChoice_.current()));
  }
  ComboBox_Indicator->setVisible(several);
  Label_USBCOM->setVisible(!several);
}

// If no entry is selected (index -1) or the user picked the entry already followed, nothing
// happens. Otherwise the picked serial is emitted first and the device change comes after. For
// example, with three indicators and entry 1 followed, picking 1 returns at once, while picking 2
// emits pick(2)'s serial.
void DeviceStrip::indicatorPicked() {
  const int index = ComboBox_Indicator->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) == indicatorChoice_.current()) return;
  emit indicatorChosen(indicatorChoice_.pick(static_cast<std::size_t>(index)));
  // Another indicator is a device change, as if the one followed so far had been unplugged.
  session_.deviceChange();
}

// The text gives only the state, with no version. showConfiguration adds the version once a
// configuration arrives.
void DeviceStrip::showConnection(bool connected) {
  using namespace kl::shell;
  USBCOM_Status->setText(context_.translate(connected ? kUsbStatusConnect : kUsbStatusNoConnect));
  ui::SetFieldColour(USBCOM_Status, connected ? ui::kColourConnected : ui::kColourOffRed);
}

// Each configuration rewrites the status with its version byte. When there is an active device,
// its formatted firmware version is recorded against its serial, and the drop-down is rebuilt only
// while it is shown.
void DeviceStrip::showConfiguration(const DeviceConfig& config) {
  USBCOM_Status->setText(connectedText(config.Version));
  if (const hid::HidDevice* device = session_.link().activeDevice()) {
    indicatorChoice_.noteFirmware(
        device->info().serialNumber,
        session_.formatValue(session_.firmwareVersion(), 2).toStdString());
    if (indicatorChoice_.serials().size() >= 2) showIndicatorChoice();
  }
}

// The translated connected text, the version prefix and the version byte in hundredths are joined,
// using the session's decimal separator.
QString DeviceStrip::connectedText(std::int8_t versionHundredths) const {
  using namespace kl::shell;
  return context_.translate(kUsbStatusConnect) + QString::fromLatin1(kVersionPrefix) +
         QString::fromStdString(
             configuration::FormatVersion(versionHundredths, session_.decimalSeparator()));
}

// The session keeps the version as a float. For a byte of 123, the product 1.23f * 100 may land a
// hair below or above 123, and lround gives 123 either way, where a plain cast could give 122.
void DeviceStrip::retranslate() {
  if (indicatorChoice_.serials().size() >= 2) showIndicatorChoice();  // its "no serial" entries
  // While disconnected, the language-change variant of the no-connection text is used, not the one
  // showConnection sets.
  if (!session_.isConnected()) {
    USBCOM_Status->setText(context_.translate(shell::kUsbStatusNoConnectOnLanguage));
    return;
  }
  // The firmware version holds a version byte times 0.01: rounding gives the byte back exactly.
  USBCOM_Status->setText(
      connectedText(static_cast<std::int8_t>(std::lround(session_.firmwareVersion() * 100.0f))));
}

}  // namespace kl::device
