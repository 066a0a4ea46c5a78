// SPDX-License-Identifier: GPL-3.0-or-later
// Language texts: look-up, the pass over the window, and the language list.

#include <cmath>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTabWidget>

#include "configuration/core/ValueFormat.h"
#include "device/protocol/Reports.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/QtLanguage.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Widgets.h"

using kl::shell::TextTarget;

QString TForm1::Translate(const char* key, const char* fallback) const {
  if (!languageFile_) return QString::fromUtf8(fallback);
  return QString::fromStdString(
      languageFile_->translate(LanguageName.toStdString(), key, fallback));
}

QString TForm1::Translate(const kl::shell::TextKey& text) const {
  if (!languageFile_) return QString::fromUtf8(text.fallback);
  return QString::fromStdString(languageFile_->translate(LanguageName.toStdString(), text));
}

QString TForm1::connectionText() const {
  using namespace kl::shell;
  if (!session_->isConnected()) {
    return Translate(kUsbStatusNoConnectOnLanguage);
  }
  // The firmware version holds a version byte times 0.01: rounding gives the byte back exactly.
  return connectedTextWithVersion(
      static_cast<std::int8_t>(std::lround(session_->firmwareVersion() * 100.0f)));
}

QString TForm1::connectedTextWithVersion(std::int8_t versionHundredths) const {
  using namespace kl::shell;
  return Translate(kUsbStatusConnect) + QString::fromLatin1(kVersionPrefix) +
         QString::fromStdString(
             kl::configuration::FormatVersion(versionHundredths, session_->decimalSeparator()));
}

void TForm1::showConnectionPanel(const kl::shell::TextKey& text) {
  connectionPanelText_ = &text;
  StatusBar->setPanelText(1, Translate(text));
}

void TForm1::applyTextTo(QWidget* control, const QString& text, int target) {
  if (target == int(TextTarget::Hint)) {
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

void TForm1::applyQtTranslations() {
  const QString code =
      QString::fromStdString(kl::shell::QtLanguageCode(LanguageName.toStdString()));
  if (code == qtLanguage_) return;
  qtLanguage_ = code;
  qtTranslator_.reset();  // a translator leaves the application when it is destroyed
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
    auto* control = findChild<QWidget*>(QString::fromLatin1(row.control));
    if (!control) continue;
    const QString text = row.target == TextTarget::ConnectionText
                             ? connectionText()
                             : Translate(row.key, row.fallback);
    applyTextTo(control, text, int(row.target));
  }
  if (connectionPanelText_ != nullptr) showConnectionPanel(*connectionPanelText_);
  showLogFailure();  // a failing log's tool tip in the new language
  applyTrendLanguage();
  applyProfileTexts();
}

void TForm1::ComboBoxLanguageChange(QObject*) {
  LanguageName = ComboBoxLanguage->currentText();  // empty when nothing is selected
  ApplyLanguage();
  showLostReports();
}
