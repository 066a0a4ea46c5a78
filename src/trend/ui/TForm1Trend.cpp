// SPDX-License-Identifier: GPL-3.0-or-later
// The window's trend tab: built after the other three, its texts in the language pass.

#include <QCheckBox>
#include <QTabWidget>

#include "configuration/core/Profile.h"
#include "configuration/core/ValueFormat.h"
#include "device/hid/HidLayer.h"
#include "report/ui/ReportActions.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"
#include "shell/ui/ControlFactory.h"
#include "shell/ui/Pictures.h"
#include "shell/ui/TForm1.h"
#include "trend/core/TrendTexts.h"
#include "trend/ui/TrendTab.h"

void TForm1::buildTrendTab() {
  kl::trend::ChartContext context;
  context.translate = [this](const char* key, const char* fallback) {
    return Translate(key, fallback);
  };
  context.format = [this](double value, int decimals) {
    const unsigned places = decimals < 0 ? DecimalPlaces : static_cast<unsigned>(decimals);
    return QString::fromStdString(
        kl::configuration::FormatValue(value, places, decimalSeparator()));
  };
  TabSheet_Trend =
      new kl::trend::TrendTab(context, [this] { return Checkbox_Display_mVuA->isChecked(); });
  TabSheet_Trend->setObjectName(QStringLiteral("TabSheet_Trend"));
  TabSheet_Trend->setReportEnvironment(reportEnvironment());
  PageControl1->addTab(TabSheet_Trend, kl::ui::DrawTabIcon(kl::ui::TabIcon::Trend),
                       kl::ui::NoMnemonic(QString::fromUtf8(kl::trend::kTabCaption.fallback)));
}

void TForm1::applyTrendLanguage() {
  using kl::trend::kTabCaption;
  PageControl1->setTabText(PageControl1->indexOf(TabSheet_Trend),
                           kl::ui::NoMnemonic(Translate(kTabCaption.key, kTabCaption.fallback)));
  TabSheet_Trend->retranslate();
}

// What a report takes from the window: the indicator connected now, the configuration it
// reported last, the display's number format and the title kept in config.ini.
kl::report::ReportEnvironment TForm1::reportEnvironment() {
  namespace keys = kl::shell::settings;
  kl::report::ReportEnvironment environment;
  environment.translate = [this](const char* key, const char* fallback) {
    return Translate(key, fallback);
  };
  environment.device = [this] {
    kl::report::ReportSource source;
    if (ActiveDevice != nullptr && LinkActive) {
      source.serialNumber = ActiveDevice->info().serialNumber;
      source.firmware = kl::configuration::FormatValue(FirmwareVersion, 2, decimalSeparator());
    }
    return source;
  };
  environment.configuration = [this]() -> std::optional<kl::profile::Values> {
    if (!lastConfig_) return std::nullopt;
    return kl::profile::ValuesOf(*lastConfig_);
  };
  environment.decimals = [this] { return static_cast<unsigned>(DecimalPlaces); };
  environment.decimalSeparator = [this] { return decimalSeparator(); };
  environment.loadTitle = [this] {
    const kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
    return QString::fromStdString(ini.readString(keys::kSection, keys::kReportTitle, ""));
  };
  environment.saveTitle = [this](const QString& title) {
    // A settings file that cannot be written is shown as for any other setting.
    guarded([&] {
      kl::shell::IniFile ini(paths_.configFile, paths_.startingValues);
      ini.writeString(keys::kSection, keys::kReportTitle, title.toStdString());
    });
  };
  return environment;
}
