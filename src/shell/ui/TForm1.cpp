// SPDX-License-Identifier: GPL-3.0-or-later
// The window's life: creation, the start-up sequence, shutdown, and the guard that shows an
// exception escaping a handler and carries on.

#include "shell/ui/TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "shell/core/AppInfo.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"

namespace keys = kl::shell::settings;

TForm1::TForm1(kl::shell::AppPaths paths, std::unique_ptr<kl::hid::HidController> controller,
               QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<kl::session::Session>(std::move(controller))),
      paths_(std::move(paths)) {
  session_->setGuard([this](const std::function<void()>& handler) { guarded(handler); });
  readDecimalSeparator();
  buildWindow();
  connectHandlers();
  connectSession();
  DisplayTimer->start();
  guarded([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  DisplayTimer->stop();
  // Release every device while the window is whole: their readers stop here.
  session_->releaseDevices();
}

void TForm1::connectHandlers() {
  auto onClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { guarded([&] { (this->*handler)(button); }); });
  };
  // A check box's clicked signal comes only from the user, after the toggle.
  auto onCheck = [this](QCheckBox* box, void (TForm1::*handler)(QObject*)) {
    connect(box, &QCheckBox::clicked, this,
            [this, box, handler] { guarded([&] { (this->*handler)(box); }); });
  };
  onClick(Button_Refresh, &TForm1::Button_RefreshClick);
  onClick(Btn_SavePK, &TForm1::Btn_SavePKClick);
  onClick(Btn_SaveMeasure, &TForm1::Btn_SaveMeasureClick);
  onClick(Btn_SaveRS485, &TForm1::Btn_SaveRS485Click);
  onClick(Btn_SaveOthers, &TForm1::Btn_SaveOthersClick);
  onClick(ButtonResetMinMax, &TForm1::ButtonResetMinMaxClick);
  onClick(Button_FactorSettings, &TForm1::Button_FactorSettingsClick);
  onClick(Button_SaveFilePath, &TForm1::Button_SaveFilePathClick);
  onCheck(Checkbox_0_10V, &TForm1::Checkbox_0_10VClick);
  onCheck(Checkbox_0_20mA, &TForm1::Checkbox_0_20mAClick);
  onCheck(Checkbox_DIN1, &TForm1::Checkbox_DIN1Click);
  onCheck(Checkbox_Acquistion, &TForm1::Checkbox_AcquistionClick);
  // `activated` comes only from the user's choice, never from setCurrentIndex.
  connect(ComboBoxLanguage, &QComboBox::activated, this,
          [this] { guarded([this] { ComboBoxLanguageChange(ComboBoxLanguage); }); });
  connect(DisplayTimer, &QTimer::timeout, this,
          [this] { guarded([this] { DisplayTimerTimer(DisplayTimer); }); });
}

void TForm1::FormCreate(QObject*) {
  // 1. Caption.
  setWindowTitle(QStringLiteral("KL709R-PC v") + QString::fromLatin1(kl::kProgramVersion));
  // 2. Settings file.
  ConfigFilePath = QString::fromStdU16String(paths_.configFile.u16string());
  // 3. The user's choices (no handler runs when they are set from here).
  readSettings();
  // 4. The filter levels 0..99 and the Modbus addresses 1..99.
  for (int n = 1; n <= 99; ++n) {
    ComboBoxFilter->addItem(QString::number(n));
    if (n < 99) ComboBoxModbusAddress->addItem(QString::number(n + 1));
  }
  // 5.-7. The language.
  LanguageName = ComboBoxLanguage->currentText();  // empty when nothing is selected
  languageFile_ = std::make_unique<kl::shell::LanguageFile>(paths_.languageFile);
  ApplyLanguage();
  // 8.-10.
  session_->setDecimalPlaces(kl::session::kStartDecimalPlaces);
  session_->setLinkActive(true);
  if (Checkbox_DIN1->isChecked()) ComboBox_AcquistionTime->setEnabled(false);
  // 11. The Info text.
  const QString blank = QStringLiteral(" ");
  const QString version = QString::fromLatin1(kl::kProgramVersion);
  for (const QString& line :
       {blank, QStringLiteral("KL709R-PC ver.:") + version, blank,
        QStringLiteral("Oprogramowanie KL709R-PC służu do konfiguracji i akwizycji danych ze "
                       "wskaźnika KL709R dla czujników z wyjsciem 0..10V/4..20mA"),
        blank, QString::fromUtf8(kl::kMakerName), blank, QString::fromUtf8(kl::kMakerAddress),
        QString::fromUtf8(kl::kMakerContact)}) {
    Memo_Info->appendPlainText(line);
  }
}

