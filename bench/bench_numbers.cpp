// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of value formatting and parameter parsing, beside snprintf("%.*f") on the same values
// in the same run. The goal is FormatValue at no less than a third of the baseline's rate.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "configuration/core/ParameterParse.h"
#include "configuration/core/ValueFormat.h"

namespace {

// Readings and parameters of every kind: small, large, negative, scientific, zero.
const std::vector<float>& Values() {
  // Built once on first use and shared by the three formatting benchmarks, so snprintf and
  // FormatValue see the same 24 values in the same order.
  static const std::vector<float> values = {
      12.5f,     123456.789f, 999999.0f, -99999.0f, 0.0f,     0.1f,      0.0004f,    -0.0006f,
      99999.99f, 1.23456789f, 0.125f,    2.5f,      -2.5f,    999999.5f, 1234567.0f, 1e7f,
      -2.5e6f,   3.14159265f, -273.15f,  4.2e-7f,   1013.25f, -0.5f,     65535.0f,   7.77e20f,
  };
  return values;
}

// Written with a comma as decimal separator, matching the "," passed to ParseParameterText; the 16
// entries include padding, a sign, exponents and a separator with no digits on one side.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "12,5",        " 7 ",        "+5",      "-5",    "5,",         ",5",
      "1e3",         "2000000",    "-123456", "1E-50", "123456,789", "0,000125",
      "  -273,15  ", "3,14159265", "1013,25", "65535",
  };
  return texts;
}

// Used both as snprintf's precision and as FormatValue's decimals, so the two are asked for the
// same precision.
constexpr unsigned kDecimals = 3;

// Total items handled is iterations times items per iteration, and kIsRate divides that by the
// run's time; for example, 24 values over 500,000 iterations in 2 s give 6,000,000 values_per_s.
void ReportRate(benchmark::State& state, std::size_t perIteration) {
  state.counters["values_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * perIteration), benchmark::Counter::kIsRate);
}

void BaselineSnprintf(benchmark::State& state) {
  std::array<char, 64> buffer{};
  for (auto _ : state) {
    for (const float value : Values()) {
      const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f",
                                       static_cast<int>(kDecimals), static_cast<double>(value));
      // Both the length and the buffer go to DoNotOptimize so the compiler cannot drop the
      // formatting call as unused.
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  ReportRate(state, Values().size());
}
BENCHMARK(BaselineSnprintf);

void FormatValueMixed(benchmark::State& state) {
  for (auto _ : state) {
    for (const float value : Values()) {
      std::string text = kl::configuration::FormatValue(value, kDecimals, ",");
      benchmark::DoNotOptimize(text);
    }
  }
  ReportRate(state, Values().size());
}
BENCHMARK(FormatValueMixed);

void ParseParameterMixed(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : Texts()) {
      auto value = kl::configuration::ParseParameterText(text, ",");
      benchmark::DoNotOptimize(value);
    }
  }
  ReportRate(state, Texts().size());
}
BENCHMARK(ParseParameterMixed);

// Both in one loop, so that the ratio compares them under the same conditions.
void FormatValueToBaselineRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::array<char, 64> buffer{};
  Clock::duration baseline{};
  Clock::duration formatting{};
  for (auto _ : state) {
    // Each iteration times the snprintf pass and then the FormatValue pass back to back, so both
    // run under the same cache and clock conditions.
    const auto start = Clock::now();
    for (const float value : Values()) {
      const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f",
                                       static_cast<int>(kDecimals), static_cast<double>(value));
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(buffer.data());
    }
    const auto middle = Clock::now();
    for (const float value : Values()) {
      std::string text = kl::configuration::FormatValue(value, kDecimals, ",");
      benchmark::DoNotOptimize(text);
    }
    baseline += middle - start;
    formatting += Clock::now() - middle;
  }
  // Both passes handle the same count, so the ratio equals baseline time over formatting time; for
  // example, 1.0 s of snprintf against 2.5 s of FormatValue gives 0.4, above the 0.33 goal.
  const double values = static_cast<double>(state.iterations() * Values().size());
  const double baselineRate = values / std::chrono::duration<double>(baseline).count();
  const double formatRate = values / std::chrono::duration<double>(formatting).count();
  state.counters["snprintf_per_s"] = baselineRate;
  state.counters["FormatValue_per_s"] = formatRate;
  state.counters["ratio"] = formatRate / baselineRate;  // goal: at least 0.33
}
BENCHMARK(FormatValueToBaselineRatio);

}  // namespace

// Supplies main(), which reads Google Benchmark's command-line flags and runs the registered
// benchmarks.
BENCHMARK_MAIN();
