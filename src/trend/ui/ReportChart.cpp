// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/ui/ReportChart.h"

#include <memory>

#include "configuration/core/ValueFormat.h"
#include "trend/ui/TrendChart.h"

namespace kl::trend {

// Builds a chart from the job alone and returns a drawer that renders it at whatever size the
// report asks. The drawer holds the chart through a shared pointer, so the chart lasts as long as
// any copy of the drawer.
report::ChartDrawer MakeReportChart(const report::ReportJob& job) {
  ChartContext context;
  // Copies, so that the chart reads nothing the UI thread may change meanwhile.
  context.translate = [texts = job.texts](const char* key, const char* fallback) {
    return texts.qtext(key, fallback);
  };
  context.format = [decimals = job.input.decimals, separator = job.input.decimalSeparator](
                       double value, int places) {
    // A negative places asks for the input's own decimal count: places -1 with decimals 3 shows
    // three places, and places 1 shows one.
    const unsigned shown = places < 0 ? decimals : static_cast<unsigned>(places);
    return QString::fromStdString(configuration::FormatValue(value, shown, separator));
  };
  auto chart = std::make_shared<TrendChart>(context);
  chart->setStore(job.history.get());
  chart->setChannel(Channel::Value);
  Thresholds thresholds;
  // Without input thresholds, `known` stays false and the chart draws no threshold lines or bands.
  if (job.input.thresholds) {
    thresholds.known = true;
    thresholds.p1 = job.input.thresholds->p1;
    thresholds.p2 = job.input.thresholds->p2;
    // The hysteresis comes from the job itself, not from the input's thresholds.
    thresholds.p3h = job.hysteresis;
  }
  chart->setThresholds(thresholds);
  // The +1 keeps the sample at `to` inside the half-open range: from 1000 and to 2000 show [1000,
  // 2001). showRange also turns Follow off, so the range stays put.
  chart->showRange(static_cast<double>(job.input.from), static_cast<double>(job.input.to) + 1);
  return [chart](QPainter& painter, const QSize& size) { chart->render(painter, size); };
}

}  // namespace kl::trend
