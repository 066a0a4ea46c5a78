// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report from the command line, without a window:
//   kl709r-pc --report FILE.csv --output FILE.pdf [--title TEXT] [--from TIME] [--to TIME]
//             [--language pl|en]
// TIME is local time: "2026-03-05 09:05:07" (or with a T, seconds and ".mmm" optional),
// "2026-03-05" (its midnight), or a time of day "09:05[:07[.042]]" on the first record's day.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "trend/core/TrendSample.h"

namespace kl::report {

struct ReportTime {
  bool hasDate = false;
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::optional<ReportTime> ParseReportTime(std::string_view text);
// The time in ms since 1970, local time; `firstRecord` gives the day of a time without one.
// nullopt when the calendar cannot hold it.
std::optional<trend::TimeMs> ResolveReportTime(const ReportTime& time, trend::TimeMs firstRecord);

struct ReportOptions {
  std::string input, output;  // as given (UTF-8 on every platform once Qt has them)
  std::optional<std::string> title;
  std::optional<ReportTime> from, to;
  std::optional<std::string> language;  // "pl" or "en"
};

struct ReportCommand {
  enum class Kind { None, Report, Error };
  Kind kind = Kind::None;  // None: not a report command line at all
  ReportOptions options;
  std::string error;  // one line, for Kind::Error
};

// args without the program name; a report command line is one holding --report.
ReportCommand ParseReportCommand(std::span<const std::string_view> args);

}  // namespace kl::report
