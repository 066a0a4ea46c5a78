// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one window. Every control, the start-up and shutdown sequence, and every
// handler of the user's actions, the display timer and the HID layer are members of TForm1;
// the handlers wire controls to the widget-free logic of each subsystem.
//
// Each section below is defined in its subsystem's ui/ folder:
//   Start-up and shutdown, guards, message boxes   src/shell/ui/TForm1.cpp
//   Building the controls                          src/shell/ui/TForm1Layout.cpp
//   Language texts                                 src/shell/ui/TForm1Language.cpp
//   Device link                                    src/device/ui/TForm1Device.cpp
//   Live view (the display tick)                   src/liveview/ui/TForm1Display.cpp
//   Configuration page                             src/configuration/ui/TForm1Configuration.cpp
//   Configuration profiles                         src/configuration/ui/TForm1Profiles.cpp
//   Acquisition                                    src/acquisition/ui/TForm1Acquisition.cpp
//   Trend tab                                      src/trend/ui/TForm1Trend.cpp

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFailure.h"
#include "acquisition/core/LogRecord.h"
#include "acquisition/core/RecordingSession.h"
#include "configuration/core/ProfileWriter.h"
#include "device/hid/HidLayer.h"
#include "device/link/IndicatorLink.h"
#include "device/protocol/Reports.h"
#include "liveview/core/DisplayClocks.h"
#include "session/core/Session.h"
#include "shell/core/AppPaths.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/LanguageTexts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace kl::hid {
struct DeliveredReportInfo;
}  // namespace kl::hid

namespace kl::trend {
class TrendTab;
}  // namespace kl::trend

