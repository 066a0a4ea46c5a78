// SPDX-License-Identifier: GPL-3.0-or-later
// Language texts: look-up, the pass over the window and its pages, and the language list.

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTabWidget>

#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "info/ui/InfoPage.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/QtLanguage.h"
#include "shell/ui/TForm1.h"
#include "trend/core/TrendTexts.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Widgets.h"

using kl::shell::TextTarget;

// LanguageName is read on every call, so changing it changes every later lookup.
QString TForm1::Translate(const char* key, const char* fallback) const {
  if (!languageFile_) return QString::fromUtf8(fallback);
  return QString::fromStdString(
      languageFile_->translate(LanguageName.toStdString(), key, fallback));
}

// Only the key's address is kept, so the TextKey passed in must outlive the window, as the
// kl::shell constants do.
void TForm1::showConnectionPanel(const kl::shell::TextKey& text) {
  connectionPanelText_ = &text;
  StatusBar->setPanelText(1, context_.translate(text));
}

// Hint is checked before the widget's kind. After that come labels, buttons, group boxes and line
// edits; any other control is changed only if it is a page of PageControl1, and otherwise it is
// left as it is.
void TForm1::applyTextTo(QWidget* control, const QString& text, TextTarget target) {
  if (target == TextTarget::Hint) {
    kl::ui::SetHint(control, text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
    if (label->property("autoSize").toBool()) label->adjustSize();
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(kl::ui::NoMnemonic(text));
    if (button->property("autoSize").toBool()) button->adjustSize();
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(kl::ui::NoMnemonic(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (const int tab = PageControl1->indexOf(control); tab >= 0) {
    PageControl1->setTabText(tab, kl::ui::NoMnemonic(text));
  }
}

// qtLanguage_ is updated before the load, so a translation that is not installed is not tried
// again until the language changes.
void TForm1::applyQtTranslations() {
  const QString code =
      QString::fromStdString(kl::shell::QtLanguageCode(LanguageName.toStdString()));
  if (code == qtLanguage_) return;
  qtLanguage_ = code;
  // The old translator is removed before a new one is loaded, so two translations are never
  // installed at once.
  qtTranslator_.reset();  // a translator leaves the application when it is destroyed
  // An empty code and "en" keep Qt's own English texts.
  if (code.isEmpty() || code == QLatin1String("en")) return;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qt_") + code, folder)) return;  // not installed
  QCoreApplication::installTranslator(translator.get());
  qtTranslator_ = std::move(translator);
}

void TForm1::ApplyLanguage() {
  ++applyLanguageRuns_;
  applyQtTranslations();
  for (const kl::shell::LanguageRow& row : kl::shell::kLanguageRows) {
    // The device strip translates its connection texts itself in retranslate below.
    if (row.target == TextTarget::ConnectionText) continue;  // the device strip's own
    auto* control = findChild<QWidget*>(QString::fromLatin1(row.control));
    if (!control) continue;
    applyTextTo(control, Translate(row.key, row.fallback), row.target);
  }
  GroupBox1->retranslate();
  // Panel 1 is shown again in the new language from the key that was remembered.
  if (connectionPanelText_ != nullptr) showConnectionPanel(*connectionPanelText_);
  GroupBox8->retranslate();  // a failing log's tool tip in the new language
  using kl::trend::kTabCaption;
  // The trend tab's caption comes from the trend module's own text, not from the language rows.
  PageControl1->setTabText(PageControl1->indexOf(TabSheet_Trend),
                           kl::ui::NoMnemonic(Translate(kTabCaption.key, kTabCaption.fallback)));
  TabSheet_Trend->retranslate();
  TabSheet_Configuration->retranslate();
}

void TForm1::ComboBoxLanguageChange() {
  LanguageName = ComboBoxLanguage->currentText();  // empty when nothing is selected
  ApplyLanguage();
  // The lost reports are shown after ApplyLanguage, so they appear in the newly chosen language.
  TabSheet_Info->showLostReports();
}
