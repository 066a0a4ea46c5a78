// SPDX-License-Identifier: GPL-3.0-or-later
// The trend history: appending, summarising a day into 1,000 pixel columns, memory for a
// day at 100 reports/s, and reading a recorded CSV file of a million lines. Each beside a
// baseline in the same run: a plain vector append, a scan of the same points without the
// pyramid, and reading the same file line by line doing nothing.
//
// Goals: append < 1 us on average; any window 10 s .. 24 h in well under 5 ms; a day in
// at most 64 MB; a million-line file in under 3 s.
#include <benchmark/benchmark.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MillionLineFile.h"
#include "device/virtual/IndicatorSimulation.h"
#include "trend/core/HistoryStore.h"
#include "trend/core/RecordedFile.h"

namespace {

using kl::trend::Channel;
using kl::trend::Column;
using kl::trend::HistoryStore;
using kl::trend::Sample;
using kl::trend::TimeMs;

constexpr TimeMs kStart = 1'700'000'000'000;
constexpr std::size_t kDay = 8'640'000;  // 24 h at 100/s
constexpr int kWidth = 1000;

// The virtual indicator's signal (a slow sweep with ripple) on 0-10 V shown as 0-1000,
// arriving every 10 ms with 2 ms of jitter; `noise` adds an ADC's noise (16-bit steps).
std::vector<Sample> Signal(std::size_t count, bool noise) {
  kl::device::DeviceConfig config;
  config.UHi = 10;
  config.PHi = 1000;
  std::mt19937 rng(1);
  std::normal_distribution<double> adc(0, 4);
  std::uniform_int_distribution<int> jitter(-2, 2);
  std::vector<Sample> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double seconds = i / 100.0;
    float raw = kl::device::SimulatedInput(seconds, false);
    if (noise) raw = static_cast<float>(std::round((raw / 10 * 65536) + adc(rng)) / 65536 * 10);
    const auto status = static_cast<std::uint8_t>(kl::device::DigitalInputsAt(seconds));
    out.push_back({kStart + static_cast<TimeMs>(i) * 10 + jitter(rng),
                   kl::device::ScaleToDisplay(raw, config), raw, status});
  }
  return out;
}

const std::vector<Sample>& Day() {
  static const std::vector<Sample> day = Signal(kDay, true);
  return day;
}

const HistoryStore& DayStore() {
  static const HistoryStore* store = [] {
    auto* s = new HistoryStore;
    for (const Sample& x : Day()) s->append(x.time, x.value, x.raw, x.status);
    return s;
  }();
  return *store;
}

