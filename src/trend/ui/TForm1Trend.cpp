// SPDX-License-Identifier: GPL-3.0-or-later
// The window's trend tab: built after the other three, its texts in the language pass.

#include <QCheckBox>
#include <QTabWidget>

#include "shell/ui/TForm1.h"
#include "trend/core/TrendTexts.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Pictures.h"

// The chart reaches the window's Translate and session through these lambdas at draw time, so
// later language or format changes reach it without rebuilding the tab. The unscaled callback
// reads the checkbox on every tab refresh.
void TForm1::buildTrendTab() {
  kl::trend::ChartContext context;
  context.translate = [this](const char* key, const char* fallback) {
    return Translate(key, fallback);
  };
  context.format = [this](double value, int decimals) {
    return session_->formatValue(value, decimals);
  };
  TabSheet_Trend =
      new kl::trend::TrendTab(context, [this] { return Checkbox_Display_mVuA->isChecked(); });
  TabSheet_Trend->setObjectName(QStringLiteral("TabSheet_Trend"));
  // The caption starts as the built-in fallback text; applyTrendLanguage replaces it with the
  // translated one.
  PageControl1->addTab(TabSheet_Trend, kl::ui::DrawTabIcon(kl::ui::TabIcon::Trend),
                       kl::ui::NoMnemonic(QString::fromUtf8(kl::trend::kTabCaption.fallback)));
}

void TForm1::applyTrendLanguage() {
  using kl::trend::kTabCaption;
  // The tab is looked up by index each time, so this works wherever the tab sits among the pages.
  PageControl1->setTabText(PageControl1->indexOf(TabSheet_Trend),
                           kl::ui::NoMnemonic(Translate(kTabCaption.key, kTabCaption.fallback)));
  // This relabels the tab's buttons and combo and repaints the chart, whose axis and note texts
  // also go through the translator.
  TabSheet_Trend->retranslate();
}
