// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/StatusText.h"

#include "acquisition/core/LogFailure.h"
#include "acquisition/core/RateTable.h"
#include "shell/core/LocalTime.h"

namespace kl::logger {

std::string RateText(int rateIndex, bool din1Trigger) {
  // The DIN1 trigger wins over any rate index.
  if (din1Trigger) return "DIN1 edges";
  const bool inList =
      rateIndex >= 0 && static_cast<std::size_t>(rateIndex) < acquisition::kRates.size();
  // An index outside the table, such as -1 or kRates.size(), takes the label of entry 0.
  return acquisition::kRates[inList ? static_cast<std::size_t>(rateIndex) : 0].label;
}

std::string FormatStatusLine(const RecorderStatus& s) {
  std::string line;
  switch (s.link) {
    case LinkState::Waiting:
      line = "waiting for the indicator";
      break;
    case LinkState::NotAccessible:
      line = "indicator not accessible";
      break;
    case LinkState::Connected:
      // Before the configuration report the firmware is empty and only "connected" shows.
      line = s.firmware.empty() ? "connected" : "connected, firmware " + s.firmware;
      break;
  }
  line += " | " + CountOfRecords(s.recordsWritten);
  if (s.fileFailing) line += " (file not writable)";
  line += " | " + RateText(s.rateIndex, s.din1Trigger);
  // "-" until the first record is written.
  line += " | last " + s.lastValue.value_or("-");
  line += " | " + std::to_string(s.droppedReports) + " dropped";
  return line;
}

std::string FormatEventLine(const acquisition::LocalTimestamp& when, std::string_view text) {
  std::string line = shell::FormatDateTime(when) + " ";
  line += text;
  line += '\n';
  return line;
}

std::string CountOfRecords(std::int64_t count) {
  // Only a count of exactly 1 is singular: 0 gives "0 records".
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

}  // namespace kl::logger