void AppendTenMillion(benchmark::State& state) {
  const std::vector<Sample> samples = Signal(10'000'000, true);
  for (auto _ : state) {
    HistoryStore store(std::size_t{1} << 30);
    for (const Sample& x : samples) store.append(x.time, x.value, x.raw, x.status);
    benchmark::DoNotOptimize(store.size());
    state.counters["MB"] = store.memoryBytes() / 1e6;
  }
  state.counters["s_per_append"] = benchmark::Counter(
      static_cast<double>(samples.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(AppendTenMillion)->Unit(benchmark::kMillisecond)->Iterations(2);

void BaselineVectorAppend(benchmark::State& state) {
  const std::vector<Sample> samples = Signal(10'000'000, true);
  for (auto _ : state) {
    std::vector<Sample> copy;
    for (const Sample& x : samples) copy.push_back(x);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["s_per_append"] = benchmark::Counter(
      static_cast<double>(samples.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BaselineVectorAppend)->Unit(benchmark::kMillisecond)->Iterations(2);

// A day of both signals: memory in use and whether anything had to be dropped.
void MemoryForADay(benchmark::State& state) {
  const bool noise = state.range(0) != 0;
  const std::vector<Sample> samples = noise ? Day() : Signal(kDay, false);
  for (auto _ : state) {
    HistoryStore store;
    for (const Sample& x : samples) store.append(x.time, x.value, x.raw, x.status);
    state.counters["MB"] = store.memoryBytes() / (1024.0 * 1024.0);
    state.counters["bytes_per_sample"] = static_cast<double>(store.memoryBytes()) / kDay;
    state.counters["dropped"] = static_cast<double>(store.droppedCount());
  }
  state.SetLabel(noise ? "sweep + ADC noise" : "sweep (virtual indicator)");
}
BENCHMARK(MemoryForADay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// An hour of the virtual indicator's signal, as `--demo` feeds the window: what the history
// adds to the running program's memory after an hour (scripts/measure-trend).
void MemoryForAnHour(benchmark::State& state) {
  const std::vector<Sample> samples = Signal(kDay / 24, false);
  for (auto _ : state) {
    HistoryStore store;
    for (const Sample& x : samples) store.append(x.time, x.value, x.raw, x.status);
    state.counters["MB"] = store.memoryBytes() / (1024.0 * 1024.0);
  }
}
BENCHMARK(MemoryForAnHour)->Unit(benchmark::kMillisecond)->Iterations(1);

// The newest `window` ms of the day, as the chart asks for it.
void Query(benchmark::State& state) {
  const HistoryStore& store = DayStore();
  const double window = static_cast<double>(state.range(0));
  const double t1 = static_cast<double>(store.lastTime()) + 1;
  std::vector<Column> columns;
  for (auto _ : state) {
    store.summarise(Channel::Value, t1 - window, t1, kWidth, columns);
    benchmark::DoNotOptimize(columns.data());
  }
  state.SetLabel(std::to_string(state.range(0) / 1000) + " s");
}

// The same columns from every point in the window, without the pyramid.
void BaselineScan(benchmark::State& state) {
  const std::vector<Sample>& day = Day();
  const double window = static_cast<double>(state.range(0));
  const double t1 = static_cast<double>(DayStore().lastTime()) + 1;
  const double t0 = t1 - window;
  std::vector<Column> columns(kWidth);
  for (auto _ : state) {
    std::fill(columns.begin(), columns.end(), Column{});
    auto it = std::lower_bound(day.begin(), day.end(), t0,
                               [](const Sample& s, double t) { return s.time < t; });
    for (; it != day.end() && it->time < t1; ++it) {
      Column& c = columns[static_cast<std::size_t>((it->time - t0) * kWidth / window)];
      if (c.count++ == 0) c.min = c.max = c.first = it->value;
      c.min = std::min(c.min, it->value);
      c.max = std::max(c.max, it->value);
      c.last = it->value;
    }
    benchmark::DoNotOptimize(columns.data());
  }
  state.SetLabel(std::to_string(state.range(0) / 1000) + " s");
}

void Windows(benchmark::internal::Benchmark* b) {
  for (std::int64_t seconds : {10, 60, 600, 3600, 8 * 3600, 24 * 3600}) b->Arg(seconds * 1000);
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(Query)->Apply(Windows);
BENCHMARK(BaselineScan)->Apply(Windows);

// A million records with every column, in a file of their own.
const std::string& MillionLineFile() {
  static const std::string path = kl::bench::WriteMillionLineFile("kl_bench_trend_million.csv");
  return path;
}

void ReadMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    HistoryStore store;
    const auto result = kl::trend::ReadRecordedFile(MillionLineFile(), store, {});
    if (result.records != 1'000'000) state.SkipWithError("not every record was read");
  }
}
BENCHMARK(ReadMillionLines)->Unit(benchmark::kMillisecond);

void BaselineQFileReadLine(benchmark::State& state) {
  for (auto _ : state) {
    QFile file(QString::fromStdString(MillionLineFile()));
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open");
    std::size_t lines = 0;
    while (!file.atEnd()) {
      const QByteArray line = file.readLine();
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BaselineQFileReadLine)->Unit(benchmark::kMillisecond);

void BaselineGetline(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(MillionLineFile(), std::ios::binary);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BaselineGetline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(MillionLineFile().c_str());
  return 0;
}
