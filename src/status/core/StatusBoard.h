// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the status page and the metrics show, shared between the recorder's thread (which
// writes it) and the status server's thread (which reads it). Every access takes one short
// lock and copies: the recorder never waits for a client, only for another copy.
//
// The recorder adds each measurement (the live values and the recent history) and, at the
// live interval, its facts (link, counters, file state, publishing). The history is the
// trend chart's HistoryStore with a budget that holds well over an hour at 100 reports/s.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol/Reports.h"
#include "trend/core/HistoryStore.h"

namespace kl::status {

using TimeMs = trend::TimeMs;

enum class LinkState { Waiting, NotAccessible, Connected };

// The recorder's state besides the live values, set at the live interval.
struct RecorderFacts {
  LinkState link = LinkState::Waiting;
  std::string deviceId;  // the indicator's serial number, else its device node
  std::string firmware;  // "1.01" once the configuration report has come
  std::string fileName;
  std::int64_t recordsWritten = 0;
  std::int64_t recordsFailed = 0;  // records that could not be written to the file
  std::uint64_t reportsLost = 0;
  bool fileFailing = false;
  std::optional<TimeMs> lastRecordTime;
  unsigned decimalPlaces = 3;
  std::string decimalSeparator = ".";
  bool publishing = false;  // MQTT on: the two counters below mean something
  std::uint64_t mqttQueued = 0;
  std::uint64_t mqttDropped = 0;
  bool stopped = false;
};

// The last measurement report.
struct LiveValues {
  TimeMs time = 0;
  float value = 0, minimum = 0, maximum = 0;
  device::IoStatus io = 0;
};

struct StatusSnapshot {
  RecorderFacts facts;
  std::optional<LiveValues> live;   // none before the first measurement
  std::optional<TimeMs> factsTime;  // when the facts were last set; none before
  std::uint64_t sequence = 0;       // grows at every setFacts
};

// One column of the recent-history chart; no samples: count 0.
struct HistoryColumn {
  std::uint64_t count = 0;
  float min = 0, max = 0, last = 0;  // of the finite values
  bool finite = false;               // any finite value in the column
};

struct HistoryChart {
  TimeMs start = 0;   // of the first column
  TimeMs stepMs = 0;  // width of each column
  std::vector<HistoryColumn> columns;
};

class StatusBoard {
 public:
  // An hour at 100 reports/s takes about 3 MB; this holds some more.
  static constexpr std::size_t kHistoryBudgetBytes = std::size_t{6} << 20;

  StatusBoard();

  void addMeasurement(TimeMs time, const device::Measurement& measurement);
  // The link went down: the chart draws no line across the gap.
  void markBreak();
  void setFacts(const RecorderFacts& facts, TimeMs now);

  StatusSnapshot snapshot() const;
  std::uint64_t sequence() const;
  // The span [now - span, now) in `columns` equal columns.
  HistoryChart history(TimeMs now, TimeMs span, int columns) const;

 private:
  mutable std::mutex mutex_;
  StatusSnapshot state_;
  trend::HistoryStore history_;
};

enum class Health { Recording, NotRecording };
struct HealthReport {
  Health health = Health::NotRecording;
  std::string reason;  // one line: "recording", "no indicator connected", ...
};

// Recording works when the facts are fresh (set within staleAfterMs), the indicator is
// connected and sends measurements, and the log file takes records.
HealthReport AssessHealth(const StatusSnapshot& snapshot, TimeMs now, TimeMs staleAfterMs);

// A measurement older than this while connected: the indicator has gone quiet.
inline constexpr TimeMs kQuietIndicatorMs = 5000;

}  // namespace kl::status