namespace kl::ui {
class HeaderBar;
class ProfileDialog;
class Lamp;
class StatusPanels;
}  // namespace kl::ui

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Shows a modal message box and returns the button chosen. Tests replace it.
  using MessageBoxHook = std::function<QMessageBox::StandardButton(
      QMessageBox::Icon icon, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
  // Runs the save dialog starting at startName; returns the chosen name, empty on cancel.
  using SaveDialogHook = std::function<QString(const QString& startName)>;
  using ClockHook = std::function<kl::acquisition::LocalTimestamp()>;
  // Runs the file dialog for a profile to save (true) or to load; empty on cancel.
  using ProfileFileHook = std::function<QString(bool forSaving)>;

  TForm1(kl::shell::AppPaths paths, std::unique_ptr<kl::hid::HidController> controller,
         QWidget* parent = nullptr);
  ~TForm1() override;

  void setMessageBoxHook(MessageBoxHook hook) { messageBox_ = std::move(hook); }
  void setSaveDialogHook(SaveDialogHook hook) { saveDialog_ = std::move(hook); }
  void setClockHook(ClockHook hook) { Recording.setClock(std::move(hook)); }
  void setProfileFileHook(ProfileFileHook hook) { profileFile_ = std::move(hook); }

  // ---- Start-up and shutdown (shell/ui/TForm1.cpp)
  void FormCreate(QObject* sender);
  void FormClose(QObject* sender);

  // ---- Language texts (shell/ui/TForm1Language.cpp)
  QString Translate(const char* key, const char* fallback) const;
  QString Translate(const kl::shell::TextKey& text) const;
  void ApplyLanguage();
  void ComboBoxLanguageChange(QObject* sender);

  // ---- Device link (device/ui/TForm1Device.cpp)
  void SendCommand(const std::uint8_t* frame, std::size_t length);
  void Button_RefreshClick(QObject* sender);

  // ---- Live view (liveview/ui/TForm1Display.cpp)
  void DisplayTimerTimer(QObject* sender);

  // ---- Configuration page (configuration/ui/TForm1Configuration.cpp)
  void ShowConfiguration(const kl::device::DeviceConfig& config);
  // The field's value, clamped and re-formatted; false after a rejection (already shown).
  bool ReadParameter(QLineEdit* field, float& value);
  void Btn_SavePKClick(QObject* sender);
  void Btn_SaveMeasureClick(QObject* sender);
  void Btn_SaveRS485Click(QObject* sender);
  void Btn_SaveOthersClick(QObject* sender);
  void Checkbox_0_10VClick(QObject* sender);
  void Checkbox_0_20mAClick(QObject* sender);
  void ButtonResetMinMaxClick(QObject* sender);
  void Button_FactorSettingsClick(QObject* sender);
  // Configuration profiles: save what the indicator reported last; load, compare and write.
  void Action_ProfileSaveClick(QObject* sender);
  void Action_ProfileLoadClick(QObject* sender);
  kl::ui::ProfileDialog* profileDialog() const;

  // ---- Acquisition (acquisition/ui/TForm1Acquisition.cpp)
  // The scheduler's step for one measurement report; true when a record was due.
  bool AcquisitionTick();
  void Checkbox_DIN1Click(QObject* sender);
  void Checkbox_AcquistionClick(QObject* sender);
  void BuildLogRecord();
  // True when the record reached the file; a failed one is shown on Edit_FileName.
  bool AppendToLogFile(const QString& fileName, const std::string& record);
  void Button_SaveFilePathClick(QObject* sender);

  // ---- State shared between the subsystems
  // The session with the indicator: the link, what it reported last, the number format.
  kl::session::Session& session() { return *session_; }
  const kl::session::Session& session() const { return *session_; }
  kl::device::CommandFrame CommandFrame{};
  QString ConfigFilePath;
  QString LanguageName;
  // Recording (shared with the headless recorder): scheduler, record number, log file.
  kl::acquisition::RecordingSession Recording;
  kl::acquisition::LogFile& LogFile = Recording.file();
  bool LogFileOpen() const { return Recording.fileOpen(); }
  const kl::acquisition::AcquisitionScheduler& Scheduler = Recording.scheduler();
  std::string LogRecord;
  kl::liveview::DisplayClocks DisplayClocks;
  int applyLanguageRuns() const { return applyLanguageRuns_; }

  // ---- Controls (objectName = member name)
  // Top strip
  QGroupBox* GroupBox1;
  QLabel* Label_USBCOM;
  QLineEdit* USBCOM_Status;
  QPushButton* Button_Refresh;
  QGroupBox* GroupBox2;
  QLabel* Label7;
  QComboBox* ComboBoxLanguage;
  QListWidget* ListBox1;
  QTabWidget* PageControl1;
  kl::ui::StatusPanels* StatusBar;
  // Measurement tab
  QWidget* TabSheet_Measure;
  QWidget* Panel1;
  kl::ui::HeaderBar* Label_ActualVal;
  QLabel* LED_display;
  QProgressBar* ProgressBarVal;
  QCheckBox* Checkbox_Display_mVuA;
  QWidget* Panel2;
  kl::ui::HeaderBar* Label_MinVal;
  QLabel* MinVal;
  QWidget* Panel3;
  kl::ui::HeaderBar* Label_MaxVal;
  QLabel* MaxVal;
  QPushButton* ButtonResetMinMax;
  QGroupBox* Label_pk;
  kl::ui::HeaderBar* Label_PKSTATE;
  QLabel* Label_PK1;
  QLabel* Label_PK2;
  QGroupBox* Label_din;
  kl::ui::HeaderBar* Label_DINSTATE;
  kl::ui::Lamp* DIN1;
  QLabel* Label5;
  kl::ui::Lamp* DIN2;
  QLabel* Label6;
  QGroupBox* GroupBox8;
  kl::ui::HeaderBar* Label_DataAcquistion;
  QCheckBox* Checkbox_Acquistion;
  QLabel* Label_DataAcqSpeed;
  QComboBox* ComboBox_AcquistionTime;
  QCheckBox* Checkbox_DIN1;
  kl::ui::Lamp* LED_acq_active;
  QLabel* Label_DataAcqActive;
  kl::ui::Lamp* LED_data_save;
  QLabel* Label_DataSave;
  QGroupBox* Label_DataAcqParam;
  QCheckBox* Checkbox_SaveDate;
  QCheckBox* Checkbox_SaveTime;
  QCheckBox* Checkbox_SaveDataCnt;
  QCheckBox* Checkbox_SaveOutput;
  QLineEdit* Edit_FileName;
  QPushButton* Button_SaveFilePath;
  // Settings tab
  QWidget* TabSheet_Configuration;
  QGroupBox* GroupBox3;
  kl::ui::HeaderBar* Label_PK_settings;
  QLabel* Label2;
  QLabel* Label_P1;
  QLineEdit* Edit_P1;
  QLabel* Label3;
  QLabel* Label_P2;
  QLineEdit* Edit_P2;
  QLabel* Label4;
  QLabel* Label_P3H;
  QLineEdit* Edit_P3H;
  QLabel* Label8;
  QLabel* Label_PKMode;
  QComboBox* ComboBoxPKMode;
  QPushButton* Btn_SavePK;
  QLabel* Image1;
  QGroupBox* GroupBox4;
  kl::ui::HeaderBar* Label_Mes_settings;
  QGroupBox* Label_InputMode;
  QLabel* Label9;
  QCheckBox* Checkbox_0_10V;
  QCheckBox* Checkbox_0_20mA;
  QGroupBox* GroupBox7;
  QLabel* Label_URange;
  QLabel* Label_ULO;
  QLabel* Label_From1;
  QLineEdit* Edit_ULO;
  QLabel* Label_UHI;
  QLabel* Label_To1;
  QLineEdit* Edit_UHI;
  QLabel* Label_PRange;
  QLabel* Label_PLO;
  QLabel* Label_From2;
  QLineEdit* Edit_PLO;
  QLabel* Label_PHI;
  QLabel* Label_To2;
  QLineEdit* Edit_PHI;
  QGroupBox* Label_FilterSize;
  QLabel* Label10;
  QComboBox* ComboBoxFilter;
  QGroupBox* Label_Decp;
  QLabel* Label11;
  QComboBox* ComboBox_Decp;
  QPushButton* Btn_SaveMeasure;
  QGroupBox* GroupBox5;
  kl::ui::HeaderBar* Label_RS485_settings;
  QComboBox* ComboBoxBaudrate;
  QLabel* Label12;
  QLabel* Label_Baudrate;
  QComboBox* ComboBoxModbusAddress;
  QLabel* Label14;
  QLabel* Label_Modbus;
  QPushButton* Btn_SaveRS485;
  QGroupBox* GroupBox6;
  kl::ui::HeaderBar* Label_Other_settings;
  QLabel* Label22;
  QCheckBox* CheckBox_Beep;
  QLabel* Label23;
  QLabel* Label_LEDBrig;
  QComboBox* ComboBoxDisplay;
  QPushButton* Btn_SaveOthers;
  QPushButton* Button_FactorSettings;
  QPushButton* Button_Profiles;
  QAction* Action_ProfileSave;
  QAction* Action_ProfileLoad;
  // Info tab
  QWidget* TabSheet_Info;
  QGroupBox* GroupBox10;
  kl::ui::HeaderBar* Label_Info;
  QPlainTextEdit* Memo_Info;
  QLabel* Image_logo;
  // Trend tab
  kl::trend::TrendTab* TabSheet_Trend;
  // Components without a place
  QTimer* DisplayTimer;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // ---- Start-up and shutdown (shell/ui/TForm1.cpp)
  void connectHandlers();
  void readSettings();
  void writeSettings();
  void readDecimalSeparator();
  QString formatValue(double value) const;
  void setFieldColour(QLineEdit* field, const QColor& colour);
  // Runs a handler; an exception that escapes it is shown and the program goes on.
  template <typename F>
  void guarded(F&& handler);
  void showException(const QString& message);
  QMessageBox::StandardButton showMessageBox(QMessageBox::Icon icon, const QString& title,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton);

  // ---- Building the controls (shell/ui/TForm1Layout.cpp)
  void buildWindow();
  void buildTopStrip();
  void buildMeasureTab();
  void buildSettingsTab();
  void buildInfoTab();

  // ---- Language texts (shell/ui/TForm1Language.cpp)
  void applyTextTo(QWidget* control, const QString& text, int target);
  QString connectionText() const;
  QString connectedTextWithVersion(std::int8_t versionHundredths) const;
  // Panel 1 of the status bar: the connection state's text, kept in the current language.
  void showConnectionPanel(const kl::shell::TextKey& text);
  // Qt's own texts (its dialogs, standard buttons) in the chosen language, where the system
  // has Qt's translation of it; English otherwise.
  void applyQtTranslations();

  // ---- Device link (device/ui/TForm1Device.cpp)
  void showConnected();
  void showNotConnected();
  // What the session reports.
  void connectSession();
  void deviceListed(const QString& entryText);
  void connectionChanged(bool connected);
  void configurationReceived(const kl::device::DeviceConfig& config);
  void measurementReceived();
  void acknowledgementReceived(const kl::device::AckResponse& response);
  void noteLostReports(const kl::hid::DeliveredReportInfo& info);
  void showLostReports();

  // ---- Acquisition (acquisition/ui/TForm1Acquisition.cpp)
  void showLogFailure();

  // ---- Configuration profiles (configuration/ui/TForm1Profiles.cpp)
  void buildProfileControls(QWidget* group);
  void applyProfileTexts();
  QString chooseProfileFile(bool forSaving);
  void startProfileWrite();
  void profileReportReceived(std::span<const std::uint8_t> report);
  void profileDeviceGone();
  void profileTimeout();
  void sendProfileFrames();
  void finishProfileWrite();

  // ---- Trend tab (trend/ui/TForm1Trend.cpp)
  void buildTrendTab();
  void applyTrendLanguage();

  std::unique_ptr<kl::session::Session> session_;
  kl::shell::AppPaths paths_;
  std::unique_ptr<kl::shell::LanguageFile> languageFile_;
  QString lastChosenLogFile_;
  kl::acquisition::LocalTimestamp recordTime_;  // the clock reading of the latest record
  kl::acquisition::LogFailure logFailure_;
  int applyLanguageRuns_ = 0;
  const kl::shell::TextKey* connectionPanelText_ = nullptr;  // what panel 1 shows, if any
  QString qtLanguage_;                                       // the language code of qtTranslator_
  std::unique_ptr<QTranslator> qtTranslator_;                // installed while it is set
  QDateTime lastLossAt_;
  bool lossLineShown_ = false;
  std::unique_ptr<kl::profile::ProfileReading> loadedProfile_;
  std::unique_ptr<kl::profile::ProfileWriter> profileWriter_;
  QPointer<kl::ui::ProfileDialog> profileDialog_;
  QTimer* profileTimer_ = nullptr;
  ProfileFileHook profileFile_;
  MessageBoxHook messageBox_;
  SaveDialogHook saveDialog_;
};

template <typename F>
void TForm1::guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    showException(QString::fromUtf8(e.what()));
  } catch (...) {
    showException(QStringLiteral("Unknown error"));
  }
}
