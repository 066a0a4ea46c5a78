// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/EventStream.h"

#include <array>
#include <charconv>
#include <cmath>

#include "configuration/core/ValueFormat.h"
#include "status/core/PageTexts.h"

namespace kl::status {
namespace {

// Connected breaks out of the switch to the final return, so the final return covers that value,
// including any value outside the listed enumerators.
std::string_view LinkName(LinkState link) {
  switch (link) {
    case LinkState::Waiting:
      return "waiting";
    case LinkState::NotAccessible:
      return "notAccessible";
    case LinkState::Connected:
      break;
  }
  return "connected";
}

// Each call produces one Server-Sent Events frame: a single data line, ended by a blank line. The
// data therefore must not contain a line break.
std::string Event(std::string_view name, const std::string& data) {
  return "event: " + std::string(name) + "\ndata: " + data + "\n\n";
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

// Fields are appended to an already open JSON object. Each begins with a comma, so at least one
// field must precede them and the closing brace must come after.
void AddLive(std::string& out, const RecorderFacts& facts, const LiveValues& live) {
  const auto formatted = [&facts](float v) {
    return JsonString(configuration::FormatValue(v, facts.decimalPlaces, facts.decimalSeparator));
  };
  // "value" is the text as the display shows it, while "number" is the raw float, or null when it
  // is not finite.
  out += ",\"value\":" + formatted(live.value) + ",\"number\":" + JsonNumber(live.value);
  out += ",\"min\":" + formatted(live.minimum) + ",\"max\":" + formatted(live.maximum);
  out += ",\"time\":" + std::to_string(live.time);
  // Each bit of io becomes its own boolean field.
  out += ",\"pk1\":" + Bool((live.io & device::kIoRelay1) != 0);
  out += ",\"pk2\":" + Bool((live.io & device::kIoRelay2) != 0);
  out += ",\"din1\":" + Bool((live.io & device::kIoDin1) != 0);
  out += ",\"din2\":" + Bool((live.io & device::kIoDin2) != 0);
}

}  // namespace

std::string JsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  std::array<char, 32> buffer{};
  // std::to_chars without a precision gives the shortest text that reads back as the same float,
  // e.g. 12.345f becomes "12.345".
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return "null";
  return {buffer.data(), end};
}

std::string StreamStart() {
  // The retry field asks the browser to wait 3000 ms before reconnecting after the stream drops.
  return "retry: 3000\n\n";
}

std::string HistoryEvent(const HistoryChart& chart) {
  std::string data = "{\"start\":" + std::to_string(chart.start) +
                     ",\"step\":" + std::to_string(chart.stepMs) + ",\"columns\":[";
  bool first = true;
  for (const HistoryColumn& c : chart.columns) {
    if (!first) data += ',';
    first = false;
    if (!c.finite) {
      data += "null";
      continue;
    }
    data += "[" + JsonNumber(c.min) + "," + JsonNumber(c.max) + "," + JsonNumber(c.last) + "]";
  }
  return Event("history", data + "]}");
}

std::string LiveEvent(const StatusSnapshot& snapshot, const HealthReport& health) {
  const RecorderFacts& facts = snapshot.facts;
  std::string data = "{\"link\":\"" + std::string(LinkName(facts.link)) + "\"";
  data += ",\"device\":" + JsonString(facts.deviceId);
  data += ",\"records\":" + std::to_string(facts.recordsWritten);
  data += ",\"failed\":" + std::to_string(facts.recordsFailed);
  data += ",\"fileFailing\":" + Bool(facts.fileFailing);
  data += ",\"lastRecord\":" +
          (facts.lastRecordTime ? std::to_string(*facts.lastRecordTime) : std::string("null"));
  data += ",\"recording\":" + Bool(health.health == Health::Recording);
  data += ",\"health\":" + JsonString(health.reason);
  // The live fields are appended only when the snapshot carries live values.
  if (snapshot.live) AddLive(data, facts, *snapshot.live);
  return Event("live", data + "}");
}

std::string KeepAliveComment() {
  // A line that starts with a colon is a comment, which clients ignore.
  return ": keep-alive\n\n";
}

}  // namespace kl::status
