// SPDX-License-Identifier: GPL-3.0-or-later
// The window's life: creation, the start-up sequence, the settings, the display tick, what
// the session reports that the window itself shows, and shutdown.

#include "shell/ui/TForm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTimer>

#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "info/ui/InfoPage.h"
#include "liveview/ui/MeasurePage.h"
#include "shell/core/AppInfo.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/Widgets.h"

namespace keys = kl::shell::settings;

// The order matters: the guard and the translator are set before anything can call them, the
// decimal separator reaches the session before any value is shown, and the widgets exist before
// connectHandlers and connectSession take their addresses.
TForm1::TForm1(kl::shell::AppPaths paths, std::unique_ptr<kl::hid::HidController> controller,
               QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<kl::session::Session>(std::move(controller))),
      paths_(std::move(paths)) {
  // The session runs its handlers through the same context_.guarded wrapper that every handler of
  // the window uses, so a failure inside the session is shown in the same way.
  session_->setGuard([this](const std::function<void()>& handler) { context_.guarded(handler); });
  // Until FormCreate has made languageFile_, Translate returns the built-in fallback text.
  context_.setTranslator(
      [this](const char* key, const char* fallback) { return Translate(key, fallback); });
  // changeEvent reads the separator again whenever the system locale changes.
  readDecimalSeparator();
  buildWindow();
  connectHandlers();
  connectSession();
  // A timeout is delivered only by the event loop, so the first tick comes after FormCreate below
  // has finished, even though the timer starts first.
  DisplayTimer->start();
  context_.guarded([this] { FormCreate(); });
}

// Stopping the timer first keeps a tick from reaching a page that is being torn down. The child
// widgets are deleted later, in ~QWidget, so they still exist when the devices are released.
TForm1::~TForm1() {
  DisplayTimer->stop();
  // Release every device while the window is whole: their readers stop here.
  session_->releaseDevices();
}

void TForm1::setMessageBoxHook(kl::ui::PageContext::MessageBoxHook hook) {
  context_.setMessageBoxHook(std::move(hook));
}

// Each handler the user can start runs inside context_.guarded.
void TForm1::connectHandlers() {
  // `activated` comes only from the user's choice, never from setCurrentIndex.
  connect(ComboBoxLanguage, &QComboBox::activated, this,
          [this] { context_.guarded([this] { ComboBoxLanguageChange(); }); });
  connect(DisplayTimer, &QTimer::timeout, this,
          [this] { context_.guarded([this] { DisplayTimerTimer(); }); });
  connect(GroupBox1, &kl::device::DeviceStrip::indicatorChosen, this,
          [this](const std::string& serial) {
            // The chosen indicator is written at once rather than at close: writeSettings does not
            // write kIndicatorSerial, and readSettings reads it back at the next start.
            kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
            ini.writeString(keys::kSection, keys::kIndicatorSerial, serial);
          });
  // Panel 0 is shared with the device's acknowledgements, so whichever message came last is the
  // one shown.
  connect(TabSheet_Configuration, &kl::ui::ConfigurationPage::statusMessage, this,
          [this](const QString& text) { StatusBar->setPanelText(0, text); });
}

void TForm1::connectSession() {
  using kl::session::Session;
  Session* session = session_.get();
  // The list is cleared before the deviceAdded signals fill it again.
  connect(session, &Session::deviceChanging, this, [this] { ListBox1->clear(); });
  connect(session, &Session::deviceAdded, this, [this](const QString& entryText) {
    ListBox1->addItem(entryText);
    // Each added device sets panel 1 back to the disconnected text until connectionChanged reports
    // a link.
    showConnectionPanel(kl::shell::kStatusBarDisconnect);
  });
  // showConnectionPanel remembers the key, so ApplyLanguage can show the same state again in a new
  // language.
  connect(session, &Session::connectionChanged, this, [this](bool connected) {
    showConnectionPanel(connected ? kl::shell::kStatusBarConnect : kl::shell::kStatusBarDisconnect);
    if (!connected) TabSheet_Trend->linkDown();
  });
  connect(session, &Session::configurationChanged, this,
          [this](const kl::device::DeviceConfig& config) {
            TabSheet_Trend->setThresholds({true, config.P1, config.P2, config.P3H});
          });
  connect(session, &Session::measurementChanged, this, &TForm1::measurementReceived);
  connect(session, &Session::acknowledged, this, [this](const kl::device::AckResponse& response) {
    StatusBar->setPanelText(0, context_.translate(response.status));
  });
}

// recordLatest runs first, so the trend is told whether this sample was recorded.
void TForm1::measurementReceived() {
  const bool recorded = GroupBox8->recordLatest();
  const kl::device::LiveSample& sample = session_->sample();
  TabSheet_Trend->addMeasurement(sample.Value, sample.RawValue, session_->io(), recorded);
}

