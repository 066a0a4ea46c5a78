// SPDX-License-Identifier: GPL-3.0-or-later
// The recording path at the fastest rate: a measurement report through the scheduler, the
// clock reading, the record text with every column, and the append to the log file. Beside
// it, in the same run, a baseline that writes the same bytes with fwrite and an fflush per
// line. Goal: at least 200,000 records/s and at least half the baseline's rate.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFile.h"
#include "acquisition/core/LogRecord.h"

namespace {

namespace fs = std::filesystem;
using kl::acquisition::AcquisitionScheduler;
using kl::acquisition::BuildLogRecord;
using kl::acquisition::LogFile;
using kl::acquisition::ReadLocalClock;
using kl::acquisition::RecordColumns;
using kl::acquisition::SchedulerInput;

constexpr int kRecords = 200000;
constexpr int kRounds = 5;
constexpr unsigned kDecimals = 3;

float ValueOf(int report) {
  return 12.5f + static_cast<float>(report % 1000) * 0.125f;
}
std::uint8_t IoOf(int report) {
  return static_cast<std::uint8_t>(report & 0x0F);
}

// Seconds for kRecords reports at "100 / s." with every column, appended to `name`.
double TimeRecordPath(const std::string& name) {
  AcquisitionScheduler scheduler;
  LogFile log;
  const RecordColumns columns;
  const auto start = std::chrono::steady_clock::now();
  for (int report = 0; report < kRecords; ++report) {
    const SchedulerInput in{true, 0, false, IoOf(report)};
    if (!scheduler.onMeasurement(in)) continue;
    const std::string record = BuildLogRecord(columns, ReadLocalClock(), scheduler.recordCounter(),
                                              ValueOf(report), kDecimals, ".", in.ioStatus);
    log.append(name, record);
  }
  log.close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds to write the same lines with a buffered stream flushed after every line.
double TimeBaseline(const std::string& name, const std::vector<std::string>& lines) {
  const auto start = std::chrono::steady_clock::now();
  std::FILE* file = std::fopen(name.c_str(), "ab");
  if (file == nullptr) return -1;
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
  }
  std::fclose(file);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> SameLines() {
  std::vector<std::string> lines;
  lines.reserve(kRecords);
  for (int report = 0; report < kRecords; ++report) {
    lines.push_back(BuildLogRecord(RecordColumns{}, ReadLocalClock(), report + 1, ValueOf(report),
                                   kDecimals, ".", IoOf(report)));
  }
  return lines;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kl_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = pattern;
  const std::vector<std::string> lines = SameLines();

  // Best of several rounds, alternating, each into a fresh file.
  double pathBest = 1e9, baselineBest = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    pathBest = std::min(pathBest, TimeRecordPath((dir / "path.csv").string()));
    baselineBest = std::min(baselineBest, TimeBaseline((dir / "baseline.csv").string(), lines));
    fs::remove(dir / "path.csv");
    fs::remove(dir / "baseline.csv");
  }
  fs::remove_all(dir);
  if (baselineBest <= 0) {
    std::fprintf(stderr, "baseline could not open its file\n");
    return 1;
  }

  const double pathRate = kRecords / pathBest;
  const double baselineRate = kRecords / baselineBest;
  std::printf("record path (scheduler, clock, record, append): %10.0f records/s\n", pathRate);
  std::printf("baseline (fwrite + fflush per line):            %10.0f records/s\n", baselineRate);
  std::printf("ratio path/baseline: %.2f  (goal: >= 200000 records/s and ratio >= 0.50)\n",
              pathRate / baselineRate);
  return 0;
}
