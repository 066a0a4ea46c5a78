// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ui/ReportJob.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <system_error>

namespace kl::report {

// Holds the worker side of a report. TextTable copies every report and trend text once from a
// lookup, and PeriodOf turns a view's [t0, t1) into its first and last sample times. ComposeReport
// fills the file size and statistics before building the page text. WriteReport turns that text
// into PDF bytes and a file, and PrintReport paints it on a device.
TextTable::TextTable(const std::function<QString(const char*, const char*)>& lookup) {
  auto add = [&](const ReportText& t) {
    // Assignment into the map means a trend text sharing a report text's key replaces it.
    texts_[t.key] =
        (lookup ? lookup(t.key, t.fallback) : QString::fromUtf8(t.fallback)).toStdString();
  };
  for (const ReportText& t : kAllReportTexts) add(t);
  for (const trend::TrendText& t : trend::kAllTrendTexts) add(t);
}

std::string TextTable::text(const ReportText& t) const {
  const auto found = texts_.find(t.key);
  // Keys missing from the table, as in a default-constructed one, give the fallback.
  return found == texts_.end() ? std::string(t.fallback) : found->second;
}

QString TextTable::qtext(const char* key, const char* fallback) const {
  return QString::fromStdString(text(ReportText{key, fallback}));
}

bool PeriodOf(const trend::HistoryStore& history, double t0, double t1, TimeMs& from, TimeMs& to) {
  // t0 is rounded up, so a view starting at 1000.4 starts at the first sample at or after 1001.
  const std::uint64_t first = FirstIndexFrom(history, static_cast<TimeMs>(std::ceil(t0)));
  if (first >= history.size()) return false;
  // The last sample before t1: the one before the first at or after it.
  const std::uint64_t end = FirstIndexFrom(history, static_cast<TimeMs>(std::ceil(t1)));
  // With samples at 1000, 2000 and 3000, [1500, 3000) gives first 1 and end 2, so from = to =
  // 2000; [1500, 1800) gives end == first and false.
  if (end <= first) return false;
  from = history.at(first).time;
  to = history.at(end - 1).time;
  return true;
}

ReportDocument ComposeReport(ReportJob& job) {
  if (job.input.source.isFile && !job.sourceFile.empty()) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(job.sourceFile, error);
    // A failed stat gives size 0 instead of failing the report.
    job.input.source.fileSize = error ? 0 : size;
  }
  job.input.statistics =
      ComputeStatistics(*job.history, job.input.from, job.input.to, job.input.thresholds);
  const TextTable& texts = job.texts;
  return BuildDocument(job.input, [&texts](const ReportText& t) { return texts.text(t); });
}

WriteOutcome WriteReport(ReportJob& job, const ChartDrawer& chart, const QPageSize& page,
                         const std::string& path) {
  const ReportDocument document = ComposeReport(job);
  const QByteArray pdf = ReportPdf(page, document, chart);
  // An empty array is how ReportPdf fails; it becomes a reason here.
  if (pdf.isEmpty()) return {false, "the page could not be made"};
  return WriteReportFile(path,
                         std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

bool PrintReport(ReportJob& job, const ChartDrawer& chart, QPagedPaintDevice& device) {
  const ReportDocument document = ComposeReport(job);
  return PaintReportOn(device, document, chart);
}

}  // namespace kl::report
