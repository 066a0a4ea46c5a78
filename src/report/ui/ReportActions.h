// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend tab's "Report…" and "Print…": the title, the file or the printer, then the page
// made on a worker thread from a copy of the history shown, so that the window never waits.
// One report at a time; closing the window lets a report being written finish first (it
// takes well under two seconds), so no file is left half made.

#include <QObject>
#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "report/core/ReportDocument.h"
#include "report/ui/ReportJob.h"
#include "trend/core/HistoryStore.h"
#include "trend/core/TrendSample.h"

class QPrinter;
class QWidget;

namespace kl::report {

// What the window knows beside the chart: asked when a report is made.
struct ReportEnvironment {
  std::function<QString(const char* key, const char* fallback)> translate;
  std::function<ReportSource()> device;  // serial number and firmware of the indicator
  std::function<std::optional<profile::Values>()> configuration;  // when known
  std::function<unsigned()> decimals;
  std::function<std::string()> decimalSeparator;
  std::function<QString()> loadTitle;
  std::function<void(const QString&)> saveTitle;
};

// What the tab shows now.
struct ReportView {
  std::shared_ptr<const trend::HistoryStore> history;  // a copy, or a file's history (shared)
  double t0 = 0, t1 = 0;
  trend::Thresholds thresholds;
  QString filePath;  // empty for live data
};

class ReportActions : public QObject {
  Q_OBJECT

 public:
  using TextDialog = std::function<std::optional<QString>(const QString& current)>;
  using FileDialog = std::function<QString()>;
  using PrinterDialog = std::function<std::unique_ptr<QPrinter>()>;
  // Gives the view once the dialogs are done (a copy of a live history is made only then).
  using ViewSource = std::function<ReportView()>;

  // The chart comes from `chartMaker` (the trend's), made for each report.
  ReportActions(ReportEnvironment environment, ReportChartMaker chartMaker, QWidget* parent);
  ~ReportActions() override;
  // What the window knows, once it is built; used by the next report.
  void setEnvironment(ReportEnvironment environment);

  // The dialogs, replaced by tests.
  void setTitleDialog(TextDialog dialog) { titleDialog_ = std::move(dialog); }
  void setFileDialog(FileDialog dialog) { fileDialog_ = std::move(dialog); }
  void setPrinterDialog(PrinterDialog dialog) { printerDialog_ = std::move(dialog); }
  // Called on the worker thread before it starts; tests hold a report there.
  void setWorkerGate(std::function<void()> gate) { workerGate_ = std::move(gate); }

  // Asks for the title and the file, then writes the report beside the window.
  void makeReport(const ViewSource& view);
  // Asks for the title and the printer, then prints beside the window.
  void print(const ViewSource& view);
  // Writes without dialogs (the title as given).
  bool startReport(const ReportView& view, const QString& title, const QString& path);
  bool busy() const { return worker_.joinable() && !finished_; }

 signals:
  // A line for the tab to show: the report written, or why not.
  void message(const QString& text);
  void busyChanged(bool busy);

 private:
  QString text(const ReportText& t) const;
  std::optional<QString> askTitle();
  bool prepare(const ReportView& view, const QString& title, struct ReportJob& job);
  void launch(std::function<QString()> work);
  void finish(const QString& text);

  ReportEnvironment environment_;
  QWidget* parent_;
  TextDialog titleDialog_;
  FileDialog fileDialog_;
  PrinterDialog printerDialog_;
  std::function<void()> workerGate_;
  ReportChartMaker chartMaker_;
  ChartDrawer chart_;  // of the report being made
  std::thread worker_;
  bool finished_ = true;
};

}  // namespace kl::report
