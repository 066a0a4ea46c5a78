// SPDX-License-Identifier: GPL-3.0-or-later
// The window's trend tab: built after the other three, its texts in the language pass.

#include <QCheckBox>
#include <QTabWidget>

#include "configuration/core/ValueFormat.h"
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
  PageControl1->addTab(TabSheet_Trend, kl::ui::DrawTabIcon(kl::ui::TabIcon::Trend),
                       kl::ui::NoMnemonic(QString::fromUtf8(kl::trend::kTabCaption.fallback)));
}

void TForm1::applyTrendLanguage() {
  using kl::trend::kTabCaption;
  PageControl1->setTabText(PageControl1->indexOf(TabSheet_Trend),
                           kl::ui::NoMnemonic(Translate(kTabCaption.key, kTabCaption.fallback)));
  TabSheet_Trend->retranslate();
}
