// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/LocalTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/BrokenDownTime.h"

namespace kl::shell {

namespace {

using std::chrono::system_clock;

// The whole second a moment lies in (earlier for times before 1970) and its milliseconds.
struct SplitMoment {
  std::time_t second = 0;
  int millisecond = 0;
};

// floor rounds toward the earlier second, so the millisecond part stays between 0 and 999. A
// moment 0.3 s before 1970 gives second -1 and millisecond 700, where truncation would give second
// 0 and -300.
SplitMoment Split(system_clock::time_point moment) {
  using namespace std::chrono;
  const auto wholeSeconds = floor<seconds>(moment);
  return {system_clock::to_time_t(wholeSeconds),
          static_cast<int>(duration_cast<milliseconds>(moment - wholeSeconds).count())};
}

// std::tm counts years from 1900 and months from 0, and both are shifted back to calendar numbers
// here: tm_year 126 and tm_mon 2 give March 2026.
LocalTime FromFields(const std::tm& fields, int millisecond, int utcOffsetMinutes) {
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
          fields.tm_min,         fields.tm_sec,     millisecond,    utcOffsetMinutes};
}

}  // namespace

std::optional<LocalTime> LocalTime::At(system_clock::time_point moment) {
  const SplitMoment split = Split(moment);
  std::tm local{}, utc{};
  if (!platform::LocalCalendarTime(split.second, local) ||
      !platform::UtcCalendarTime(split.second, utc)) {
    return std::nullopt;
  }
  // Both broken-down forms of the same second are read as if each were UTC, so their difference is
  // the local zone's lead, summer time included. Local 10:00 against UTC 09:00 gives 3600 s,
  // stored as 60 minutes.
  const long long offset = platform::SecondsAsIfUtc(local) - platform::SecondsAsIfUtc(utc);
  return FromFields(local, split.millisecond, static_cast<int>(offset / 60));
}

std::optional<LocalTime> LocalTime::UtcAt(system_clock::time_point moment) {
  const SplitMoment split = Split(moment);
  std::tm utc{};
  if (!platform::UtcCalendarTime(split.second, utc)) return std::nullopt;
  return FromFields(utc, split.millisecond, 0);
}

// The returned fields are the arguments as given; mktime only serves to find the zone's offset for
// them. When mktime or the offset query fails, the offset stays 0.
LocalTime LocalTime::OfLocalFields(int year, int month, int day, int hour, int minute, int second,
                                   int millisecond) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // let the zone's rule say whether summer time applied
  LocalTime time{year, month, day, hour, minute, second, millisecond, 0};
  const std::time_t t = std::mktime(&local);
  long offset = 0;
  if (t != static_cast<std::time_t>(-1) && platform::LocalUtcOffset(t, offset)) {
    time.utcOffsetMinutes = static_cast<int>(offset / 60);
  }
  return time;
}

// Each snprintf returns the length it wrote, and the buffer leaves room for every field. Adding
// those lengths therefore keeps the next write inside the buffer. The sign is written apart from
// the absolute value: -330 minutes gives "-05:30".
std::string FormatIso8601(const LocalTime& time, IsoPrecision precision) {
  char text[160];  // room for any int in every field, so that nothing can be cut
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year,
                             time.month, time.day, time.hour, time.minute, time.second);
  if (precision == IsoPrecision::Milliseconds) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03d",
                            time.millisecond);
  }
  const int offset = std::abs(time.utcOffsetMinutes);
  std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%c%02d:%02d",
                time.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

// Fields are written as stored, without range checks, and the offset is left out.
std::string FormatDateTime(const LocalTime& time) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

// Day comes first, then month and year, with milliseconds zero-padded to three digits.
std::string FormatDottedDateTime(const LocalTime& time) {
  char text[96];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%03d", time.day, time.month,
                time.year, time.hour, time.minute, time.second, time.millisecond);
  return text;
}

}  // namespace kl::shell
