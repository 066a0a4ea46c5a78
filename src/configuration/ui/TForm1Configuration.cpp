// SPDX-License-Identifier: GPL-3.0-or-later
// The settings tab: shows each configuration report and writes the settings back in four
// groups; the min/max reset and the factory reset.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "configuration/core/ListIndex.h"
#include "configuration/core/ParameterParse.h"
#include "device/protocol/Reports.h"
#include "shell/core/LanguageTexts.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/Colours.h"

using namespace kl::device;

namespace {

// The Modbus address list starts at 1; every other list of the page starts at 0.
constexpr int kFirstModbusAddress = 1;

// Selects the entry of value in a list of consecutive values from firstValue; a value the
// list does not hold leaves it as it was.
void SelectValue(QComboBox* list, int value, int firstValue = 0) {
  // An empty result from ListIndexOf leaves the current selection, so the list keeps showing its
  // older value.
  if (const auto index = kl::configuration::ListIndexOf(value, firstValue, list->count())) {
    list->setCurrentIndex(*index);
  }
}

std::uint8_t IndexByte(const QComboBox* list) {
  // The list position itself is the byte sent, so the order of each list's entries is the order of
  // the device's codes.
  return static_cast<std::uint8_t>(list->currentIndex());  // -1 goes out as 0xFF
}

}  // namespace

// Fills every control of the tab from one configuration report. The edit fields are overwritten
// even while the user is editing them.
void TForm1::ShowConfiguration(const DeviceConfig& config) {
  SelectValue(ComboBoxDisplay, config.LedBrightness);
  CheckBox_Beep->setChecked(config.Beep);
  SelectValue(ComboBoxModbusAddress, config.ModbusAddress, kFirstModbusAddress);
  SelectValue(ComboBoxBaudrate, config.BaudRateIndex);
  SelectValue(ComboBox_Decp, config.DecimalPlaces);
  SelectValue(ComboBoxFilter, config.Filter);
  SelectValue(ComboBoxPKMode, config.PkMode);
  // One flag drives both boxes: InputMode false checks 0-10V, true checks 0-20mA.
  Checkbox_0_10V->setChecked(!config.InputMode);
  Checkbox_0_20mA->setChecked(config.InputMode);
  Edit_UHI->setText(formatValue(config.UHi));
  Edit_ULO->setText(formatValue(config.ULo));
  Edit_PHI->setText(formatValue(config.PHi));
  Edit_PLO->setText(formatValue(config.PLo));
  Edit_P1->setText(formatValue(config.P1));
  Edit_P2->setText(formatValue(config.P2));
  Edit_P3H->setText(formatValue(config.P3H));
}

bool TForm1::ReadParameter(QLineEdit* field, float& value) {
  // The colour is reset first, so a field corrected since an earlier failure loses its red.
  setFieldColour(field, palette().color(QPalette::Base));
  const std::optional<float> parsed = kl::configuration::ParseParameterText(
      field->text().toStdString(), session_->decimalSeparator());
  // On a parse failure, value is left untouched and the caller gets false.
  if (!parsed) {
    setFieldColour(field, kl::ui::kColourOffRed);
    using kl::shell::kMessageBoxBadParam;
    using kl::shell::kMessageBoxParam;
    showMessageBox(QMessageBox::Warning, Translate(kMessageBoxParam),
                   Translate(kMessageBoxBadParam), QMessageBox::Ok, QMessageBox::Ok);
    return false;
  }
  // The field is rewritten with the clamped value, so it shows what is actually sent.
  value = kl::configuration::ClampParameter(*parsed);
  field->setText(formatValue(value));
  return true;
}

void TForm1::Btn_SavePKClick(QObject*) {
  float p1 = 0, p2 = 0, p3h = 0;
  // The || chain stops at the first unreadable field: one warning, no command sent, and later
  // fields are not read or recoloured.
  if (!ReadParameter(Edit_P1, p1) || !ReadParameter(Edit_P2, p2) || !ReadParameter(Edit_P3H, p3h))
    return;
  // The encoder writes the frame into CommandFrame and returns how many of its bytes to send.
  const std::size_t length = EncodeSavePk(CommandFrame, p1, p2, p3h, IndexByte(ComboBoxPKMode));
  SendCommand(CommandFrame.data(), length);
}

void TForm1::Btn_SaveMeasureClick(QObject*) {
  // Any state other than 0-10V checked, including neither box checked, sends 1.
  const std::uint8_t inputMode = Checkbox_0_10V->isChecked() ? 0 : 1;
  const std::uint8_t filter = IndexByte(ComboBoxFilter);
  const std::uint8_t decimals = IndexByte(ComboBox_Decp);
  float uLo = 0, uHi = 0, pLo = 0, pHi = 0;
  // Same short-circuit as for the relay settings: one bad field sends nothing.
  if (!ReadParameter(Edit_ULO, uLo) || !ReadParameter(Edit_UHI, uHi) ||
      !ReadParameter(Edit_PLO, pLo) || !ReadParameter(Edit_PHI, pHi))
    return;
  const std::size_t length =
      EncodeSaveMeasure(CommandFrame, inputMode, filter, decimals, uLo, uHi, pLo, pHi);
  SendCommand(CommandFrame.data(), length);
}

void TForm1::Btn_SaveRS485Click(QObject*) {
  // The inverse of SelectValue's offset: list entry 4 sends address 5, and no selection (-1) sends
  // 0.
  const auto address =
      static_cast<std::uint8_t>(ComboBoxModbusAddress->currentIndex() + kFirstModbusAddress);
  const std::size_t length = EncodeSaveRs485(CommandFrame, IndexByte(ComboBoxBaudrate), address);
  SendCommand(CommandFrame.data(), length);
}

void TForm1::Btn_SaveOthersClick(QObject*) {
  // The beep goes out as 1 or 0.
  const std::size_t length = EncodeSaveOthers(CommandFrame, CheckBox_Beep->isChecked() ? 1 : 0,
                                              IndexByte(ComboBoxDisplay));
  SendCommand(CommandFrame.data(), length);
}

void TForm1::Checkbox_0_10VClick(QObject*) {
  // Only unchecks the other box; clearing the box clicked leaves both unchecked.
  if (Checkbox_0_20mA->isChecked()) Checkbox_0_20mA->setChecked(false);
}

void TForm1::Checkbox_0_20mAClick(QObject*) {
  if (Checkbox_0_10V->isChecked()) Checkbox_0_10V->setChecked(false);
}

void TForm1::ButtonResetMinMaxClick(QObject*) {
  // Sent at once, without the confirmation the factory reset asks for.
  const std::size_t length = EncodeResetMinMax(CommandFrame);
  SendCommand(CommandFrame.data(), length);
}

void TForm1::Button_FactorSettingsClick(QObject*) {
  using kl::shell::kMessageBoxConfig;
  using kl::shell::kMessageBoxFactory;
  const QMessageBox::StandardButton answer = showMessageBox(
      QMessageBox::Question, Translate(kMessageBoxConfig), Translate(kMessageBoxFactory),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
  // Anything other than Ok, including closing the box, cancels the reset.
  if (answer != QMessageBox::Ok) return;
  const std::size_t length = EncodeFactory(CommandFrame);
  SendCommand(CommandFrame.data(), length);
}
