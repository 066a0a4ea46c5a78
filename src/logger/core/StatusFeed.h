// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Feeds the status board of the status page and metrics (status/core) from the recorder: each
// measurement as it is handled (live values, recent history), the recorder's facts at the
// live interval. Runs on the recorder's thread; the board's lock is all it ever waits for.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logger/core/Recorder.h"
#include "publish/core/Publisher.h"
#include "status/core/ListenAddress.h"
#include "status/core/StatusBoard.h"

namespace kl::logger {

inline constexpr const char* kHttpSection = "HTTP";
inline constexpr const char* kHttpListenKey = "Listen";
inline constexpr const char* kHttpLiveIntervalKey = "LiveInterval";
inline constexpr int kDefaultHttpLiveIntervalMs = 1000;
inline constexpr int kMinHttpLiveIntervalMs = 100;
inline constexpr int kMaxHttpLiveIntervalMs = 60'000;

// [HTTP] Listen= and LiveInterval= of the settings file, with --http over Listen. A bad
// value in the file is a warning and leaves the page off (or the interval at its default).
struct HttpSetup {
  std::optional<status::ListenAddress> listen;  // none: no status server
  int liveIntervalMs = kDefaultHttpLiveIntervalMs;
  std::vector<std::string> warnings;
};
// settingsText: the settings file's content, as read once at start.
HttpSetup ReadHttpSetup(std::string_view settingsText, const std::optional<std::string>& option);
// The window's language as a language-file section: [Options] Language= of the settings
// text (0 Polski, 1 English).
std::string WindowLanguageSection(std::string_view settingsText);

class StatusFeed : public QObject, public RecordObserver {
  Q_OBJECT

 public:
  using PublisherStatsSource = std::function<std::optional<publish::PublisherStats>()>;

  StatusFeed(const Recorder& recorder, status::StatusBoard& board, int liveIntervalMs,
             QObject* parent = nullptr);

  void setPublisherStats(PublisherStatsSource source) { publisherStats_ = std::move(source); }
  // Sets the facts now and then at every live interval.
  void start();
  // The last facts, marked stopped: /health tells it until the server ends.
  void finish();

  void indicatorConnected(const hid::HidDeviceInfo& device) override;
  void measurementReceived(const device::Measurement& measurement) override;
  void recordWritten(const acquisition::LocalTimestamp& when, std::int32_t number,
                     const std::string& valueText, const device::Measurement& measurement) override;

 private:
  void publishFacts(bool stopped);

  const Recorder& recorder_;
  status::StatusBoard& board_;
  QTimer tick_;
  PublisherStatsSource publisherStats_;
  std::string deviceId_;
  status::TimeMs lastReadAt_ = 0;  // of the measurement handled last
  std::optional<status::TimeMs> lastRecordTime_;
  LinkState lastLink_ = LinkState::Waiting;
};

}  // namespace kl::logger
