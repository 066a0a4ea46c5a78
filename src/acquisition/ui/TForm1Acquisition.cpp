// SPDX-License-Identifier: GPL-3.0-or-later
// Recording: the scheduler at every measurement report, the record and the log file, the
// recording check boxes and the choice of the log file.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFileName.h"
#include "acquisition/core/LogRecord.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/SettingsKeys.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Widgets.h"

using namespace kl::acquisition;

bool TForm1::AcquisitionTick() {
  const SchedulerInput in{Checkbox_Acquistion->isChecked(), ComboBox_AcquistionTime->currentIndex(),
                          Checkbox_DIN1->isChecked(), session_->io()};
  const bool due = Recording.isRecordDue(in);
  if (due) {
    BuildLogRecord();
    // The lamp says records are written; one that was not puts it out (at the fast rates it
    // would otherwise stay lit) and shows on the file name instead.
    LED_data_save->setActive(AppendToLogFile(Edit_FileName->text(), LogRecord));
  }
  LED_acq_active->setActive(Checkbox_Acquistion->isChecked() && session_->linkActive());
  return due;
}

void TForm1::Checkbox_DIN1Click(QObject*) {
  ComboBox_AcquistionTime->setEnabled(!Checkbox_DIN1->isChecked());
}

void TForm1::Checkbox_AcquistionClick(QObject*) {
  if (!Checkbox_Acquistion->isChecked() && LogFileOpen()) Recording.closeFile();
  if (!Checkbox_Acquistion->isChecked() && logFailure_.failing()) {
    logFailure_.clear();  // no record can fail while recording is off
    showLogFailure();
  }
}

void TForm1::BuildLogRecord() {
  const RecordColumns columns{Checkbox_SaveDate->isChecked(), Checkbox_SaveTime->isChecked(),
                              Checkbox_SaveDataCnt->isChecked(), Checkbox_SaveOutput->isChecked()};
  const kl::session::Session& session = *session_;
  LogRecord = Recording.buildRecord({columns, session.sample().Value, session.decimalPlaces(),
                                     session.decimalSeparator(), session.io(), session.readAt()});
  recordTime_ = Recording.lastRecordTime();
}

bool TForm1::AppendToLogFile(const QString& fileName, const std::string& record) {
  if (!Checkbox_Acquistion->isChecked()) return false;
  // File names are handed to the system in its own encoding.
  const bool written = Recording.append(QFile::encodeName(fileName).toStdString(), record);
  const bool wasFailing = logFailure_.failing();
  if (written) {
    logFailure_.clear();
  } else {
    logFailure_.recordFailed(recordTime_, Recording.lastFileError());
  }
  if (wasFailing || !written) showLogFailure();
  return written;
}

void TForm1::showLogFailure() {
  using namespace kl::shell;
  QString why;
  if (logFailure_.failing()) {
    const kl::acquisition::LogError& error = logFailure_.error();
    const TextKey reason = error.fault == LogFault::NotRegularFile ? kHintLogNotRegularFile
                           : error.fault == LogFault::CannotOpen   ? kHintLogCannotOpen
                                                                   : kHintLogCannotWrite;
    why = Translate(kHintLogFailedSince.key, kHintLogFailedSince.fallback) + QLatin1Char(' ') +
          QString::fromStdString(kl::acquisition::FormatFailureTime(logFailure_.since())) +
          QLatin1Char('\n') + Translate(reason.key, reason.fallback);
    const std::string system = error.systemText();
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
