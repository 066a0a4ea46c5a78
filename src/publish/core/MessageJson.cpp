// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text of the published messages, written by hand: the messages are small and fixed,
// and the numbers need the exact shortest form that std::to_chars gives.

#include "publish/core/MessageJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "configuration/core/ValueFormat.h"

namespace kl::publish {
namespace {

// Room for any float in its shortest form ("-1.17549435e-38" is 15 characters).
constexpr std::size_t kFloatChars = 32;

// A 24-byte buffer holds any long long in decimal (at most 19 digits and a sign), so to_chars
// cannot run out of room and result.ptr always marks the end of the digits.
void AppendInteger(std::string& out, long long value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendBool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

// Field separators: `,"name":` (no comma before the first field).
void AppendName(std::string& out, std::string_view name) {
  // Every message string starts as "{", so a size above 1 means a field is already written.
  // Example: "{" gets `"time":`, then `{"time":"…"` gets `,"record":`. This only works on a string
  // that holds this one message from its opening brace.
  if (out.size() > 1) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace

void AppendJsonNumber(std::string& out, float value) {
  // JSON has no literal for NaN or the infinities, so they become null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[kFloatChars];
  // to_chars with no format argument gives the shortest text that reads back to the same float,
  // and it fits in kFloatChars.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// Checks the JSON number grammar in order: an optional "-", an integer part, an optional fraction,
// an optional exponent, then the end of the text. "-6.14" and "1.23457E6" pass; "+1", "INF", "1."
// and "6,14" fail.
bool IsJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integer = digits();
  // text[i - integer] is the first integer digit, so "007" is rejected while "0" and "0.5" pass.
  if (integer == 0 || (integer > 1 && text[i - integer] == '0')) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    // A fraction or exponent marker must be followed by at least one digit: "1." and "1e+" fail
    // here.
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Leftover text such as a comma separator ("6,14") makes it not a number.
  return i == text.size();
}

std::string RecordJson(const RecordMessage& record) {
  std::string out = "{";
  out.reserve(112);
  AppendName(out, "time");
  out += '"' + FormatIsoTime(record.time) + '"';
  AppendName(out, "record");
  AppendInteger(out, record.number);
  AppendName(out, "value");
  // With no log text, "value" is the float's shortest form, the same text "exact" gets.
  if (record.valueText.empty()) {
    AppendJsonNumber(out, record.value);
  } else if (IsJsonNumber(record.valueText)) {
    out += record.valueText;
  } else {
    out += "null";  // "INF", "NAN"
  }
  AppendName(out, "exact");
  AppendJsonNumber(out, record.value);
  AppendName(out, "pk1");
  AppendBool(out, record.pk1);
  AppendName(out, "pk2");
  AppendBool(out, record.pk2);
  out += '}';
  return out;
}

std::string LiveJson(const LiveMessage& live) {
  const device::LiveSample& sample = live.measurement.sample;
  const device::IoStatus io = live.measurement.io;
  std::string out = "{";
  out.reserve(192);
  AppendName(out, "time");
  out += '"' + FormatIsoTime(live.time) + '"';
  AppendName(out, "value");
  AppendJsonNumber(out, sample.Value);
  AppendName(out, "min");
  AppendJsonNumber(out, sample.Minimum);
  AppendName(out, "max");
  AppendJsonNumber(out, sample.Maximum);
  AppendName(out, "raw");
  AppendJsonNumber(out, sample.RawValue);
  AppendName(out, "bar");
  AppendInteger(out, sample.BarPosition);
  AppendName(out, "pk1");
  // Any nonzero result of the mask converts to true.
  AppendBool(out, io & device::kIoRelay1);
  AppendName(out, "pk2");
  AppendBool(out, io & device::kIoRelay2);
  AppendName(out, "din1");
  AppendBool(out, io & device::kIoDin1);
  AppendName(out, "din2");
  AppendBool(out, io & device::kIoDin2);
  out += '}';
  return out;
}

std::string ConfigJson(const device::DeviceConfig& config) {
  std::string out = "{";
  out.reserve(320);
  AppendName(out, "version");
  AppendJsonNumber(out, configuration::FirmwareVersionValue(config.Version));
  AppendName(out, "ledBrightness");
  AppendInteger(out, config.LedBrightness);
  AppendName(out, "beep");
  AppendBool(out, config.Beep);
  AppendName(out, "modbusAddress");
  AppendInteger(out, config.ModbusAddress);
  AppendName(out, "baudRateIndex");
  AppendInteger(out, config.BaudRateIndex);
  AppendName(out, "decimalPlaces");
  AppendInteger(out, config.DecimalPlaces);
  AppendName(out, "filter");
  AppendInteger(out, config.Filter);
  AppendName(out, "pkMode");
  AppendInteger(out, config.PkMode);
  AppendName(out, "inputMode");
  // A true InputMode is the current input, a false one the voltage input.
  out += config.InputMode ? "\"0-20mA\"" : "\"0-10V\"";
  // The fields appear in the JSON in this array's order.
  const std::pair<std::string_view, float> floats[] = {
      {"uHi", config.UHi}, {"uLo", config.ULo}, {"pHi", config.PHi}, {"pLo", config.PLo},
      {"p1", config.P1},   {"p2", config.P2},   {"p3h", config.P3H}};
  for (const auto& [name, value] : floats) {
    AppendName(out, name);
    AppendJsonNumber(out, value);
  }
  out += '}';
  return out;
}

std::string StatusDetailsJson(const StatusDetails& details) {
  std::string out = "{";
  AppendName(out, "state");
  out += details.online ? "\"online\"" : "\"offline\"";
  AppendName(out, "dropped");
  AppendInteger(out, static_cast<long long>(details.dropped));
  AppendName(out, "queued");
  AppendInteger(out, static_cast<long long>(details.queued));
  out += '}';
  return out;
}

}  // namespace kl::publish
