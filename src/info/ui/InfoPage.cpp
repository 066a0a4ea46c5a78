// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/ui/InfoPage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <chrono>
#include <cstdio>

#include "device/hid/ReportChannel.h"
#include "session/core/Session.h"
#include "shell/core/AppInfo.h"
#include "shell/core/LanguageTexts.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"
#include "widgets/ui/Pictures.h"
#include "widgets/ui/Widgets.h"

namespace kl::info {

InfoPage::InfoPage(session::Session& session, const ui::PageContext& context, QWidget* parent)
    : QWidget(parent), session_(session), context_(context) {
  setObjectName(QStringLiteral("TabSheet_Info"));
  GroupBox10 = ui::MakeGroup(this, "GroupBox10", {0, 0, 561, 209});
  Label_Info = ui::MakeHeader(GroupBox10, "Label_Info", {2, 7, 556, 20}, "Informacje o programie",
                              13, false);
  Memo_Info = new QPlainTextEdit(GroupBox10);
  Memo_Info->setObjectName(QStringLiteral("Memo_Info"));
  Memo_Info->setGeometry(8, 31, 417, 170);
  Memo_Info->setReadOnly(true);
  Memo_Info->setFrameStyle(QFrame::NoFrame);
  Image_logo = ui::MakeLabel(GroupBox10, "Image_logo", {424, 31, 130, 170}, QString(), true);
  Image_logo->setPixmap(ui::DrawLogo(130, 170));

  // Handled inside context_.guarded, as the page's other actions are.
  connect(&session_, &session::Session::reportsDropped, this,
          [this](const hid::DeliveredReportInfo& info) {
            context_.guarded([&] { noteLostReports(info); });
          });
  // The count starts afresh with every device change.
  connect(&session_, &session::Session::deviceChanged, this, &InfoPage::showLostReports);
}

void InfoPage::showProgramText() {
  // Appends without clearing, so each call adds the whole text again below what the memo already
  // holds.
  const QString blank = QStringLiteral(" ");
  const QString version = QString::fromLatin1(kProgramVersion);
  const QString name = QString::fromLatin1(kProgramName);
  for (const QString& line :
       {blank, name + QStringLiteral(" ver.:") + version, blank,
        QStringLiteral("Oprogramowanie %1 służu do konfiguracji i akwizycji danych ze "
                       "wskaźnika KL709R dla czujników z wyjsciem 0..10V/4..20mA")
            .arg(name),
        blank, QString::fromUtf8(kMakerName), blank, QString::fromUtf8(kMakerAddress),
        QString::fromUtf8(kMakerContact)}) {
    Memo_Info->appendPlainText(line);
  }
}

void InfoPage::noteLostReports(const hid::DeliveredReportInfo& info) {
  // The loss time moves from the steady clock to the wall clock by counting back from now. If the
  // first lost report was read 250 ms ago, lastLossAt_ is the current time minus 250 ms.
  const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - info.firstLostReadTime);
  lastLossAt_ = QDateTime::currentDateTime().addMSecs(-ago.count());
  // One line per burst: the reports dropped one after another while the window stalled.
  std::fprintf(stderr,
               "%s: %llu input reports lost from %s on (the window did not take them "
               "in time); %llu lost since the indicator was connected\n",
               kProgramCommand, static_cast<unsigned long long>(info.lostBefore),
               lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
               static_cast<unsigned long long>(session_.link().lostReports()));
  std::fflush(stderr);
  // Rebuilds the shown line with the link's new total.
  showLostReports();
}

void InfoPage::showLostReports() {
  // Relies on the loss line being the memo's last block; anything appended after it would be
  // removed in its place. Selecting the block together with the line break before it leaves no
  // empty line behind.
  if (lossLineShown_) {
    QTextCursor cursor(Memo_Info->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);  // with the line break before it
    cursor.removeSelectedText();
    lossLineShown_ = false;
  }
  const std::uint64_t lost = session_.link().lostReports();
  // With no loss, for instance after a device change restarts the count, the old line is gone and
  // nothing replaces it.
  if (lost == 0) return;
  // %1 gets the count and %2 the time of the last loss to the second, in the current language's
  // text.
  Memo_Info->appendPlainText(context_.translate(shell::kInfoLostReports)
                                 .arg(lost)
                                 .arg(lastLossAt_.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  lossLineShown_ = true;
}

}  // namespace kl::info
