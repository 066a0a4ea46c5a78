// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings tab (TabSheet_Configuration): shows each configuration report of the indicator
// and writes the settings back in four groups; the factory reset; configuration profiles
// (save what the indicator reported last; load one into the comparison dialog, from which it
// is written group by group and verified).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

#include "configuration/core/ProfileWriter.h"
#include "device/protocol/Reports.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kl::session {
class Session;
}  // namespace kl::session

namespace kl::ui {
class HeaderBar;
class PageContext;
class ProfileDialog;

class ConfigurationPage : public QWidget {
  Q_OBJECT

 public:
  // Runs the file dialog for a profile to save (true) or to load; empty on cancel.
  using ProfileFileHook = std::function<QString(bool forSaving)>;

  ConfigurationPage(session::Session& session, const PageContext& context, QWidget* parent);
  ~ConfigurationPage() override;

  void setProfileFileHook(ProfileFileHook hook) { profileFile_ = std::move(hook); }
  ProfileDialog* profileDialog() const;
  // The texts the language file does not name by control.
  void retranslate();

  QGroupBox* GroupBox3;
  HeaderBar* Label_PK_settings;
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
  HeaderBar* Label_Mes_settings;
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
  HeaderBar* Label_RS485_settings;
  QComboBox* ComboBoxBaudrate;
  QLabel* Label12;
  QLabel* Label_Baudrate;
  QComboBox* ComboBoxModbusAddress;
  QLabel* Label14;
  QLabel* Label_Modbus;
  QPushButton* Btn_SaveRS485;
  QGroupBox* GroupBox6;
  HeaderBar* Label_Other_settings;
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

 signals:
  // A result for the status bar's first panel.
  void statusMessage(const QString& text);

 private:
  // Building the controls (ConfigurationLayout.cpp)
  void buildRelayGroup();
  void buildMeasurementGroup();
  void buildRs485Group();
  void buildOtherGroup();
  void buildProfileControls(QWidget* group);
  void connectControls();

  // The settings (ConfigurationPage.cpp)
  void showConfiguration(const device::DeviceConfig& config);
  // The field's value, clamped and re-formatted; false after a rejection (already shown).
  bool readParameter(QLineEdit* field, float& value);
  void sendCommand(const std::function<std::size_t(device::CommandFrame&)>& encode);
  void savePk();
  void saveMeasure();
  void saveRs485();
  void saveOthers();
  void factorySettings();

  // Profiles (ConfigurationProfiles.cpp)
  QString chooseProfileFile(bool forSaving);
  // The configuration the indicator reported last; null, after a warning titled `title`, when
  // none has come yet.
  const device::DeviceConfig* configurationOrWarn(const QString& title);
  void saveProfile();
  void loadProfile();
  void startProfileWrite();
  void profileReportReceived(std::span<const std::uint8_t> report);
  void profileDeviceGone();
  void profileTimeout();
  void sendProfileFrames();
  void finishProfileWrite();

  session::Session& session_;
  const PageContext& context_;
  std::unique_ptr<profile::ProfileReading> loadedProfile_;
  std::unique_ptr<profile::ProfileWriter> profileWriter_;
  QPointer<ProfileDialog> profileDialog_;
  QTimer* profileTimer_ = nullptr;
  ProfileFileHook profileFile_;
};

}  // namespace kl::ui
