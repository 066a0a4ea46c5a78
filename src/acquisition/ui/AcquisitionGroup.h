// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recording group on the measurement tab (GroupBox8): recording on or off, its rate or the
// DIN1 trigger, the columns, the log file and its choice, and the lamps that say recording is
// active and records are written. A failing log file shows on its name, with the reason as
// the hint.

#include <QGroupBox>
#include <QString>

#include <functional>
#include <string>

#include "acquisition/core/RecordingController.h"
#include "liveview/core/DisplayClocks.h"
#include "shell/core/AppPaths.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl::session {
class Session;
}  // namespace kl::session

namespace kl::ui {
class HeaderBar;
class Lamp;
class PageContext;
}  // namespace kl::ui

namespace kl::acquisition {

class AcquisitionGroup : public QGroupBox {
  Q_OBJECT

 public:
  // Runs the save dialog starting at startName; returns the chosen name, empty on cancel.
  using SaveDialogHook = std::function<QString(const QString& startName)>;

  // The chosen log file is stored in the settings file of `paths`.
  AcquisitionGroup(session::Session& session, const ui::PageContext& context, shell::AppPaths paths,
                   QWidget* parent);

  void setSaveDialogHook(SaveDialogHook hook) { saveDialog_ = std::move(hook); }
  void setClockHook(RecordingController::Clock clock) { Recording.setClock(std::move(clock)); }

  // The scheduler's step for the session's latest measurement; true when a record was due.
  bool recordLatest();
  // The display tick: the close request of the log file and the record lamp's clock.
  void tick();
  // The failing log's hint in the current language.
  void retranslate() { showLogFailure(); }

  // The columns the check boxes choose.
  RecordColumns recordColumns() const;

  // Recording (shared with the headless recorder): scheduler, record number, log file, failure.
  RecordingController Recording;

  ui::HeaderBar* Label_DataAcquistion;
  QCheckBox* Checkbox_Acquistion;
  QLabel* Label_DataAcqSpeed;
  QComboBox* ComboBox_AcquistionTime;
  QCheckBox* Checkbox_DIN1;
  ui::Lamp* LED_acq_active;
  QLabel* Label_DataAcqActive;
  ui::Lamp* LED_data_save;
  QLabel* Label_DataSave;
  QGroupBox* Label_DataAcqParam;
  QCheckBox* Checkbox_SaveDate;
  QCheckBox* Checkbox_SaveTime;
  QCheckBox* Checkbox_SaveDataCnt;
  QCheckBox* Checkbox_SaveOutput;
  QLineEdit* Edit_FileName;
  QPushButton* Button_SaveFilePath;

 private:
  void buildControls();
  void connectControls();
  void showLogFailure();
  // The recording check box, as the controller knows it.
  void followRecordingSwitch();
  void chooseLogFile();

  session::Session& session_;
  const ui::PageContext& context_;
  shell::AppPaths paths_;
  liveview::DisplayClocks clocks_;
  QString lastChosenLogFile_;
  SaveDialogHook saveDialog_;
};

}  // namespace kl::acquisition
