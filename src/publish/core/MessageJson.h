// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON payloads published to the broker. Examples (one line each on the wire):
//   record {"time":"2026-03-05T09:05:07.042+01:00","record":12,"value":7.25,"exact":7.2531,
//           "pk1":true,"pk2":false}
//          "value" is the number exactly as the CSV line shows it (the indicator's decimal
//          places, "." as separator; null for INF and NAN), "exact" the measured float.
//   live    {"time":"…","value":7.25,"min":-1,"max":9.5,"raw":3.1,"bar":4200,
//            "pk1":true,"pk2":false,"din1":false,"din2":true}
//   config  {"version":1.01,"ledBrightness":3,"beep":true,…,"p3h":0.5}
//   details {"state":"online","dropped":0,"queued":0}
// Floats are written in the shortest form that reads back to the same single-precision value;
// NaN and infinities, which JSON cannot hold, are written as null.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/protocol/Reports.h"
#include "shell/core/LocalTime.h"

namespace kl::publish {

// A local date and time with its offset from UTC, as taken for one record.
using WallTime = shell::LocalTime;
// The local time of a moment; 1970-01-01T00:00:00.000+00:00 when the system cannot tell it.
inline WallTime WallTimeOf(std::chrono::system_clock::time_point when) {
  return shell::LocalTime::At(when).value_or(WallTime{});
}
// A local date and time read from the clock earlier (the time of a log record), with the
// offset the local zone had then (shell::LocalTime::OfLocalFields).
inline WallTime WallTimeOfLocal(int year, int month, int day, int hour, int minute, int second,
                                int millisecond) {
  return shell::LocalTime::OfLocalFields(year, month, day, hour, minute, second, millisecond);
}

// "2026-03-05T09:05:07.042+01:00"
inline std::string FormatIsoTime(const WallTime& time) {
  return shell::FormatIso8601(time, shell::IsoPrecision::Milliseconds);
}

// Appends the number in its shortest round-trip form, or null.
void AppendJsonNumber(std::string& out, float value);

struct RecordMessage {
  WallTime time;
  std::int64_t number = 0;  // the record number, as in the log file
  float value = 0;          // as measured
  bool pk1 = false;
  bool pk2 = false;
  // The value as the log file shows it, with "." as separator ("6.14"); empty: the value's
  // shortest form.
  std::string valueText;
};

// Whether text is a JSON number ("-6.14", "1.23457E6"), so that it can be written as it is.
bool IsJsonNumber(std::string_view text);

struct LiveMessage {
  WallTime time;  // when the measurement's report was read
  device::Measurement measurement;
  // The same moment, for the live interval; unset: when the message is handed over.
  std::chrono::system_clock::time_point readAt{};
};

struct StatusDetails {
  bool online = false;
  std::uint64_t dropped = 0;  // records dropped from a full queue since the start
  std::uint64_t queued = 0;   // records waiting to be sent
};

std::string RecordJson(const RecordMessage& record);
std::string LiveJson(const LiveMessage& live);
std::string ConfigJson(const device::DeviceConfig& config);
std::string StatusDetailsJson(const StatusDetails& details);

}  // namespace kl::publish
