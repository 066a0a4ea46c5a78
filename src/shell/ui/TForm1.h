// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's window, a composition of pages around a Session: it keeps the form, the tab
// control, the status bar, the display tick, start and close, and the language switch.
//   GroupBox1               the USB connection strip   device/ui/DeviceStrip
//   TabSheet_Measure        the live values            liveview/ui/MeasurePage
//     GroupBox8             recording                  acquisition/ui/AcquisitionGroup
//   TabSheet_Configuration  the indicator's settings   configuration/ui/ConfigurationPage
//   TabSheet_Info           about the program          info/ui/InfoPage
//   TabSheet_Trend          the trend chart            trend/ui/TrendTab

#include <QTranslator>
#include <QWidget>

#include <memory>

#include "session/core/Session.h"
#include "shell/core/AppPaths.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/LanguageTexts.h"
#include "widgets/ui/PageContext.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTimer;

namespace kl::acquisition {
class AcquisitionGroup;
}  // namespace kl::acquisition
namespace kl::device {
class DeviceStrip;
}  // namespace kl::device
namespace kl::info {
class InfoPage;
}  // namespace kl::info
namespace kl::liveview {
class MeasurePage;
}  // namespace kl::liveview
namespace kl::trend {
class TrendTab;
}  // namespace kl::trend
namespace kl::ui {
class ConfigurationPage;
class StatusPanels;
}  // namespace kl::ui

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(kl::shell::AppPaths paths, std::unique_ptr<kl::hid::HidController> controller,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // Message boxes of every page go here when set (tests answer them).
  void setMessageBoxHook(kl::ui::PageContext::MessageBoxHook hook);
  kl::session::Session& session() { return *session_; }

  void FormCreate();
  void FormClose();
  void DisplayTimerTimer();
  QString Translate(const char* key, const char* fallback) const;
  void ApplyLanguage();
  void ComboBoxLanguageChange();
  int applyLanguageRuns() const { return applyLanguageRuns_; }

  QString LanguageName;

  // ---- Controls and pages (objectName = member name)
  kl::device::DeviceStrip* GroupBox1;
  QGroupBox* GroupBox2;
  QLabel* Label7;
  QComboBox* ComboBoxLanguage;
  QListWidget* ListBox1;
  QTabWidget* PageControl1;
  kl::ui::StatusPanels* StatusBar;
  kl::liveview::MeasurePage* TabSheet_Measure;
  kl::acquisition::AcquisitionGroup* GroupBox8;
  kl::ui::ConfigurationPage* TabSheet_Configuration;
  kl::info::InfoPage* TabSheet_Info;
  kl::trend::TrendTab* TabSheet_Trend;
  QTimer* DisplayTimer;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Start and close, settings, the session's events (TForm1.cpp)
  void connectHandlers();
  void connectSession();
  void readSettings();
  void writeSettings();
  void readDecimalSeparator();
  void measurementReceived();
  // Building the window (TForm1Layout.cpp)
  void buildWindow();
  void buildTopStrip();
  void buildPages();
  // Language texts (TForm1Language.cpp)
  void applyTextTo(QWidget* control, const QString& text, kl::shell::TextTarget target);
  // Panel 1 of the status bar: the connection state's text, kept in the current language.
  void showConnectionPanel(const kl::shell::TextKey& text);
  // Qt's own texts (its dialogs, standard buttons) in the chosen language, where the system
  // has Qt's translation of it; English otherwise.
  void applyQtTranslations();

  std::unique_ptr<kl::session::Session> session_;
  kl::ui::PageContext context_{this};
  kl::shell::AppPaths paths_;
  std::unique_ptr<kl::shell::LanguageFile> languageFile_;
  int applyLanguageRuns_ = 0;
  const kl::shell::TextKey* connectionPanelText_ = nullptr;  // what panel 1 shows, if any
  QString qtLanguage_;                                       // the language code of qtTranslator_
  std::unique_ptr<QTranslator> qtTranslator_;                // installed while it is set
};
