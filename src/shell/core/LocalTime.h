// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A moment on the local clock: its calendar fields and how far the local zone was ahead of UTC
// then, with the texts the program writes times in. The one place where a time is broken down
// into local calendar fields (the records, the event lines, the MQTT messages, the profiles, the
// report).

#include <chrono>
#include <optional>
#include <string>

namespace kl::shell {

struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int utcOffsetMinutes = 0;  // summer time included; west of Greenwich negative

  // The local time of a moment (times before 1970 included); nullopt when the system cannot
  // represent it. The zone is read at every call (TZ may change).
  static std::optional<LocalTime> At(std::chrono::system_clock::time_point moment);
  // The same moment in UTC (offset 0), for a caller that must write some time when At fails.
  static std::optional<LocalTime> UtcAt(std::chrono::system_clock::time_point moment);
  // Local calendar fields read from the clock earlier, with the offset the local zone had then.
  // In the hour a summer-time change repeats, the zone's rule chooses which of the two offsets.
  static LocalTime OfLocalFields(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond);
};

enum class IsoPrecision { Seconds, Milliseconds };

// ISO 8601 with the offset: "2026-03-05T09:05:07+01:00", or "2026-03-05T09:05:07.042+01:00".
// The offset is written from utcOffsetMinutes, not by strftime's %z, which Windows' C library
// fills with the zone's name.
std::string FormatIso8601(const LocalTime& time, IsoPrecision precision);
// "2026-03-05 09:05:07": the event lines and the time since when the log file fails.
std::string FormatDateTime(const LocalTime& time);
// "05.03.2026 09:05:07.042": the measurement report.
std::string FormatDottedDateTime(const LocalTime& time);

}  // namespace kl::shell
