// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One CSV line of the log file: date;time;number;value;PK1;PK2; and CR LF, where every
// column but the value is optional (its texts: LogFormat.h). Example with every column and 0
// decimals:
//   5-3-2026;9:5:7:42;12;7;HI;LO;\r\n

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/core/LogFormat.h"
#include "shell/core/LocalTime.h"

namespace kl::acquisition {

struct RecordColumns {
  bool date = true;
  bool time = true;
  bool recordNumber = true;
  bool outputs = true;
};

// One reading of the local clock.
using LocalTimestamp = shell::LocalTime;

// The local time of a moment on the system clock, else its UTC time, so that a record always
// has a date; ReadLocalClock() is that of now.
LocalTimestamp LocalTimeAt(std::chrono::system_clock::time_point moment);
LocalTimestamp ReadLocalClock();

// Stands in for a column whose text could not be produced: logformat::kNoValue and its end.
inline constexpr const char* kMissingColumn = "---;";
static_assert(std::string_view(kMissingColumn).substr(0, 3) == logformat::kNoValue &&
              kMissingColumn[3] == logformat::kColumnEnd && kMissingColumn[4] == '\0');

// The record text, ending in CR LF. The value is written by value formatting.
std::string BuildLogRecord(const RecordColumns& columns, const LocalTimestamp& when,
                           std::int32_t recordNumber, float value, unsigned decimalPlaces,
                           std::string_view separator, std::uint8_t ioStatus);

}  // namespace kl::acquisition
