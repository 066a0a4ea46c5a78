// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Info tab (TabSheet_Info): what the program is and who makes it, and a last line that
// counts the input reports lost since the indicator was connected, because the window did
// not take them in time.

#include <QDateTime>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace kl::hid {
struct DeliveredReportInfo;
}  // namespace kl::hid

namespace kl::session {
class Session;
}  // namespace kl::session

namespace kl::ui {
class HeaderBar;
class PageContext;
}  // namespace kl::ui

namespace kl::info {

class InfoPage : public QWidget {
  Q_OBJECT

 public:
  InfoPage(session::Session& session, const ui::PageContext& context, QWidget* parent);

  // The program's description, below what the language pass put there.
  void showProgramText();
  // The lost-reports line in the current language (none while nothing was lost).
  void showLostReports();

  QGroupBox* GroupBox10;
  ui::HeaderBar* Label_Info;
  QPlainTextEdit* Memo_Info;
  QLabel* Image_logo;

 private:
  void noteLostReports(const hid::DeliveredReportInfo& info);

  session::Session& session_;
  const ui::PageContext& context_;
  QDateTime lastLossAt_;
  bool lossLineShown_ = false;
};

}  // namespace kl::info
