// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ui/ReportJob.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

#include "configuration/core/ValueFormat.h"
#include "report/ui/ReportPage.h"

namespace kl::report {

TextTable::TextTable(const std::function<QString(const char*, const char*)>& lookup) {
  auto add = [&](const ReportText& t) {
    texts_[t.key] =
        (lookup ? lookup(t.key, t.fallback) : QString::fromUtf8(t.fallback)).toStdString();
  };
  for (const ReportText& t : kAllReportTexts) add(t);
  for (const trend::TrendText& t : trend::kAllTrendTexts) add(t);
}

std::string TextTable::text(const ReportText& t) const {
  const auto found = texts_.find(t.key);
  return found == texts_.end() ? std::string(t.fallback) : found->second;
}

QString TextTable::qtext(const char* key, const char* fallback) const {
  return QString::fromStdString(text(ReportText{key, fallback}));
}

std::unique_ptr<trend::TrendChart> MakeReportChart(const ReportJob& job) {
  trend::ChartContext context;
  // Copies, so that the chart reads nothing the UI thread may change meanwhile.
  context.translate = [texts = job.texts](const char* key, const char* fallback) {
    return texts.qtext(key, fallback);
  };
  context.format = [decimals = job.input.decimals, separator = job.input.decimalSeparator](
                       double value, int places) {
    const unsigned shown = places < 0 ? decimals : static_cast<unsigned>(places);
    return QString::fromStdString(configuration::FormatValue(value, shown, separator));
  };
  auto chart = std::make_unique<trend::TrendChart>(context);
  chart->setStore(job.history.get());
  chart->setChannel(trend::Channel::Value);
  trend::Thresholds thresholds;
  if (job.input.thresholds) {
    thresholds.known = true;
    thresholds.p1 = job.input.thresholds->p1;
    thresholds.p2 = job.input.thresholds->p2;
    thresholds.p3h = job.hysteresis;
  }
  chart->setThresholds(thresholds);
  chart->showRange(static_cast<double>(job.input.from), static_cast<double>(job.input.to) + 1);
  return chart;
}

bool PeriodOf(const trend::HistoryStore& history, double t0, double t1, TimeMs& from, TimeMs& to) {
  const std::uint64_t first = FirstIndexFrom(history, static_cast<TimeMs>(std::ceil(t0)));
  if (first >= history.size()) return false;
  // The last sample before t1: the one before the first at or after it.
  const std::uint64_t end = FirstIndexFrom(history, static_cast<TimeMs>(std::ceil(t1)));
  if (end <= first) return false;
  from = history.at(first).time;
  to = history.at(end - 1).time;
  return true;
}

ReportDocument ComposeReport(ReportJob& job) {
  job.input.statistics =
      ComputeStatistics(*job.history, job.input.from, job.input.to, job.input.thresholds);
  const TextTable& texts = job.texts;
  return BuildDocument(job.input, [&texts](const ReportText& t) { return texts.text(t); });
}

namespace {

ChartDrawer DrawerFor(const trend::TrendChart& chart) {
  return [&chart](QPainter& painter, const QSize& size) { chart.render(painter, size); };
}

}  // namespace

WriteOutcome WriteReport(ReportJob& job, const trend::TrendChart& chart, const QPageSize& page,
                         const std::string& path) {
  const ReportDocument document = ComposeReport(job);
  const QByteArray pdf = ReportPdf(page, document, DrawerFor(chart));
  if (pdf.isEmpty()) return {false, "the page could not be made"};
  return WriteReportFile(path,
                         std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

bool PrintReport(ReportJob& job, const trend::TrendChart& chart, QPagedPaintDevice& device) {
  const ReportDocument document = ComposeReport(job);
  return PaintReportOn(device, document, DrawerFor(chart));
}

}  // namespace kl::report
