// SPDX-License-Identifier: GPL-3.0-or-later
// A log record is one line of 8-bit text; every column ends in ";", the line in CR LF
// (the texts and the column order: LogFormat.h):
//
//   date      time        number  value  PK1  PK2
//   5-3-2026; 9:5:7:42;   12;     7;     HI;  LO;  \r\n
//
// written without the spaces, e.g. "7;HI;LO;\r\n" is
//   37 3B 48 49 3B 4C 4F 3B 0D 0A
// Numbers carry no leading zeros. Only the value column is always present.
#include "acquisition/core/LogRecord.h"

#include <array>
#include <charconv>
#include <chrono>
#include <ctime>

#include "acquisition/core/LogColumn.h"
#include "configuration/core/ValueFormat.h"
#include "device/protocol/Reports.h"
#include "platform/BrokenDownTime.h"

namespace kl::acquisition {

namespace {

// Room for a whole record in one allocation: eight numbers of at most 11 characters and
// their marks, the relay columns, the line end and a value of ordinary length.
constexpr std::size_t kRecordReserve = 128;

// Writes the numbers with `between` after each but the last and ";" after the last.
template <std::size_t N>
void AppendNumbers(std::string& out, const std::array<int, N>& numbers, char between) {
  std::array<char, N * 12 + 1> text{};
  char* at = text.data();
  char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < N; ++i) {
    at = std::to_chars(at, end, numbers[i]).ptr;  // 12 chars hold any int and its mark
    *at++ = (i + 1 < N) ? between : logformat::kColumnEnd;
  }
  out.append(text.data(), static_cast<std::size_t>(at - text.data()));
}

void AppendRelay(std::string& out, std::uint8_t ioStatus, std::uint8_t bit) {
  out += (ioStatus & bit) ? logformat::kOutputOn : logformat::kOutputOff;
  out += logformat::kColumnEnd;
}

// The breakdown of the last second read, so that a burst of records costs one
// calendar conversion per second rather than one per record.
struct SecondCache {
  std::time_t second = 0;
  std::tm broken{};
  bool valid = false;
};

std::tm BreakDownLocal(std::time_t second) {
  thread_local SecondCache cache;
  if (cache.valid && cache.second == second) return cache.broken;
  std::tm broken{};
  if (!platform::LocalCalendarTime(second, broken) && !platform::UtcCalendarTime(second, broken)) {
    return std::tm{};  // out of the representable range: all fields zero, nothing cached
  }
  cache = SecondCache{second, broken, true};
  return broken;
}

}  // namespace

LocalTimestamp ReadLocalClock() {
  return LocalTimeAt(std::chrono::system_clock::now());
}

LocalTimestamp LocalTimeAt(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const auto wholeSeconds = floor<seconds>(moment);
  const std::tm broken = BreakDownLocal(system_clock::to_time_t(wholeSeconds));
  LocalTimestamp when;
  when.year = broken.tm_year + 1900;
  when.month = broken.tm_mon + 1;
  when.day = broken.tm_mday;
  when.hour = broken.tm_hour;
  when.minute = broken.tm_min;
  when.second = broken.tm_sec;
  when.millisecond = static_cast<int>(duration_cast<milliseconds>(moment - wholeSeconds).count());
  return when;
}

std::string BuildLogRecord(const RecordColumns& columns, const LocalTimestamp& when,
                           std::int32_t recordNumber, float value, unsigned decimalPlaces,
                           std::string_view separator, std::uint8_t ioStatus) {
  std::string record;
  try {
    record.reserve(kRecordReserve);
  } catch (const std::bad_alloc&) {
    // Build without the reserve; each column below guards itself.
  }

  if (columns.date) {
    AppendColumnOr(record, kMissingColumn, [&](std::string& out) {
      AppendNumbers<3>(out, {when.day, when.month, when.year}, logformat::kDateMark);
    });
  }
  if (columns.time) {
    AppendColumnOr(record, kMissingColumn, [&](std::string& out) {
      AppendNumbers<4>(out, {when.hour, when.minute, when.second, when.millisecond},
                       logformat::kTimeMark);
    });
  }
  if (columns.recordNumber) {
    AppendColumnOr(record, kMissingColumn, [&](std::string& out) {
      AppendNumbers<1>(out, {recordNumber}, logformat::kColumnEnd);
    });
  }
  AppendColumnOr(record, kMissingColumn, [&](std::string& out) {
    out += kl::configuration::FormatValue(value, decimalPlaces, separator);
    out += logformat::kColumnEnd;
  });
  if (columns.outputs) {
    AppendColumnOr(record, kMissingColumn,
                   [&](std::string& out) { AppendRelay(out, ioStatus, device::kIoRelay1); });
    AppendColumnOr(record, kMissingColumn,
                   [&](std::string& out) { AppendRelay(out, ioStatus, device::kIoRelay2); });
  }
  record += logformat::kLineEnd;
  return record;
}

}  // namespace kl::acquisition
