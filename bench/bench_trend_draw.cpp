// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the trend chart 1,000 px wide from a day at 100 samples/s (8.64 million), for
// windows of 10 s to 24 h: our QPainter chart over the pyramid, beside (same run) a
// QPainter polyline through every point of the window, and Qt Charts fed once with the
// pyramid's columns (min and max of each) and once with every point (up to 1 h; a
// QLineSeries of millions of points takes seconds). Goal: under 5 ms for any window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <vector>

#include "device/virtual/IndicatorSimulation.h"
#include "trend/core/HistoryStore.h"
#include "trend/ui/TrendChart.h"

namespace {

using kl::trend::Channel;
using kl::trend::Column;
using kl::trend::HistoryStore;
using kl::trend::TimeMs;

// Builds one simulated day of samples once, as two parallel vectors and a HistoryStore, and times
// four ways of drawing a window that ends just after the last sample into an image of the same
// size. PyramidChart renders TrendChart over the store, and EveryPointPolyline maps each sample in
// the window to a pixel. QtCharts fills a QLineSeries either with a min and max pair per column
// from summarise or with every sample. main switches Qt to offscreen drawing and builds the day
// before any benchmark runs.
constexpr TimeMs kStart = 1'700'000'000'000;
// 24 h × 3,600 s × 100 samples/s; the samples lie 10 ms apart.
constexpr std::size_t kDay = 8'640'000;
constexpr int kPlotWidth = 1000;
const QSize kSize(kPlotWidth + 66, 440);  // the chart's margins around a 1,000 px plot

struct Day {
  std::vector<TimeMs> time;
  std::vector<float> value;
  HistoryStore store;
};

// The day is built on the first call and kept for the whole process, so every benchmark draws the
// same data.
const Day& TheDay() {
  static const Day* day = [] {
    auto* d = new Day;
    d->time.reserve(kDay);
    d->value.reserve(kDay);
    for (std::size_t i = 0; i < kDay; ++i) {
      // i / 100.0 is the sample's time in seconds; the store gets the value scaled by 100 with the
      // raw reading beside it.
      const float raw = kl::device::SimulatedInput(i / 100.0, false);
      const TimeMs t = kStart + static_cast<TimeMs>(i) * 10;
      d->time.push_back(t);
      d->value.push_back(raw * 100);
      d->store.append(t, raw * 100, raw, 0);
    }
    return d;
  }();
  return *day;
}

std::pair<double, double> Window(std::int64_t ms) {
  // The end lies 1 ms past the last sample, so lower_bound on it keeps that sample; for 10,000 ms
  // the window starts at last − 9,999 and holds the last 1,000 samples.
  const double t1 = static_cast<double>(TheDay().store.lastTime()) + 1;
  return {t1 - static_cast<double>(ms), t1};
}

void PyramidChart(benchmark::State& state) {
  kl::trend::TrendChart chart({});
  chart.resize(kSize);
  chart.setStore(&TheDay().store);
  chart.setSpan(static_cast<double>(state.range(0)));
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    chart.render(p, kSize);
  }
}

void EveryPointPolyline(benchmark::State& state) {
  const Day& day = TheDay();
  const auto [t0, t1] = Window(state.range(0));
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    // The search runs inside the loop, so finding the window is part of the measured time.
    const auto first = std::lower_bound(day.time.begin(), day.time.end(), t0) - day.time.begin();
    const auto last = std::lower_bound(day.time.begin(), day.time.end(), t1) - day.time.begin();
    QPolygonF points;
    points.reserve(static_cast<int>(last - first));
    for (auto i = first; i < last; ++i) {
      // x is a 58 px margin plus the sample's fraction of the window times 1,000 (mid-window gives
      // 558); y maps values 0–1,000 onto 400–0.
      points.append(
          QPointF(58 + (day.time[i] - t0) * kPlotWidth / (t1 - t0), 400 - day.value[i] * 0.4));
    }
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(20, 70, 200));
    p.drawPolyline(points);
  }
}

// Qt Charts: a chart with a date-time axis, its series replaced and the scene drawn.
void QtCharts(benchmark::State& state, bool everyPoint) {
  const Day& day = TheDay();
  const auto [t0, t1] = Window(state.range(0));
  QGraphicsScene scene;
  // The series and axes belong to the chart, and the chart belongs to the scene once it is added.
  auto* chart = new QChart;
  chart->legend()->hide();
  auto* series = new QLineSeries;
  chart->addSeries(series);
  auto* x = new QDateTimeAxis;
  auto* y = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  chart->setGeometry(QRectF(QPointF(0, 0), kSize));
  scene.addItem(chart);
  QImage image(kSize, QImage::Format_RGB32);
  std::vector<Column> columns;
  for (auto _ : state) {
    QList<QPointF> points;
    if (everyPoint) {
      const auto first = std::lower_bound(day.time.begin(), day.time.end(), t0) - day.time.begin();
      const auto last = std::lower_bound(day.time.begin(), day.time.end(), t1) - day.time.begin();
      for (auto i = first; i < last; ++i) points.append(QPointF(day.time[i], day.value[i]));
    } else {
      // Each non-empty column becomes two points at its left edge, min then max, so the series
      // draws one vertical stroke per column; over 24 h each column spans 86,400 ms.
      day.store.summarise(Channel::Value, t0, t1, kPlotWidth, columns);
      const double width = (t1 - t0) / kPlotWidth;
      for (int i = 0; i < kPlotWidth; ++i) {
        if (columns[i].count == 0) continue;
        points.append(QPointF(t0 + i * width, columns[i].min));
        points.append(QPointF(t0 + i * width, columns[i].max));
      }
    }
    series->replace(points);
    x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t0)),
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t1)));
    y->setRange(0, 1000);
    image.fill(Qt::white);
    QPainter p(&image);
    scene.render(&p);
  }
}
void QtChartsColumns(benchmark::State& state) {
  QtCharts(state, false);
}
void QtChartsEveryPoint(benchmark::State& state) {
  QtCharts(state, true);
}

void Windows(benchmark::internal::Benchmark* b) {
  // Arguments are window lengths in milliseconds.
  for (std::int64_t s : {10, 60, 600, 3600, 8 * 3600, 24 * 3600}) b->Arg(s * 1000);
  b->Unit(benchmark::kMillisecond);
}
void ShortWindows(benchmark::internal::Benchmark* b) {
  for (std::int64_t s : {10, 60, 600, 3600}) b->Arg(s * 1000);
  // Three iterations keep the every-point runs short, since 1 h is 360,000 points.
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(PyramidChart)->Apply(Windows);
BENCHMARK(EveryPointPolyline)->Apply(Windows);
BENCHMARK(QtChartsColumns)->Apply(Windows);
BENCHMARK(QtChartsEveryPoint)->Apply(ShortWindows);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Building the day here keeps its cost out of the first timed benchmark.
  TheDay();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