// Values are drawn on the timer's tick, not on each measurement, so a fast stream does not redraw
// the page for every sample.
void TForm1::DisplayTimerTimer() {
  TabSheet_Measure->showLatest();
  GroupBox8->tick();
}

// readSettings has to run before LanguageName is read, because the language combo box gets its
// index from the settings.
void TForm1::FormCreate() {
  // 1. Caption.
  setWindowTitle(QString::fromLatin1(kl::kProgramName) + QStringLiteral(" v") +
                 QString::fromLatin1(kl::kProgramVersion));
  // 2. The user's choices (no handler runs when they are set from here).
  readSettings();
  // 3. The language.
  LanguageName = ComboBoxLanguage->currentText();  // empty when nothing is selected
  languageFile_ = std::make_unique<kl::shell::LanguageFile>(paths_.languageFile);
  ApplyLanguage();
  // 4. Values in 3 decimals until the indicator reports its own; measurements flow.
  session_->setDecimalPlaces(kl::session::kStartDecimalPlaces);
  session_->setLinkActive(true);
  // When DIN1 triggering is set from the settings, the rate choice starts out disabled.
  if (GroupBox8->Checkbox_DIN1->isChecked()) GroupBox8->ComboBox_AcquistionTime->setEnabled(false);
  // 5. The Info text.
  TabSheet_Info->showProgramText();
}

void TForm1::readSettings() {
  const kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
  const char* s = keys::kSection;
  kl::acquisition::AcquisitionGroup& acq = *GroupBox8;
  TabSheet_Measure->Checkbox_Display_mVuA->setChecked(
      ini.readBool(s, keys::kNoScale, keys::kNoScaleDefault));
  acq.Checkbox_Acquistion->setChecked(
      ini.readBool(s, keys::kDataAcquisition, keys::kDataAcquisitionDefault));
  // An index outside a list leaves it without a selection.
  auto select = [](QComboBox* list, int index) {
    // Example: Language=7 with three entries gives -1. The list then has no selection, and
    // LanguageName becomes empty in FormCreate.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
  };
  // When the key is missing, the default of 1 selects the second entry.
  select(ComboBoxLanguage, ini.readInteger(s, keys::kLanguage, keys::kLanguageDefault));
  kl::acquisition::RecordingSettings recording;
  kl::acquisition::ReadRecordingSettings(ini, recording);
  select(acq.ComboBox_AcquistionTime, recording.rateIndex);
  acq.Edit_FileName->setText(QString::fromStdString(recording.fileName));
  acq.Checkbox_SaveDate->setChecked(recording.columns.date);
  acq.Checkbox_SaveTime->setChecked(recording.columns.time);
  acq.Checkbox_SaveDataCnt->setChecked(recording.columns.recordNumber);
  acq.Checkbox_SaveOutput->setChecked(recording.columns.outputs);
  acq.Checkbox_DIN1->setChecked(recording.din1Trigger);
  GroupBox1->setRememberedIndicator(ini.readString(s, keys::kIndicatorSerial, ""));
}

void TForm1::FormClose() {
  writeSettings();
}

// The values written here mirror those that readSettings reads. A list without a selection is
// written as -1, which select() turns back into no selection.
void TForm1::writeSettings() {
  kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
  const char* s = keys::kSection;
  const kl::acquisition::AcquisitionGroup& acq = *GroupBox8;
  ini.writeBool(s, keys::kNoScale, TabSheet_Measure->Checkbox_Display_mVuA->isChecked());
  ini.writeBool(s, keys::kDataAcquisition, acq.Checkbox_Acquistion->isChecked());
  ini.writeInteger(s, keys::kLanguage, ComboBoxLanguage->currentIndex());
  kl::acquisition::RecordingSettings recording;
  recording.rateIndex = acq.ComboBox_AcquistionTime->currentIndex();
  recording.din1Trigger = acq.Checkbox_DIN1->isChecked();
  recording.columns = acq.recordColumns();
  kl::acquisition::WriteRecordingChoices(ini, recording);
}

// The close is accepted even when writing the settings failed inside the guard.
void TForm1::closeEvent(QCloseEvent* event) {
  // An unwritable settings file is shown once; the window closes all the same.
  context_.guarded([this] { FormClose(); });
  event->accept();
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) readDecimalSeparator();
  QWidget::changeEvent(event);
}

// For example, a Polish system locale gives "," here.
void TForm1::readDecimalSeparator() {
  session_->setDecimalSeparator(QLocale::system().decimalPoint().toStdString());
}
