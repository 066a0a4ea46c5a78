// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of a recorded CSV line, for the writer (LogRecord) and the readers (the trend's
// and the report's recorded-file reader, trend/core/RecordedFile). A line is 8-bit text, its
// columns in this order, each but the value optional, each ending in kColumnEnd:
//
//   date      time        number  value  PK1  PK2
//   5-3-2026; 9:5:7:42;   12;     7,250; HI;  LO;  \r\n
//
// Numbers carry no leading zeros; the value is written by configuration::FormatValue with
// "." or "," as its decimal separator (NAN, INF, -INF, or "1.23457E6" above six digits).

#include <string_view>

namespace kl::acquisition::logformat {

inline constexpr char kColumnEnd = ';';
inline constexpr char kDateMark = '-';  // day-month-year
inline constexpr char kTimeMark = ':';  // hour:minute:second:millisecond
inline constexpr std::string_view kLineEnd = "\r\n";

// A relay output (PK1, PK2) that is switched on, and one that is off.
inline constexpr std::string_view kOutputOn = "HI";
inline constexpr std::string_view kOutputOff = "LO";
// Stands in for a column whose text could not be produced.
inline constexpr std::string_view kNoValue = "---";

// The order of the columns in a line.
enum class Column { Date, Time, Number, Value, Output1, Output2 };
inline constexpr int kColumnCount = 6;

}  // namespace kl::acquisition::logformat
