// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every page of the window shares with it: the texts of the chosen language, the
// message boxes (tests answer them) and the guard that shows an exception escaping a handler
// and carries on.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

#include "shell/core/LanguageTexts.h"

namespace kl::ui {

class PageContext {
 public:
  using Translator = std::function<QString(const char* key, const char* fallback)>;
  // Shows a modal message box and returns the button chosen.
  using MessageBoxHook = std::function<QMessageBox::StandardButton(
      QMessageBox::Icon icon, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;

  // Message boxes open over `window`.
  explicit PageContext(QWidget* window) : window_(window) {}

  void setTranslator(Translator translator) { translator_ = std::move(translator); }
  void setMessageBoxHook(MessageBoxHook hook) { messageBox_ = std::move(hook); }

  QString translate(const char* key, const char* fallback) const;
  QString translate(const shell::TextKey& text) const { return translate(text.key, text.fallback); }
  QMessageBox::StandardButton showMessage(
      QMessageBox::Icon icon, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::Ok) const;

  // Runs a handler; an exception that escapes it is shown and the program goes on.
  void guarded(const std::function<void()>& handler) const;

 private:
  QPointer<QWidget> window_;
  Translator translator_;
  MessageBoxHook messageBox_;
};

}  // namespace kl::ui
