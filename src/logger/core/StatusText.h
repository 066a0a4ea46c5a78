// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the recorder prints: on a terminal one status line, redrawn in place once a second;
// elsewhere (a service's journal, a file) one line per event, each with the local time.
//
//   status: "connected, firmware 1.01 | 1234 records | 100 / s. | last 12.345 | 0 dropped"
//   event:  "2026-03-05 09:05:07 connected to the indicator, firmware 1.01\n"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/core/LogRecord.h"

namespace kl::logger {

enum class LinkState {
  Waiting,        // no indicator present
  NotAccessible,  // present, but its node cannot be opened for reading and writing
  Connected,
};

struct RecorderStatus {
  LinkState link = LinkState::Waiting;
  std::string firmware;  // "1.01" once the configuration report has come
  std::int64_t recordsWritten = 0;
  std::int64_t recordsFailed = 0;  // records the log file did not take
  int rateIndex = 0;
  bool din1Trigger = false;
  std::optional<std::string> lastValue;  // the value of the last record, as written
  std::uint64_t droppedReports = 0;      // input reports lost because the recorder stalled
  bool fileFailing = false;
};

// "1 record", "2 records", "0 records".
std::string CountOfRecords(std::int64_t count);

// "100 / s." (an index outside the list records like its first entry) or "DIN1 edges".
std::string RateText(int rateIndex, bool din1Trigger);
// The status line, without a line end.
std::string FormatStatusLine(const RecorderStatus& status);
// "YYYY-MM-DD hh:mm:ss <text>\n".
std::string FormatEventLine(const acquisition::LocalTimestamp& when, std::string_view text);

}  // namespace kl::logger
