// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One report, from the UI thread to the page: what the UI thread prepares (a copy of the
// history, the facts of the source, the texts in the chosen language, a chart that draws
// the range) and what a worker thread then does with it alone (the statistics, the page,
// the PDF bytes or the printed page, the file). The chart is the trend tab's, handed in as a
// maker (ReportChartMaker) by whoever wires the report to it, so the report does not depend
// on the trend's widgets.

#include <QPageSize>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "report/core/ReportDocument.h"
#include "report/core/ReportFile.h"
#include "report/ui/ReportPage.h"
#include "trend/core/HistoryStore.h"

class QPagedPaintDevice;

namespace kl::report {

// The texts a report uses (the chart's and its own), looked up once on the UI thread.
class TextTable {
 public:
  TextTable() = default;
  explicit TextTable(const std::function<QString(const char* key, const char* fallback)>& lookup);
  std::string text(const ReportText& t) const;
  QString qtext(const char* key, const char* fallback) const;

 private:
  std::map<std::string, std::string> texts_;
};

struct ReportJob {
  std::shared_ptr<const trend::HistoryStore> history;
  ReportInput input;  // title, period, source, thresholds, configuration, number format
  // A file's report: the file, whose size the worker finds (a stat may wait on a network
  // drive, so not on the UI thread).
  std::filesystem::path sourceFile;
  float hysteresis = 0;  // drawn around the thresholds in the chart
  TextTable texts;
};

// A chart for the report: not shown, drawing the job's range of its history (the thresholds,
// the texts and the number format as the job has them). Made and deleted on the UI thread;
// between those, only the worker's painting reads it.
using ReportChartMaker = std::function<ChartDrawer(const ReportJob& job)>;

// The period a view [t0, t1) reports: its samples' first to last time; false without any.
bool PeriodOf(const trend::HistoryStore& history, double t0, double t1, TimeMs& from, TimeMs& to);

// Worker side: the source file's size, the statistics and the page's text.
ReportDocument ComposeReport(ReportJob& job);
// Worker side: the page as PDF bytes written to `path` (UTF-8).
WriteOutcome WriteReport(ReportJob& job, const ChartDrawer& chart, const QPageSize& page,
                         const std::string& path);
// Worker side: the page on a printer (or any paged device).
bool PrintReport(ReportJob& job, const ChartDrawer& chart, QPagedPaintDevice& device);

}  // namespace kl::report
