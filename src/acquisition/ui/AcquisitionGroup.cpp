// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ui/AcquisitionGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "acquisition/core/LogFileName.h"
#include "acquisition/core/RateTable.h"
#include "session/core/Session.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/LocalTime.h"
#include "shell/core/SettingsKeys.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"
#include "widgets/ui/Pictures.h"
#include "widgets/ui/Widgets.h"

namespace kl::acquisition {

AcquisitionGroup::AcquisitionGroup(session::Session& session, const ui::PageContext& context,
                                   shell::AppPaths paths, QWidget* parent)
    : QGroupBox(parent), session_(session), context_(context), paths_(std::move(paths)) {
  setObjectName(QStringLiteral("GroupBox8"));
  setGeometry(0, 408, 561, 153);
  // Controls are built before connectControls, which uses their pointers to wire signals.
  buildControls();
  connectControls();
}

void AcquisitionGroup::buildControls() {
  using namespace kl::ui;
  Label_DataAcquistion =
      MakeHeader(this, "Label_DataAcquistion", {2, 7, 556, 20}, "Rejestracja pomiarow", 16, false);
  // The rate row is packed closer than in the design: the label's text in the language file and
  // its Polish default ("Predkosc rejestracji danych:") is far longer than the design's.
  Checkbox_Acquistion =
      MakeCheck(this, "Checkbox_Acquistion", {8, 40, 116, 17}, "Aktywuj rejestracje");
  Label_DataAcqSpeed = MakeLabel(this, "Label_DataAcqSpeed", {128, 42, 0, 0}, "Predkosc:");
  // Filled from kRates in order, so the combo index is a kRates index, as DivisorForRateIndex and
  // IsSlowRate expect.
  QStringList rates;
  for (const auto& rate : kRates) rates << QString::fromLatin1(rate.label);
  ComboBox_AcquistionTime = MakeCombo(this, "ComboBox_AcquistionTime", {268, 37, 70, 21}, rates);
  SetHint(ComboBox_AcquistionTime,
          "Predkosc zapisu pomiarow do pliku. Maksymalnie 100 pomiarow/sekunde, minimalnie "
          "1/godzine.");
  Checkbox_DIN1 = MakeCheck(this, "Checkbox_DIN1", {342, 40, 108, 17}, "Wyzwalaniie DIN1");
  SetHint(Checkbox_DIN1,
          "Aktywuje wyzwalanie pomiarow za pomoca wejscia cyfrowego DIN1 licznika KL709R");
  LED_acq_active = MakeLamp(this, "LED_acq_active", {509, 45});
  Label_DataAcqActive = MakeLabel(this, "Label_DataAcqActive", {455, 50, 42, 13}, "Aktywna");
  LED_data_save = MakeLamp(this, "LED_data_save", {509, 85});
  SetHint(LED_data_save, QStringLiteral("Info o zapisie"));
  Label_DataSave = MakeLabel(this, "Label_DataSave", {455, 90, 25, 13}, "Zapis");

  // The group box is the parent of the four column check boxes, whose positions are relative to
  // it.
  QGroupBox* params = Label_DataAcqParam =
      MakeGroup(this, "Label_DataAcqParam", {8, 64, 417, 49}, "Rejestruj do pliku:");
  Checkbox_SaveDate = MakeCheck(params, "Checkbox_SaveDate", {8, 24, 57, 17}, "Date");
  Checkbox_SaveTime = MakeCheck(params, "Checkbox_SaveTime", {80, 24, 73, 17}, "Godzine");
  Checkbox_SaveDataCnt =
      MakeCheck(params, "Checkbox_SaveDataCnt", {160, 24, 105, 17}, "Licznik pomiarow");
  Checkbox_SaveOutput = MakeCheck(params, "Checkbox_SaveOutput", {280, 24, 113, 17}, "Stan wyjsc");
  Edit_FileName = MakeEdit(this, "Edit_FileName", {8, 124, 417, 21}, "Savefile path");
  // The name is changed only by chooseLogFile, which also stores it in the settings file.
  Edit_FileName->setReadOnly(true);
  Button_SaveFilePath =
      MakeButton(this, "Button_SaveFilePath", {440, 120, 113, 27}, "Sciezka zapisu");
  Button_SaveFilePath->setIcon(DrawButtonPicture(ButtonPicture::Folder));
}

void AcquisitionGroup::connectControls() {
  // A check box's clicked signal comes only from the user, after the toggle.
  connect(Checkbox_DIN1, &QCheckBox::clicked, this, [this] {
    // The rate list is enabled exactly while DIN1 triggering is unchecked.
    context_.guarded([this] { ComboBox_AcquistionTime->setEnabled(!Checkbox_DIN1->isChecked()); });
  });
  // A click applies the switch at once instead of at the next report.
  connect(Checkbox_Acquistion, &QCheckBox::clicked, this,
          [this] { context_.guarded([this] { followRecordingSwitch(); }); });
  connect(Button_SaveFilePath, &QPushButton::clicked, this,
          [this] { context_.guarded([this] { chooseLogFile(); }); });
}

// Called per measurement report: the settings are read from the controls each time, so a change
// counts from the next report on; true when a record was due.
bool AcquisitionGroup::recordLatest() {
  // File names are handed to the system in its own encoding.
  Recording.setSettings({QFile::encodeName(Edit_FileName->text()).toStdString(),
                         ComboBox_AcquistionTime->currentIndex(), Checkbox_DIN1->isChecked(),
                         recordColumns()});
  Recording.setValueFormat(session_.decimalPlaces(), session_.decimalSeparator());
  // The switch is applied before the report, so the report is handled with the state the box
  // shows.
  followRecordingSwitch();
  // No read time is passed, so the record is dated at this moment unless a clock is set.
  const RecordingController::Outcome outcome = Recording.onMeasurement(session_.measurement());
  // The lamp says records are written; one that was not puts it out (at the fast rates it
  // would otherwise stay lit) and shows on the file name instead.
  if (outcome.recorded) LED_data_save->setActive(outcome.written);
  // Redrawn on each failed record, as the reason may differ, and on the first one written after
  // failures.
  if (outcome.failureChanged()) showLogFailure();
  // Lit only while recording is checked and the link is up; tick also puts it out when the link
  // drops.
  LED_acq_active->setActive(Checkbox_Acquistion->isChecked() && session_.linkActive());
  return outcome.recorded;
}

RecordColumns AcquisitionGroup::recordColumns() const {
  return {Checkbox_SaveDate->isChecked(), Checkbox_SaveTime->isChecked(),
          Checkbox_SaveDataCnt->isChecked(), Checkbox_SaveOutput->isChecked()};
}

void AcquisitionGroup::followRecordingSwitch() {
  const bool on = Checkbox_Acquistion->isChecked();
  // setEnabled is called only on a real change, so being off does not close the file again at
  // every report; true means a shown failure ended and its hint is cleared.
  if (on != Recording.enabled() && Recording.setEnabled(on)) showLogFailure();
}

void AcquisitionGroup::tick() {
  // The file is not closed here: the request is met after the next record.
  if (clocks_.tickClosePulse()) Recording.requestClose();
  const bool slowRate = IsSlowRate(ComboBox_AcquistionTime->currentIndex());
  // clocks_ decides, from the lamp's state, whether the rate is slow and the DIN1 trigger, when
  // the lamp goes out.
  if (clocks_.tickSaveLamp(LED_data_save->isActive(), slowRate, Checkbox_DIN1->isChecked())) {
    LED_data_save->setActive(false);
  }
  if (!session_.linkActive()) LED_acq_active->setActive(false);
}

void AcquisitionGroup::showLogFailure() {
  using namespace kl::shell;
  const LogFailure& failure = Recording.failure();
  QString why;
  // Form: the translated notice, a space, the failure's start time, a new line, the translated
  // fault, and the system's message after a colon when there is one.
  if (failure.failing()) {
    why = context_.translate(kHintLogFailedSince) + QLatin1Char(' ') +
          QString::fromStdString(shell::FormatDateTime(failure.since())) + QLatin1Char('\n') +
          context_.translate(FaultHint(failure.error().fault));
    const std::string system = failure.error().systemText();
    // The system's message is taken as text in the local 8-bit encoding.
    if (!system.empty()) why += QStringLiteral(": ") + QString::fromLocal8Bit(system.c_str());
  }
  if (Edit_FileName->property("hint").toString() == why) return;  // shown already
  // An empty text clears the hint and gives the field its normal base colour; any other text turns
  // it off-red.
  ui::SetHint(Edit_FileName, why);
  ui::SetFieldColour(Edit_FileName,
                     why.isEmpty() ? palette().color(QPalette::Base) : ui::kColourOffRed);
}

void AcquisitionGroup::chooseLogFile() {
  QString chosen;
  // A set saveDialog_ replaces the file dialog; either one starts at the name chosen last.
  if (saveDialog_) {
    chosen = saveDialog_(lastChosenLogFile_);
  } else {
    // Records are appended to an existing file, so choosing one asks no overwrite question.
    chosen = QFileDialog::getSaveFileName(window(), QString(), lastChosenLogFile_,
                                          QStringLiteral("CSV files (*.csv)"), nullptr,
                                          QFileDialog::DontConfirmOverwrite);
  }
  // Cancelled: the name shown stays as it was.
  if (chosen.isEmpty()) return;
  lastChosenLogFile_ = chosen;
  Edit_FileName->setText(QString::fromStdString(WithCsvExtension(chosen.toStdString())));
  try {
    // Opening or writing the settings file may throw; the catch keeps a failed store from leaving
    // the handler.
    shell::IniFile ini(paths_.configFile, paths_.startingValues);
    ini.writeString(shell::settings::kSection, shell::settings::kLogFileName,
                    Edit_FileName->text().toStdString());
  } catch (const std::exception&) {
    // The choice stays in the window; it is stored at the next successful choice.
  }
}

}  // namespace kl::acquisition
