// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the robustness tests: reading log files back as whole records, measurement
// reports, the scale of the long loops and the process's resident memory.
//
// A log line with every column ticked, as the checks expect it:
//   5-3-2026;9:5:7:42;12;7;HI;LO;\r\n   date; time; record number; value; PK1; PK2;

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/Reports.h"

namespace kl::robustness {

// One line of a log file taken apart.
struct LoggedRecord {
  std::int64_t number = 0;
  std::string value;
};

inline bool AllDigits(std::string_view text, std::string_view allowedSeparators) {
  if (text.empty()) return false;
  bool digitSeen = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digitSeen = true;
    } else if (allowedSeparators.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digitSeen;
}

// A decimal number without leading zeros.
inline std::optional<std::int64_t> PlainNumber(std::string_view text) {
  if (!AllDigits(text, "") || text.size() > 12 || (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) n = n * 10 + (c - '0');
  return n;
}

// Takes one line apart (without its "\n"); nullopt unless it is a whole record with all six
// columns and the carriage return.
inline std::optional<LoggedRecord> ParseRecordLine(std::string_view line) {
  if (line.empty() || line.back() != '\r') return std::nullopt;
  line.remove_suffix(1);
  std::vector<std::string_view> columns;
  while (!line.empty()) {
    const std::size_t end = line.find(';');
    if (end == std::string_view::npos) return std::nullopt;  // a column without its ";"
    columns.push_back(line.substr(0, end));
    line.remove_prefix(end + 1);
  }
  if (columns.size() != 6) return std::nullopt;
  const auto number = PlainNumber(columns[2]);
  const bool ok = AllDigits(columns[0], "-") && AllDigits(columns[1], ":") && number &&
                  !columns[3].empty() && (columns[4] == "HI" || columns[4] == "LO") &&
                  (columns[5] == "HI" || columns[5] == "LO");
  if (!ok) return std::nullopt;
  return LoggedRecord{*number, std::string(columns[3])};
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Every record of a log file's content. Adds a test failure naming the first line that is
// not a whole record (a torn line, two records run together, a missing line end).
inline std::vector<LoggedRecord> ParseLog(std::string_view content, const std::string& what) {
  std::vector<LoggedRecord> records;
  std::size_t lineNo = 0;
  while (!content.empty()) {
    ++lineNo;
    const std::size_t end = content.find('\n');
    if (end == std::string_view::npos) {
      ADD_FAILURE() << what << ": line " << lineNo << " has no line end: " << content;
      break;
    }
    const auto record = ParseRecordLine(content.substr(0, end));
    if (!record) {
      ADD_FAILURE() << what << ": line " << lineNo
                    << " is not a whole record: " << content.substr(0, end);
      break;
    }
    records.push_back(*record);
    content.remove_prefix(end + 1);
  }
  return records;
}

inline std::vector<LoggedRecord> ParseLogFile(const std::string& path) {
  return ParseLog(ReadWholeFile(path), path);
}

// The record numbers of a file as runs of consecutive numbers: {first, last} each.
inline std::vector<std::pair<std::int64_t, std::int64_t>> Runs(
    const std::vector<LoggedRecord>& records) {
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (const auto& r : records) {
    if (!runs.empty() && r.number == runs.back().second + 1) {
      runs.back().second = r.number;
    } else {
      runs.emplace_back(r.number, r.number);
    }
  }
  return runs;
}

// A measurement report (data bytes after the report ID) with every float set to value.
inline std::vector<std::uint8_t> MeasurementReport(std::uint8_t io, float value) {
  device::Measurement m;
  m.io = io;
  m.sample = {value, value, value, value, 0};
  return device::EncodeMeasurementReport(m);
}

// A count of loop rounds; the environment variable may scale it down for slow builds or up
// for soak runs. The default is what the normal run does.
inline int ScaledCount(const char* variable, int normal) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return normal;
  const int n = std::atoi(text);
  return n > 0 ? n : normal;
}

// Resident memory of this process in bytes, from /proc/self/statm.
inline std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t sizePages = 0, residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * ::sysconf(_SC_PAGESIZE);
}

// True in builds whose allocator keeps freed memory aside (sanitizers): resident memory
// says nothing about leaks there.
constexpr bool kAllocatorKeepsFreedMemory =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace kl::robustness
