// SPDX-License-Identifier: GPL-3.0-or-later
// Recording: the scheduler at every measurement report, the record and the log file, the
// recording check boxes and the choice of the log file.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "acquisition/core/LogFileName.h"
#include "acquisition/core/RecordingController.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/SettingsKeys.h"
#include "shell/ui/Colours.h"
#include "shell/ui/ControlFactory.h"
#include "shell/ui/TForm1.h"
#include "shell/ui/Widgets.h"

using namespace kl::acquisition;

bool TForm1::AcquisitionTick(const kl::device::Measurement& m) {
  RecordingSettings settings{QFile::encodeName(Edit_FileName->text()).toStdString(),
                             ComboBox_AcquistionTime->currentIndex(), Checkbox_DIN1->isChecked(),
                             recordColumns()};
  Recording.setSettings(std::move(settings));
  Recording.setValueFormat(DecimalPlaces, decimalSeparator());
  followRecordingSwitch();
  const RecordingController::Outcome outcome = Recording.onMeasurement(m);
  // The lamp says records are written; one that was not puts it out (at the fast rates it
  // would otherwise stay lit) and shows on the file name instead.
  if (outcome.recorded) LED_data_save->setActive(outcome.written);
  if (outcome.failureChanged()) showLogFailure();
  LED_acq_active->setActive(Checkbox_Acquistion->isChecked() && LinkActive);
  return outcome.recorded;
}

RecordColumns TForm1::recordColumns() const {
  return {Checkbox_SaveDate->isChecked(), Checkbox_SaveTime->isChecked(),
          Checkbox_SaveDataCnt->isChecked(), Checkbox_SaveOutput->isChecked()};
}

void TForm1::followRecordingSwitch() {
  const bool on = Checkbox_Acquistion->isChecked();
  if (on != Recording.enabled() && Recording.setEnabled(on)) showLogFailure();
}

void TForm1::Checkbox_DIN1Click(QObject*) {
  ComboBox_AcquistionTime->setEnabled(!Checkbox_DIN1->isChecked());
}

void TForm1::Checkbox_AcquistionClick(QObject*) {
  followRecordingSwitch();
}

void TForm1::showLogFailure() {
  using namespace kl::shell;
  const LogFailure& failure = Recording.failure();
  QString why;
  if (failure.failing()) {
    const TextKey reason = FaultHint(failure.error().fault);
    why = Translate(kHintLogFailedSince) + QLatin1Char(' ') +
          QString::fromStdString(FormatFailureTime(failure.since())) + QLatin1Char('\n') +
          Translate(reason);
    const std::string system = failure.error().systemText();
    if (!system.empty()) why += QStringLiteral(": ") + QString::fromLocal8Bit(system.c_str());
  }
  if (Edit_FileName->property("hint").toString() == why) return;  // shown already
  kl::ui::SetHint(Edit_FileName, why);
  setFieldColour(Edit_FileName,
                 why.isEmpty() ? palette().color(QPalette::Base) : kl::ui::kColourOffRed);
}

void TForm1::Button_SaveFilePathClick(QObject*) {
  QString chosen;
  if (saveDialog_) {
    chosen = saveDialog_(lastChosenLogFile_);
  } else {
    chosen = QFileDialog::getSaveFileName(this, QString(), lastChosenLogFile_,
                                          QStringLiteral("CSV files (*.csv)"), nullptr,
                                          QFileDialog::DontConfirmOverwrite);
  }
  if (chosen.isEmpty()) return;
  lastChosenLogFile_ = chosen;
  Edit_FileName->setText(
      QString::fromStdString(kl::acquisition::WithCsvExtension(chosen.toStdString())));
  try {
    kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
    ini.writeString(kl::shell::settings::kSection, kl::shell::settings::kLogFileName,
                    Edit_FileName->text().toStdString());
  } catch (const std::exception&) {
    // The choice stays in the window; it is stored at the next successful choice.
  }
}
