// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/Metrics.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kl::status {
namespace {

// Builds the exposition text in one string, in call order. The format wants a family's HELP and
// TYPE lines once, before its samples. So families with several samples call family once and then
// sample for each sample, while families with a single sample use one. take moves the text out, so
// it is called once, at the end.
class Exposition {
 public:
  void family(std::string_view name, std::string_view type, std::string_view help) {
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    text_ += help;
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += ' ';
    text_ += type;
    text_ += '\n';
  }
  // labels is the joined label list without braces, e.g. device="KL1",relay="PK1". An empty list
  // writes the bare form "name value".
  void sample(std::string_view name, std::string_view labels, const std::string& value) {
    text_ += name;
    if (!labels.empty()) {
      text_ += '{';
      text_ += labels;
      text_ += '}';
    }
    text_ += ' ';
    text_ += value;
    text_ += '\n';
  }
  void one(std::string_view name, std::string_view type, std::string_view help,
           std::string_view labels, const std::string& value) {
    family(name, type, help);
    sample(name, labels, value);
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Gives name="value" with the value escaped, e.g. Label("device", "KL1") gives device="KL1".
std::string Label(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + EscapeLabelValue(value) + "\"";
}

// Also takes the bool results of the tests below, which convert to 1 or 0.
std::string Whole(std::uint64_t n) {
  return std::to_string(n);
}

// device is the finished label text from FormatMetrics. The relay and input samples append a
// second label after a comma. Each io bit test gives 1 when the bit is set and 0 otherwise.
void Measurement(Exposition& out, const std::string& device, const LiveValues& live) {
  out.one("kl709r_value", "gauge", "The indicator's measured value, in its display unit.", device,
          FormatSampleValue(live.value));
  out.one("kl709r_minimum", "gauge", "The minimum the indicator holds, in its display unit.",
          device, FormatSampleValue(live.minimum));
  out.one("kl709r_maximum", "gauge", "The maximum the indicator holds, in its display unit.",
          device, FormatSampleValue(live.maximum));
  out.family("kl709r_relay_on", "gauge", "Relay output on (1) or off (0).");
  out.sample("kl709r_relay_on", device + ",relay=\"PK1\"",
             Whole((live.io & device::kIoRelay1) != 0));
  out.sample("kl709r_relay_on", device + ",relay=\"PK2\"",
             Whole((live.io & device::kIoRelay2) != 0));
  out.family("kl709r_digital_input_on", "gauge", "Digital input on (1) or off (0).");
  out.sample("kl709r_digital_input_on", device + ",input=\"DIN1\"",
             Whole((live.io & device::kIoDin1) != 0));
  out.sample("kl709r_digital_input_on", device + ",input=\"DIN2\"",
             Whole((live.io & device::kIoDin2) != 0));
  out.one("kl709r_last_measurement_timestamp_seconds", "gauge",
          "When the last measurement report was read, in seconds since 1970.", device,
          FormatSeconds(live.time));
}

// One sample per link state, with no device label. The current state's sample is 1 and the other
// two are 0. The info metric is left out while deviceId is empty.
void Link(Exposition& out, const RecorderFacts& facts) {
  out.family("kl709r_link_state", "gauge", "The link to the indicator: 1 for the current state.");
  const std::array<std::pair<LinkState, std::string_view>, 3> states{
      {{LinkState::Waiting, "waiting"},
       {LinkState::NotAccessible, "not_accessible"},
       {LinkState::Connected, "connected"}}};
  for (const auto& [state, name] : states) {
    out.sample("kl709r_link_state", "state=\"" + std::string(name) + "\"",
               Whole(facts.link == state));
  }
  if (!facts.deviceId.empty()) {
    out.one("kl709r_indicator_info", "gauge", "The indicator in use: its id and firmware.",
            Label("device", facts.deviceId) + "," + Label("firmware", facts.firmware), "1");
  }
}

// The recording gauge comes from the same HealthReport the caller computed, so it agrees with the
// other samples of this scrape. The last-record timestamp is left out until a record has been
// written.
void Recording(Exposition& out, const RecorderFacts& facts, const HealthReport& health) {
  out.one("kl709r_records_written_total", "counter", "Records written to the log file.", "",
          Whole(static_cast<std::uint64_t>(facts.recordsWritten)));
  out.one("kl709r_records_failed_total", "counter",
          "Records that could not be written to the log file.", "",
          Whole(static_cast<std::uint64_t>(facts.recordsFailed)));
  out.one("kl709r_reports_lost_total", "counter",
          "Input reports lost because the recorder did not take them in time.", "",
          Whole(facts.reportsLost));
  out.one("kl709r_log_file_failing", "gauge", "The log file cannot be written (1) or can (0).", "",
          Whole(facts.fileFailing));
  if (facts.lastRecordTime) {
    out.one("kl709r_last_record_timestamp_seconds", "gauge",
            "When the last record was written, in seconds since 1970.", "",
            FormatSeconds(*facts.lastRecordTime));
  }
  out.one("kl709r_recording", "gauge", "Recording works (1) or not (0), as /health tells.", "",
          Whole(health.health == Health::Recording));
  // Without publishing, the MQTT counters are not written at all.
  if (!facts.publishing) return;
  out.one("kl709r_mqtt_queued_records", "gauge",
          "Records waiting for the MQTT broker's confirmation.", "", Whole(facts.mqttQueued));
  out.one("kl709r_mqtt_dropped_records_total", "counter",
          "Records dropped from the full MQTT queue.", "", Whole(facts.mqttDropped));
}

}  // namespace

// Each character is handled once, so the order of the tests does not matter. For example, a"b\c
// becomes a\"b\\c. Any other byte, including UTF-8 and \r, is copied unchanged.
std::string EscapeLabelValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Not-a-number and infinities are spelled the way the format wants before to_chars, whose own
// spelling differs. to_chars without a format gives the shortest text that reads back as the same
// value of Number. For the float overload this writes 12.345 rather than the double's digits. A
// to_chars error falls back to NaN.
template <typename Number>
std::string ShortestText(Number value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (ec != std::errc()) return "NaN";
  return {buffer.data(), end};
}

}  // namespace

std::string FormatSampleValue(double value) {
  return ShortestText(value);
}

// For example, 42 ms gives the fraction "42", padded to "042", so the result is "0.042". -1500
// gives "-1.500". The remainder is below 1000, so it has at most three digits and the padding
// count never wraps.
std::string FormatSeconds(TimeMs milliseconds) {
  const bool negative = milliseconds < 0;
  const auto magnitude = static_cast<std::uint64_t>(negative ? -milliseconds : milliseconds);
  std::string fraction = std::to_string(magnitude % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::string FormatSampleValue(float value) {
  return ShortestText(value);
}

// The device label is built once and shared by all measurement samples. Measurement families
// appear only after the first measurement. The link, recording and build families are always
// written.
std::string FormatMetrics(const StatusSnapshot& snapshot, const HealthReport& health,
                          std::string_view version) {
  Exposition out;
  const RecorderFacts& facts = snapshot.facts;
  if (snapshot.live) Measurement(out, Label("device", facts.deviceId), *snapshot.live);
  Link(out, facts);
  Recording(out, facts, health);
  // An info-style gauge: the value is always 1 and the version travels in the label.
  out.one("kl709r_build_info", "gauge", "The recorder's version.", Label("version", version), "1");
  return out.take();
}

}  // namespace kl::status
