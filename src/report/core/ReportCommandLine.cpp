// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportCommandLine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/BrokenDownTime.h"
#include "shell/core/CommandLine.h"

namespace kl::report {
namespace {

// Reads `digits` decimal digits (exactly) at the front of text.
bool TakeNumber(std::string_view& text, std::size_t digits, int& out) {
  // Leaves `text` and `out` untouched on failure. For example, "09:05" with 2 digits gives 9 and
  // leaves ":05".
  if (text.size() < digits) return false;
  const std::string_view part = text.substr(0, digits);
  if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // Every character was checked to be a digit and there are at most four of them, so the
  // conversion cannot fail or overflow; its result is not checked.
  std::from_chars(part.data(), part.data() + part.size(), out);
  text.remove_prefix(digits);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "HH:MM[:SS[.mmm]]" (hours with one or two digits), the whole of text.
bool ParseClock(std::string_view text, ReportTime& t) {
  // The hour takes one digit only when a colon follows it: "9:05" reads hour 9 from one digit,
  // "09:05" reads it from two.
  const std::size_t hourDigits = text.size() > 1 && text[1] == ':' ? 1 : 2;
  if (!TakeNumber(text, hourDigits, t.hour) || !TakeChar(text, ':') ||
      !TakeNumber(text, 2, t.minute)) {
    return false;
  }
  if (TakeChar(text, ':')) {
    if (!TakeNumber(text, 2, t.second)) return false;
    // Milliseconds come only after seconds. In "09:05:07." the dot is taken, so the missing digits
    // fail the parse. "09:05:07.042" gives millisecond 42.
    if (TakeChar(text, '.') && !TakeNumber(text, 3, t.millisecond)) return false;
  }
  // Anything left over fails, so "09:05x" is refused. Milliseconds need no range check because
  // three digits stay below 1000.
  return text.empty() && t.hour < 24 && t.minute < 60 && t.second < 60;
}

bool ValidDate(const ReportTime& t) {
  using namespace std::chrono;
  // ok() checks the month and the day within that month, leap years included: 2024-02-29 passes
  // and 2026-02-29 fails. The 1900 floor keeps tm_year in ResolveReportTime from going negative.
  return t.year >= 1900 && year_month_day(year{t.year}, month{static_cast<unsigned>(t.month)},
                                          day{static_cast<unsigned>(t.day)})
                               .ok();
}

}  // namespace

std::optional<ReportTime> ParseReportTime(std::string_view text) {
  ReportTime t;
  std::string_view rest = text;
  // A date is assumed only with a dash at index 4 and at least 10 characters. "2026-3-05" is
  // shorter, so it falls to ParseClock and fails there.
  if (rest.size() >= 10 && rest[4] == '-') {
    if (!TakeNumber(rest, 4, t.year) || !TakeChar(rest, '-') || !TakeNumber(rest, 2, t.month) ||
        !TakeChar(rest, '-') || !TakeNumber(rest, 2, t.day)) {
      return std::nullopt;
    }
    t.hasDate = true;
    if (!ValidDate(t)) return std::nullopt;
    // A bare date keeps every clock field at 0, which is midnight.
    if (rest.empty()) return t;
    if (!TakeChar(rest, 'T') && !TakeChar(rest, ' ')) return std::nullopt;
  }
  if (!ParseClock(rest, t)) return std::nullopt;
  return t;
}

std::optional<trend::TimeMs> ResolveReportTime(const ReportTime& time, trend::TimeMs firstRecord) {
  std::tm fields{};
  if (time.hasDate) {
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
  } else {
    // Rounds toward minus infinity so that a record before 1970 lands in the right second. For -1
    // ms, (-1 - 999) / 1000 gives -1, while -1 / 1000 would give 0.
    const auto seconds = static_cast<std::time_t>(firstRecord >= 0 ? firstRecord / 1000
                                                                   : (firstRecord - 999) / 1000);
    // Only the date fields are kept from this; the clock fields are overwritten below.
    if (!platform::LocalCalendarTime(seconds, fields)) return std::nullopt;
  }
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  fields.tm_isdst = -1;  // whatever the zone says for that day
  const std::time_t local = std::mktime(&fields);
  // A result of -1 is taken as failure.
  if (local == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  // For example, 09:05:07.042 gives mktime's seconds * 1000 + 42.
  return static_cast<trend::TimeMs>(local) * 1000 + time.millisecond;
}

namespace {

ReportCommand Error(std::string text) {
  ReportCommand command;
  command.kind = ReportCommand::Kind::Error;
  // Every error line is prefixed with the program name.
  command.error = "kl709r-pc: " + std::move(text);
  return command;
}

}  // namespace

ReportCommand ParseReportCommand(std::span<const std::string_view> args) {
  // Without "--report" the result is Kind::None, not an error, so "--output x.pdf" alone is left
  // to other handling.
  if (std::find(args.begin(), args.end(), "--report") == args.end()) return {};
  ReportCommand command;
  command.kind = ReportCommand::Kind::Report;
  ReportOptions& o = command.options;
  // Arguments must come as option/value pairs, and any positional argument is an error. A repeated
  // option keeps its last value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    const bool known = option == "--report" || option == "--output" || option == "--title" ||
                       option == "--from" || option == "--to" || option == "--language";
    if (!known) {
      return Error(std::string(option.starts_with('-') ? "unknown option" : "unexpected argument") +
                   " '" + shell::PrintableArgument(option) + "'");
    }
    if (i + 1 >= args.size()) {
      return Error("option '" + std::string(option) + "' needs a value");
    }
    // The value is taken whatever it looks like, so "--title --from" gives the title "--from".
    const std::string_view value = args[++i];
    if (option == "--report") {
      o.input = value;
    } else if (option == "--output") {
      o.output = value;
    } else if (option == "--title") {
      o.title = std::string(value);
    } else if (option == "--language") {
      if (value != "pl" && value != "en") {
        return Error("--language takes pl or en, not '" + shell::PrintableArgument(value) + "'");
      }
      o.language = std::string(value);
    } else {
      const std::optional<ReportTime> time = ParseReportTime(value);
      if (!time) return Error("not a time: '" + shell::PrintableArgument(value) + "'");
      (option == "--from" ? o.from : o.to) = time;
    }
  }
  // This is reached when --report is given an empty string.
  if (o.input.empty()) return Error("--report needs the name of a CSV file");
  if (o.output.empty()) return Error("--report needs --output FILE.pdf");
  return command;
}

}  // namespace kl::report