void TForm1::readSettings() {
  const kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
  const char* s = keys::kSection;
  Checkbox_Display_mVuA->setChecked(ini.readBool(s, keys::kNoScale, keys::kNoScaleDefault));
  Checkbox_Acquistion->setChecked(
      ini.readBool(s, keys::kDataAcquisition, keys::kDataAcquisitionDefault));
  // An index outside a list leaves it without a selection.
  auto select = [](QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
  };
  select(ComboBoxLanguage, ini.readInteger(s, keys::kLanguage, keys::kLanguageDefault));
  select(ComboBox_AcquistionTime,
         ini.readInteger(s, keys::kAcquisitionSpeed, keys::kAcquisitionSpeedDefault));
  Edit_FileName->setText(
      QString::fromStdString(ini.readString(s, keys::kLogFileName, keys::kLogFileNameDefault)));
  Checkbox_SaveDate->setChecked(ini.readBool(s, keys::kSaveDate, keys::kSaveDateDefault));
  Checkbox_SaveTime->setChecked(ini.readBool(s, keys::kSaveTime, keys::kSaveTimeDefault));
  Checkbox_SaveDataCnt->setChecked(ini.readBool(s, keys::kSaveDataCnt, keys::kSaveDataCntDefault));
  Checkbox_SaveOutput->setChecked(ini.readBool(s, keys::kSaveOutputs, keys::kSaveOutputsDefault));
  Checkbox_DIN1->setChecked(ini.readBool(s, keys::kDin1Trigger, keys::kDin1TriggerDefault));
}

void TForm1::FormClose(QObject*) {
  writeSettings();
}

void TForm1::writeSettings() {
  kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
  const char* s = keys::kSection;
  ini.writeBool(s, keys::kNoScale, Checkbox_Display_mVuA->isChecked());
  ini.writeBool(s, keys::kDataAcquisition, Checkbox_Acquistion->isChecked());
  ini.writeInteger(s, keys::kLanguage, ComboBoxLanguage->currentIndex());
  ini.writeInteger(s, keys::kAcquisitionSpeed, ComboBox_AcquistionTime->currentIndex());
  ini.writeBool(s, keys::kSaveDate, Checkbox_SaveDate->isChecked());
  ini.writeBool(s, keys::kSaveTime, Checkbox_SaveTime->isChecked());
  ini.writeBool(s, keys::kSaveDataCnt, Checkbox_SaveDataCnt->isChecked());
  ini.writeBool(s, keys::kSaveOutputs, Checkbox_SaveOutput->isChecked());
  ini.writeBool(s, keys::kDin1Trigger, Checkbox_DIN1->isChecked());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // An unwritable settings file is shown once; the window closes all the same.
  guarded([this] { FormClose(this); });
  event->accept();
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) readDecimalSeparator();
  QWidget::changeEvent(event);
}

void TForm1::readDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  session_->setDecimalSeparator(point.toStdString());
}

QString TForm1::formatValue(double value) const {
  return session_->formatValue(value);
}

void TForm1::setFieldColour(QLineEdit* field, const QColor& colour) {
  QPalette pal = field->palette();
  pal.setColor(QPalette::Base, colour);
  field->setPalette(pal);
}

void TForm1::showException(const QString& message) {
  showMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                 QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton TForm1::showMessageBox(QMessageBox::Icon icon, const QString& title,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
  if (messageBox_) return messageBox_(icon, title, text, buttons, defaultButton);
  QMessageBox box(icon, title, text, buttons, this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  const int chosen = box.exec();
  return static_cast<QMessageBox::StandardButton>(chosen);
}
