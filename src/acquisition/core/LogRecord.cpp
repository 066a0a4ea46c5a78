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
#include <optional>
#include <utility>

#include "acquisition/core/LogColumn.h"
#include "configuration/core/ValueFormat.h"
#include "device/protocol/Reports.h"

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

}  // namespace

LocalTimestamp ReadLocalClock() {
  return LocalTimeAt(std::chrono::system_clock::now());
}

LocalTimestamp LocalTimeAt(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const auto wholeSecond = floor<seconds>(moment);
  const int millisecond =
      static_cast<int>(duration_cast<milliseconds>(moment - wholeSecond).count());
  // The time of the last second asked for, so that a burst of records costs one calendar
  // conversion per second rather than one per record.
  thread_local std::optional<std::pair<system_clock::time_point, LocalTimestamp>> cache;
  if (!cache || cache->first != wholeSecond) {
    std::optional<shell::LocalTime> time = shell::LocalTime::At(wholeSecond);
    if (!time) time = shell::LocalTime::UtcAt(wholeSecond);
    // Out of every representable range: the fields of an empty calendar breakdown, not kept.
    if (!time) return LocalTimestamp{1900, 1, 0, 0, 0, 0, millisecond, 0};
    cache.emplace(wholeSecond, *time);
  }
  LocalTimestamp when = cache->second;
  when.millisecond = millisecond;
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
