// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ui/PageContext.h"

#include <QCoreApplication>

#include <exception>

namespace kl::ui {

QString PageContext::translate(const char* key, const char* fallback) const {
  // With no translator set, the fallback text is used as is, read as UTF-8.
  if (!translator_) return QString::fromUtf8(fallback);
  return translator_(key, fallback);
}

QMessageBox::StandardButton PageContext::showMessage(
    QMessageBox::Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) const {
  // When a hook is set it answers in place of a real dialog, so no modal box opens.
  if (messageBox_) return messageBox_(icon, title, text, buttons, defaultButton);
  // window_ is a QPointer, so if the window has been deleted the box simply has no parent.
  QMessageBox box(icon, title, text, buttons, window_.data());
  // Plain text keeps a message, such as an exception's text, from being shown as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  const int chosen = box.exec();
  return static_cast<QMessageBox::StandardButton>(chosen);
}

void PageContext::guarded(const std::function<void()>& handler) const {
  QString failure;
  try {
    handler();
    return;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown error");
  }
  // The failure is shown with the application's name as title and only an Ok button; whatever the
  // handler did before throwing stays done.
  showMessage(QMessageBox::Critical, QCoreApplication::applicationName(), failure);
}

}  // namespace kl::ui
