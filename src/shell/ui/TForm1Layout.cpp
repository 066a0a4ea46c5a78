// SPDX-License-Identifier: GPL-3.0-or-later
// The window at its place and size: the top strip, the tab control with the pages, the status
// bar and the display tick.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/core/Profile.h"
#include "configuration/core/ValueFormat.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "info/ui/InfoPage.h"
#include "liveview/core/DisplayClocks.h"
#include "liveview/ui/MeasurePage.h"
#include "report/ui/ReportActions.h"
#include "shell/core/AppInfo.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"
#include "shell/ui/TForm1.h"
#include "trend/core/TrendTexts.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Pictures.h"
#include "widgets/ui/Widgets.h"

using namespace kl::ui;

namespace {

constexpr int kClientWidth = 570;
constexpr int kClientHeight = 677;

// What a report takes from the window: the indicator connected now, the configuration it
// reported last, the display's number format and the title kept in config.ini.
kl::report::ReportEnvironment ReportEnvironmentOf(const kl::session::Session& session,
                                                  const kl::ui::PageContext& context,
                                                  const kl::shell::AppPaths& paths) {
  namespace keys = kl::shell::settings;
  // Every member is a callable that captures by reference. The session, the context and the paths
  // are therefore read when a report asks for them, not when the window is built, and they must
  // outlive the environment that the trend tab keeps.
  kl::report::ReportEnvironment environment;
  environment.translate = [&context](const char* key, const char* fallback) {
    return context.translate(key, fallback);
  };
  environment.device = [&session] {
    kl::report::ReportSource source;
    const kl::hid::HidDevice* device = session.link().activeDevice();
    // The serial number and the firmware are filled only while a device is present and the link is
    // active. Otherwise the source stays default-constructed.
    if (device != nullptr && session.linkActive()) {
      source.serialNumber = device->info().serialNumber;
      // The firmware version is written with two decimals and the session's decimal separator, the
      // same format the display uses.
      source.firmware =
          kl::configuration::FormatValue(session.firmwareVersion(), 2, session.decimalSeparator());
    }
    return source;
  };
  environment.configuration = [&session]() -> std::optional<kl::profile::Values> {
    // When no configuration has been received yet, the result is nullopt rather than an empty set
    // of values.
    if (!session.configuration()) return std::nullopt;
    return kl::profile::ValuesOf(*session.configuration());
  };
  environment.decimals = [&session] { return static_cast<unsigned>(session.decimalPlaces()); };
  environment.decimalSeparator = [&session] { return session.decimalSeparator(); };
  environment.loadTitle = [&paths] {
    // The ini file is opened anew on every load and save, so a title written outside the window is
    // seen at the next report. The third argument is the value returned when the key is absent.
    const kl::shell::IniFile ini(paths.configFile, paths.startingValues);
    return QString::fromStdString(ini.readString(keys::kSection, keys::kReportTitle, ""));
  };
  environment.saveTitle = [&paths, &context](const QString& title) {
    // A settings file that cannot be written is shown as for any other setting.
    context.guarded([&] {
      kl::shell::IniFile ini(paths.configFile, paths.startingValues);
      ini.writeString(keys::kSection, keys::kReportTitle, title.toStdString());
    });
  };
  return environment;
}

}  // namespace

// The client area is fixed at kClientWidth by kClientHeight, and the status bar ends at 658 + 19 =
// 677, the bottom edge. With setFixedSize and no maximize hint, the window cannot be resized.
void TForm1::buildWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kl::kProgramName));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);
  move(474, 201);
  // The order matters: buildTopStrip creates PageControl1, and buildPages adds its tabs to that
  // control.
  buildTopStrip();
  buildPages();
  // The tick interval is set here, but the timer is not started here.
  DisplayTimer = new QTimer(this);
  DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
  DisplayTimer->setInterval(kl::liveview::kDisplayTickMs);
}

void TForm1::buildTopStrip() {
  // GroupBox1 is the device strip, built from the session and the context like the pages.
  GroupBox1 = new kl::device::DeviceStrip(*session_, context_, this);

  GroupBox2 = MakeGroup(this, "GroupBox2", {400, 0, 169, 41});
  Label7 = MakeLabel(GroupBox2, "Label7", {8, 16, 47, 13}, "Language");
  ComboBoxLanguage = MakeCombo(GroupBox2, "ComboBoxLanguage", {66, 13, 89, 21},
                               {QString::fromLatin1(kl::shell::kPolishSection.data()),
                                QString::fromLatin1(kl::shell::kEnglishSection.data())});

  // The list widget is created and placed but stays hidden.
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(424, 40, 73, 25);
  ListBox1->hide();

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 48, 572, 609);
  PageControl1->setIconSize(QSize(32, 32));
  PageControl1->setDocumentMode(true);
  // Document mode without the drawn base leaves no frame line under the tabs.
  PageControl1->tabBar()->setDrawBase(false);
  // Tab captions in the colour of an active title bar.
  const QColor titleColour = palette().color(QPalette::Active, QPalette::Highlight);
  SetTextColour(PageControl1->tabBar(), QPalette::ButtonText, titleColour);
  SetTextColour(PageControl1->tabBar(), QPalette::WindowText, titleColour);
  // A tab height of 40 px leaves room for the 32×32 icons set above.
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 40px; padding: 0 8px; }"));

  StatusBar = new StatusPanels(450, this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setGeometry(0, 658, 570, 19);
}

void TForm1::buildPages() {
  // Each page is made inside the tab control, so that its controls measure their texts with
  // the tab control's style, and then becomes its tab.
  auto addTab = [this](QWidget* page, const char* caption, TabIcon icon) {
    PageControl1->addTab(page, DrawTabIcon(icon), NoMnemonic(QString::fromUtf8(caption)));
  };
  TabSheet_Measure = new kl::liveview::MeasurePage(*session_, context_, PageControl1);
  addTab(TabSheet_Measure, "Pomiary", TabIcon::Measure);
  // The acquisition group is parented to the measure page, not to the tab control, so it lives
  // inside that tab. It needs the page to exist first.
  GroupBox8 = new kl::acquisition::AcquisitionGroup(*session_, context_, paths_, TabSheet_Measure);
  TabSheet_Configuration = new ConfigurationPage(*session_, context_, PageControl1);
  addTab(TabSheet_Configuration, "Ustawienia", TabIcon::Settings);
  TabSheet_Info = new kl::info::InfoPage(*session_, context_, PageControl1);
  addTab(TabSheet_Info, "Info", TabIcon::Info);

  kl::trend::ChartContext chart;
  chart.translate = [this](const char* key, const char* fallback) {
    return Translate(key, fallback);
  };
  chart.format = [this](double value, int decimals) {
    return session_->formatValue(value, decimals);
  };
  // The trend tab is created without a parent; addTab below reparents it to the tab control. The
  // predicate reads the measure page's checkbox on every call, so TabSheet_Measure must already be
  // built.
  TabSheet_Trend = new kl::trend::TrendTab(
      chart, [this] { return TabSheet_Measure->Checkbox_Display_mVuA->isChecked(); });
  TabSheet_Trend->setObjectName(QStringLiteral("TabSheet_Trend"));
  // The environment keeps references to session_, context_ and paths_, which the window holds for
  // its lifetime.
  TabSheet_Trend->setReportEnvironment(ReportEnvironmentOf(*session_, context_, paths_));
  addTab(TabSheet_Trend, kl::trend::kTabCaption.fallback, TabIcon::Trend);
}
