// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement report: a day of history at 100 reports/s (8.64 million samples) and a
// recorded file of a million lines, each made into the PDF file the way the window and the
// command line make it. Beside them, in the same run: reading the same file into a trend
// history without a report, and one plain pass over the day's samples in a vector.
//
// Goal: either report in under 2 s; the window's own part (copying the live history,
// preparing the chart) in well under 100 ms, the rest runs beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "MillionLineFile.h"
#include "report/ui/ReportJob.h"
#include "report/ui/ReportPage.h"
#include "trend/core/RecordedFile.h"
#include "trend/ui/ReportChart.h"
#include "widgets/ui/ControlFactory.h"

namespace {

using kl::trend::HistoryStore;
using kl::trend::TimeMs;

constexpr TimeMs kStart = 1'772'668'800'000;  // 05.03.2026 00:00 UTC
constexpr std::size_t kDay = 8'640'000;

float ValueAt(std::size_t i) {
  return kl::bench::MillionLineValue(i);
}

const HistoryStore& Day() {
  static const HistoryStore store = [] {
    HistoryStore s;
    for (std::size_t i = 0; i < kDay; ++i) {
      s.append(kStart + static_cast<TimeMs>(i) * 10, ValueAt(i), ValueAt(i), i % 7 == 0 ? 1 : 0);
    }
    return s;
  }();
  return store;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

const std::string& MillionLineFile() {
  static const std::string path = kl::bench::WriteMillionLineFile("kl_bench_report_million.csv");
  return path;
}

// The report of `history` into a file, from the job on: what the worker thread does.
void Report(const std::shared_ptr<const HistoryStore>& history, benchmark::State& state,
            double* windowPartMs) {
  const auto begin = std::chrono::steady_clock::now();
  kl::report::ReportJob job;
  job.history = history;
  job.input.from = history->firstTime();
  job.input.to = history->lastTime();
  job.input.thresholds = kl::report::ReportThresholds{505, 509};
  job.input.decimals = 3;
  job.input.decimalSeparator.assign(1, ',');  // GCC 12 wrongly warns (-Wrestrict) at = ","
  const kl::report::ChartDrawer chart = kl::trend::MakeReportChart(job);
  if (windowPartMs != nullptr) {
    *windowPartMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  }
  const kl::report::WriteOutcome outcome = kl::report::WriteReport(
      job, chart, QPageSize(QPageSize::A4), TempPath("kl_bench_report.pdf"));
  if (!outcome.written) state.SkipWithError(outcome.reason.c_str());
}

// The window's way: a copy of the live history (on the window's thread), then the report.
void ReportFromADay(benchmark::State& state) {
  Day();
  double windowMs = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    auto copy = std::make_shared<const HistoryStore>(Day());
    windowMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    Report(copy, state, &windowMs);
  }
  state.counters["window_part_ms"] = windowMs / static_cast<double>(state.iterations());
}
BENCHMARK(ReportFromADay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The command line's way: the file read, then the report.
void ReportFromAMillionLineFile(benchmark::State& state) {
  MillionLineFile();
  for (auto _ : state) {
    auto store = std::make_shared<HistoryStore>();
    const auto result = kl::trend::ReadRecordedFile(MillionLineFile(), *store, {});
    if (result.records != 1'000'000) state.SkipWithError("not every record was read");
    Report(store, state, nullptr);
  }
}
BENCHMARK(ReportFromAMillionLineFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BaselineReadTheFile(benchmark::State& state) {
  MillionLineFile();
  for (auto _ : state) {
    HistoryStore store;
    benchmark::DoNotOptimize(kl::trend::ReadRecordedFile(MillionLineFile(), store, {}).records);
  }
}
BENCHMARK(BaselineReadTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BaselineOnePassOverADay(benchmark::State& state) {
  std::vector<float> values(kDay);
  for (std::size_t i = 0; i < kDay; ++i) values[i] = ValueAt(i);
  for (auto _ : state) {
    double sum = 0, squares = 0;
    for (float v : values) sum += v, squares += static_cast<double>(v) * v;
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(squares);
  }
}
BENCHMARK(BaselineOnePassOverADay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(MillionLineFile().c_str());
  std::remove(TempPath("kl_bench_report.pdf").c_str());
  return 0;
}
