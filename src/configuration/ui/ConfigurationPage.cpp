// SPDX-License-Identifier: GPL-3.0-or-later
// The settings tab: shows each configuration report and writes the settings back in four
// groups; the factory reset.

#include "configuration/ui/ConfigurationPage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "configuration/core/ListIndex.h"
#include "configuration/core/ParameterParse.h"
#include "configuration/core/Profile.h"
#include "configuration/ui/ProfileDialog.h"
#include "device/protocol/Commands.h"
#include "session/core/Session.h"
#include "shell/core/LanguageTexts.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"
#include "widgets/ui/Widgets.h"

namespace kl::ui {

using namespace kl::device;

namespace {

// The Modbus address list starts at 1; every other list of the page starts at 0.
// The address list's first entry (its index 0).
const int kFirstModbusAddress = static_cast<int>(profile::InfoOf(profile::Parameter::Address).min);

// Selects the entry of value in a list of consecutive values from firstValue; a value the
// list does not hold leaves it as it was.
void SelectValue(QComboBox* list, int value, int firstValue = 0) {
  // ListIndexOf turns a value into an entry index within the list's count. For example, address 5
  // in a list starting at 1 becomes entry 4. An empty result leaves the current selection
  // untouched.
  if (const auto index = configuration::ListIndexOf(value, firstValue, list->count())) {
    list->setCurrentIndex(*index);
  }
}

std::uint8_t IndexByte(const QComboBox* list) {
  // Each list holds consecutive values from 0, so the selected index is the value byte the
  // indicator receives.
  return static_cast<std::uint8_t>(list->currentIndex());  // -1 goes out as 0xFF
}

}  // namespace

// The order matters here. All four groups and the timer must exist before connectControls, which
// connects signals of those very pointers.
ConfigurationPage::ConfigurationPage(session::Session& session, const PageContext& context,
                                     QWidget* parent)
    : QWidget(parent), session_(session), context_(context) {
  setObjectName(QStringLiteral("TabSheet_Configuration"));
  buildRelayGroup();
  buildMeasurementGroup();
  buildRs485Group();
  buildOtherGroup();
  // A single-shot timer for the profile write. It is handed to FollowSteps together with the
  // writer, and its timeout drives profileTimeout.
  profileTimer_ = new QTimer(this);
  profileTimer_->setSingleShot(true);
  connectControls();
}

ConfigurationPage::~ConfigurationPage() = default;

void ConfigurationPage::connectControls() {
  // Every button handler runs inside context_.guarded, the same wrapper used for the profile
  // actions and the timer.
  auto onClick = [this](QPushButton* button, void (ConfigurationPage::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { context_.guarded([&] { (this->*handler)(); }); });
  };
  onClick(Btn_SavePK, &ConfigurationPage::savePk);
  onClick(Btn_SaveMeasure, &ConfigurationPage::saveMeasure);
  onClick(Btn_SaveRS485, &ConfigurationPage::saveRs485);
  onClick(Btn_SaveOthers, &ConfigurationPage::saveOthers);
  onClick(Button_FactorSettings, &ConfigurationPage::factorySettings);
  // A check box's clicked signal comes only from the user, after the toggle: the two input
  // modes exclude each other.
  connect(Checkbox_0_10V, &QCheckBox::clicked, this, [this] {
    // setChecked does not emit clicked, so unchecking the other box does not trigger its own
    // handler. Clicking a box that is already checked clears it and leaves both boxes clear.
    if (Checkbox_0_20mA->isChecked()) Checkbox_0_20mA->setChecked(false);
  });
  connect(Checkbox_0_20mA, &QCheckBox::clicked, this, [this] {
    if (Checkbox_0_10V->isChecked()) Checkbox_0_10V->setChecked(false);
  });
  connect(Action_ProfileSave, &QAction::triggered, this,
          [this] { context_.guarded([this] { saveProfile(); }); });
  connect(Action_ProfileLoad, &QAction::triggered, this,
          [this] { context_.guarded([this] { loadProfile(); }); });
  connect(profileTimer_, &QTimer::timeout, this,
          [this] { context_.guarded([this] { profileTimeout(); }); });

  connect(&session_, &session::Session::configurationChanged, this,
          &ConfigurationPage::showConfiguration);
  // A profile being written stops at a device change.
  connect(&session_, &session::Session::deviceChanging, this,
          &ConfigurationPage::profileDeviceGone);
  // Every handled report is offered to the profile writer. profileReportReceived ignores it unless
  // a write is running.
  connect(&session_, &session::Session::reportHandled, this,
          &ConfigurationPage::profileReportReceived);
}

void ConfigurationPage::showConfiguration(const DeviceConfig& config) {
  SelectValue(ComboBoxDisplay, config.LedBrightness);
  CheckBox_Beep->setChecked(config.Beep);
  SelectValue(ComboBoxModbusAddress, config.ModbusAddress, kFirstModbusAddress);
  SelectValue(ComboBoxBaudrate, config.BaudRateIndex);
  SelectValue(ComboBox_Decp, config.DecimalPlaces);
  SelectValue(ComboBoxFilter, config.Filter);
  SelectValue(ComboBoxPKMode, config.PkMode);
  // InputMode 0 checks the 0-10V box; any nonzero value checks the 0-20mA box instead.
  Checkbox_0_10V->setChecked(!config.InputMode);
  Checkbox_0_20mA->setChecked(config.InputMode);
  // In the session's decimal places, which follow the report's within the list.
  Edit_UHI->setText(session_.formatValue(config.UHi));
  Edit_ULO->setText(session_.formatValue(config.ULo));
  Edit_PHI->setText(session_.formatValue(config.PHi));
  Edit_PLO->setText(session_.formatValue(config.PLo));
  Edit_P1->setText(session_.formatValue(config.P1));
  Edit_P2->setText(session_.formatValue(config.P2));
  Edit_P3H->setText(session_.formatValue(config.P3H));
}

// The colour is reset first, so a field that was rejected earlier and has since been corrected
// loses its red. The text is parsed with the session's decimal separator. The clamped value is
// written back in the session's format, so the field shows exactly what will be sent.
bool ConfigurationPage::readParameter(QLineEdit* field, float& value) {
  SetFieldColour(field, palette().color(QPalette::Base));
  const std::optional<float> parsed =
      configuration::ParseParameterText(field->text().toStdString(), session_.decimalSeparator());
  if (!parsed) {
    SetFieldColour(field, kColourOffRed);
    context_.showMessage(QMessageBox::Warning, context_.translate(shell::kMessageBoxParam),
                         context_.translate(shell::kMessageBoxBadParam));
    return false;
  }
  value = configuration::ClampParameter(*parsed);
  field->setText(session_.formatValue(value));
  return true;
}

// The frame starts zeroed. The encoder fills it and returns how many bytes it used, and only that
// prefix goes to the session.
void ConfigurationPage::sendCommand(const std::function<std::size_t(CommandFrame&)>& encode) {
  CommandFrame frame{};
  const std::size_t length = encode(frame);
  session_.sendCommand(frame.data(), length);
}

void ConfigurationPage::savePk() {
  float p1 = 0, p2 = 0, p3h = 0;
  // The || chain stops at the first bad field. Only that field turns red, one warning appears, and
  // no command is sent.
  if (!readParameter(Edit_P1, p1) || !readParameter(Edit_P2, p2) || !readParameter(Edit_P3H, p3h))
    return;
  sendCommand([&](CommandFrame& frame) {
    return EncodeSavePk(frame, p1, p2, p3h, IndexByte(ComboBoxPKMode));
  });
}

void ConfigurationPage::saveMeasure() {
  // The byte is 0 only while the 0-10V box is checked. With both boxes clear it is 1.
  const std::uint8_t inputMode = Checkbox_0_10V->isChecked() ? 0 : 1;
  const std::uint8_t filter = IndexByte(ComboBoxFilter);
  const std::uint8_t decimals = IndexByte(ComboBox_Decp);
  float uLo = 0, uHi = 0, pLo = 0, pHi = 0;
  if (!readParameter(Edit_ULO, uLo) || !readParameter(Edit_UHI, uHi) ||
      !readParameter(Edit_PLO, pLo) || !readParameter(Edit_PHI, pHi))
    return;
  sendCommand([&](CommandFrame& frame) {
    return EncodeSaveMeasure(frame, inputMode, filter, decimals, uLo, uHi, pLo, pHi);
  });
}

void ConfigurationPage::saveRs485() {
  // The address byte is the entry index plus the list's first value. For example, entry 0 of a
  // list starting at 1 sends address 1.
  const auto address =
      static_cast<std::uint8_t>(ComboBoxModbusAddress->currentIndex() + kFirstModbusAddress);
  sendCommand([&](CommandFrame& frame) {
    return EncodeSaveRs485(frame, IndexByte(ComboBoxBaudrate), address);
  });
}

void ConfigurationPage::saveOthers() {
  sendCommand([&](CommandFrame& frame) {
    // The beep check box is sent as 1 or 0, next to the LED brightness index.
    return EncodeSaveOthers(frame, CheckBox_Beep->isChecked() ? 1 : 0, IndexByte(ComboBoxDisplay));
  });
}

void ConfigurationPage::factorySettings() {
  // The question's default button is Ok. Only an explicit Ok sends the factory command; Cancel or
  // closing the box sends nothing.
  const QMessageBox::StandardButton answer =
      context_.showMessage(QMessageBox::Question, context_.translate(shell::kMessageBoxConfig),
                           context_.translate(shell::kMessageBoxFactory),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
  if (answer != QMessageBox::Ok) return;
  sendCommand([](CommandFrame& frame) { return EncodeFactory(frame); });
}

}  // namespace kl::ui
