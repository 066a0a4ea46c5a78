// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a CSV file that this program recorded back into a trend history.
//
// A record is one line; every column ends in ";": [date;][time;][number;]value;[PK1;PK2;]
// e.g. "5-3-2026;9:5:7:42;12;7,250;HI;LO;" or "7.25;". Which optional columns a line has
// is recognised from its own text (the user may change them in the middle of a file), and
// the value may use either decimal separator. Lines may end in CR LF or LF.

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "trend/core/HistoryStore.h"

namespace kl::trend {

struct RecordedLine {
  bool hasDate = false, hasTime = false, hasNumber = false, hasOutputs = false;
  int day = 0, month = 0, year = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  std::int64_t number = 0;  // -1 where the column held "---"
  float value = 0;
  std::uint8_t outputs = 0;  // device::kIoRelay1 | device::kIoRelay2 as the line says
  unsigned decimals = 0;     // of the value as written (0 in the "1.23457E6" form)
  char separator = 0;        // the value's decimal separator; 0 when it has none
};

// Parses one line without its line end; false when it is not a record.
bool ParseRecordedLine(std::string_view line, RecordedLine& out);

// A calendar day, for files whose records carry a time but no date.
struct CalendarDay {
  int year = 1970, month = 1, day = 1;
};

struct ReadOptions {
  // Called after every block read, with the bytes read so far and the total.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  const std::atomic<bool>* cancel = nullptr;  // checked after every block
  CalendarDay undatedDay;                     // the day of the first record when lines have no date
};

// How the times of the samples were made.
enum class TimeBasis {
  None,         // no record read
  DateAndTime,  // from each line's date and time (local time)
  TimeOfDay,    // from the time; the date counted on from ReadOptions::undatedDay
  Sequence,     // no time column: one second per record
};

struct ReadResult {
  std::uint64_t lines = 0;                  // lines seen
  std::uint64_t records = 0;                // samples added
  std::uint64_t damaged = 0;                // lines that are not records (empty lines included)
  std::vector<std::uint64_t> firstDamaged;  // their numbers (from 1), the first few
  bool cancelled = false;
  TimeBasis basis = TimeBasis::None;  // of the last record; mixed files take the last
  std::string error;                  // why the file could not be read; empty if it could
  unsigned valueDecimals = 0;         // the most decimals a record's value was written with
  char valueSeparator = 0;            // the last record's decimal separator (0: none seen)
};

inline constexpr std::size_t kMaxReportedDamagedLines = 10;
// A longer line is not a record (a value with 255 decimals is still far shorter).
inline constexpr std::size_t kMaxLineLength = 1024;

// Reads records from `in` into `store` (appended after what it holds).
ReadResult ReadRecorded(std::istream& in, std::uint64_t totalBytes, HistoryStore& store,
                        const ReadOptions& options);
// Reads only a regular file: anything else (a FIFO, a device, a folder) is refused with
// kNotARegularFile, found out without blocking.
ReadResult ReadRecordedFile(const std::string& path, HistoryStore& store,
                            const ReadOptions& options);
inline constexpr const char* kNotARegularFile = "not a regular file";

}  // namespace kl::trend
