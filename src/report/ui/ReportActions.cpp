// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ui/ReportActions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <filesystem>

#include "platform/QueuedCall.h"
#include "report/ui/ReportJob.h"
#include "report/ui/ReportPage.h"
#include "shell/core/DurableFile.h"

namespace kl::report {

// Runs the report and print commands. makeReport and print ask for a title, which is saved back
// through the environment, and then for a file or a printer. startReport or print then fills a
// ReportJob through prepare on the UI thread, and launch runs the writing or printing on one
// worker thread. The worker's result string is queued back to finish, which joins the thread,
// drops the chart made for the job and emits message and busyChanged(false). makeReport, print and
// startReport each return early while busy() holds, so only one job runs at a time. Each dialog is
// a stored function when one is set, else the built-in Qt dialog.
ReportActions::ReportActions(ReportEnvironment environment, ReportChartMaker chartMaker,
                             QWidget* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      parent_(parent),
      chartMaker_(std::move(chartMaker)) {}

void ReportActions::setEnvironment(ReportEnvironment environment) {
  environment_ = std::move(environment);
}

// Waits for a running job to end before members such as chart_ and the job's closures are
// destroyed.
ReportActions::~ReportActions() {
  if (worker_.joinable()) worker_.join();
}

// Without a translate function the fallback is used, read as UTF-8.
QString ReportActions::text(const ReportText& t) const {
  return environment_.translate ? environment_.translate(t.key, t.fallback)
                                : QString::fromUtf8(t.fallback);
}

std::optional<QString> ReportActions::askTitle() {
  // The title saved last is offered as the starting text; with no loadTitle the field starts
  // empty.
  const QString current = environment_.loadTitle ? environment_.loadTitle() : QString();
  std::optional<QString> title;
  if (titleDialog_) {
    title = titleDialog_(current);
  } else {
    bool ok = false;
    const QString typed = QInputDialog::getText(parent_, text(kReportButton), text(kTitlePrompt),
                                                QLineEdit::Normal, current, &ok);
    if (ok) title = typed;
  }
  // Only an accepted title is saved, so cancelling keeps the earlier one.
  if (title && environment_.saveTitle) environment_.saveTitle(*title);
  return title;
}

void ReportActions::makeReport(const ViewSource& view) {
  // Checked before any dialog, so a request made while a job runs opens nothing.
  if (busy()) return;
  const std::optional<QString> title = askTitle();
  if (!title) return;
  QString path;
  if (fileDialog_) {
    path = fileDialog_();
  } else {
    path = QFileDialog::getSaveFileName(parent_, text(kReportButton), QStringLiteral("report.pdf"),
                                        text(kPdfFilter));
    // Only the built-in dialog's name gets ".pdf", and only when it has no suffix: "trend" becomes
    // "trend.pdf", "trend.txt" stays.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  }
  // The view is taken only here, after both dialogs; an empty path, as from a cancelled dialog,
  // makes no report.
  if (!path.isEmpty()) startReport(view(), *title, path);
}

bool ReportActions::prepare(const ReportView& view, const QString& title, ReportJob& job) {
  TimeMs from = 0, to = 0;
  // No history, or no sample in [t0, t1), makes no job: the tab is told why and the caller gets
  // false.
  if (!view.history || !PeriodOf(*view.history, view.t0, view.t1, from, to)) {
    emit message(text(kNothingToReport));
    return false;
  }
  job.history = view.history;
  // Texts are looked up here on the UI thread, so the worker only reads the table.
  job.texts = TextTable(environment_.translate);
  ReportInput& in = job.input;
  in.title = title.toStdString();
  in.from = from;
  in.to = to;
  // Live data takes the source and configuration from the environment; a file's report names the
  // file and leaves its size to the worker.
  if (view.filePath.isEmpty()) {
    if (environment_.device) in.source = environment_.device();
    if (environment_.configuration) in.configuration = environment_.configuration();
  } else {
    in.source.isFile = true;
    in.source.fileName = QFileInfo(view.filePath).fileName().toStdString();
    job.sourceFile = std::filesystem::path(view.filePath.toStdU16String());
  }
  // Thresholds are set only when known; otherwise in.thresholds keeps its default.
  if (view.thresholds.known)
    in.thresholds = ReportThresholds{view.thresholds.p1, view.thresholds.p2};
  job.hysteresis = view.thresholds.p3h;
  // Missing environment functions give 0 decimals and "." as separator.
  in.decimals = environment_.decimals ? environment_.decimals() : 0;
  in.decimalSeparator = environment_.decimalSeparator ? environment_.decimalSeparator() : ".";
  // The chart is made on the UI thread and kept in chart_ until finish; without a maker it stays
  // empty.
  chart_ = chartMaker_ ? chartMaker_(job) : ChartDrawer();
  return true;
}

bool ReportActions::startReport(const ReportView& view, const QString& title, const QString& path) {
  // This is public, so it repeats the busy check for callers that skip makeReport.
  if (busy()) return false;
  auto job = std::make_shared<ReportJob>();
  if (!prepare(view, title, *job)) return false;
  const QPageSize page(ReportPageSizeFor(QLocale::system()));
  const QString name = QFileInfo(path).fileName();
  // Both outcome messages are built here, where text() reads environment_; the worker only picks
  // one.
  const QString saved = text(kSaved).arg(name);
  const QString failed = text(kSaveError).arg(name);
  emit message(text(kWriting).arg(name));
  // chart_ is captured by address, not copied; finish clears it only after joining the worker, so
  // the pointer stays valid while the worker paints.
  launch([job, chart = &chart_, page, path, saved, failed] {
    const WriteOutcome outcome = WriteReport(*job, *chart, page, path.toStdString());
    // A failure reads as the save-error text followed by the reason in brackets, e.g. "(the page
    // could not be made)".
    return outcome.written ? saved
                           : failed + QStringLiteral(" (") +
                                 QString::fromStdString(outcome.reason) + QStringLiteral(")");
  });
  return true;
}

void ReportActions::print(const ViewSource& view) {
  if (busy()) return;
  const std::optional<QString> title = askTitle();
  if (!title) return;
  std::unique_ptr<QPrinter> printer;
  if (printerDialog_) {
    printer = printerDialog_();
  } else {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(ReportPageSizeFor(QLocale::system())));
    QPrintDialog dialog(printer.get(), parent_);
    // A cancelled print dialog resets the printer, so the return below prints nothing.
    if (dialog.exec() != QDialog::Accepted) printer.reset();
  }
  if (!printer) return;
  auto job = std::make_shared<ReportJob>();
  const ReportView shown = view();
  // The view is taken only after the printer is chosen; a failed prepare reports why and prints
  // nothing.
  if (!prepare(shown, *title, *job)) return;
  const QString failed = text(kPrintError);
  // The printer moves into a shared_ptr because std::function needs a copyable callable.
  launch([job, chart = &chart_, failed, device = std::shared_ptr<QPrinter>(std::move(printer))] {
    // Success returns an empty string, for which finish shows no message.
    return PrintReport(*job, *chart, *device) ? QString() : failed;
  });
}

void ReportActions::launch(std::function<QString()> work) {
  if (worker_.joinable()) worker_.join();  // the last one has finished: busy() said so
  // Once worker_ holds the new thread below, busy() is true.
  finished_ = false;
  emit busyChanged(true);
  worker_ = std::thread([this, gate = workerGate_, work = std::move(work)] {
    // The gate runs on the worker before the work, so a test can hold the job there.
    if (gate) gate();
    const QString result = work();
    // finish is queued back to this object instead of being called on the worker, so chart_ and
    // the signals are handled on the object's side.
    platform::PostCall(this, [this, result] { finish(result); });
  });
}

void ReportActions::finish(const QString& result) {
  // The worker has already posted this call and is ending, so the join is short.
  if (worker_.joinable()) worker_.join();
  chart_ = nullptr;  // the chart goes on this thread, where it was made
  finished_ = true;
  // An empty result, as from a successful print, shows no message.
  if (!result.isEmpty()) emit message(result);
  emit busyChanged(false);
}

}  // namespace kl::report
