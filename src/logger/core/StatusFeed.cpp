// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/StatusFeed.h"

#include <chrono>

#include "publish/core/PublishSettings.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/SettingsKeys.h"

namespace kl::logger {
namespace {

// Wall-clock milliseconds since 1970, the time at which the board gets each set of facts.
status::TimeMs Now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

status::LinkState StatusLink(LinkState link) {
  switch (link) {
    case LinkState::Waiting:
      return status::LinkState::Waiting;
    case LinkState::NotAccessible:
      return status::LinkState::NotAccessible;
    case LinkState::Connected:
      break;
  }
  // Connected leaves the switch and lands here, as does any value outside the three listed.
  return status::LinkState::Connected;
}

}  // namespace

HttpSetup ReadHttpSetup(std::string_view settingsText, const std::optional<std::string>& option) {
  HttpSetup setup;
  // A given --http option wins even when it is empty, and an empty value leaves the status server
  // off without a warning.
  const std::string listen =
      option ? *option : shell::IniLookup(settingsText, kHttpSection, kHttpListenKey).value_or("");
  if (!listen.empty()) {
    setup.listen = status::ParseListenAddress(listen);
    if (!setup.listen) {
      setup.warnings.push_back("[HTTP] Listen: " + std::string(status::kListenAddressRule) +
                               "; the status page is off");
    }
  }
  const std::optional<std::string> intervalText =
      shell::IniLookup(settingsText, kHttpSection, kHttpLiveIntervalKey);
  // A missing key takes the default; a key that does not parse becomes -1, which is below the
  // minimum and so produces the warning. For example, "50" warns and keeps 1000, while "60000" is
  // taken.
  const int interval = intervalText ? shell::IniParseInteger(*intervalText).value_or(-1)
                                    : kDefaultHttpLiveIntervalMs;
  if (interval < kMinHttpLiveIntervalMs || interval > kMaxHttpLiveIntervalMs) {
    setup.warnings.push_back("[HTTP] LiveInterval: expected milliseconds from " +
                             std::to_string(kMinHttpLiveIntervalMs) + " to " +
                             std::to_string(kMaxHttpLiveIntervalMs) + "; using " +
                             std::to_string(kDefaultHttpLiveIntervalMs));
  } else {
    setup.liveIntervalMs = interval;
  }
  return setup;
}

std::string WindowLanguageSection(std::string_view settingsText) {
  namespace keys = shell::settings;
  const std::optional<std::string> text =
      shell::IniLookup(settingsText, keys::kSection, keys::kLanguage);
  // A missing or non-numeric Language key takes the settings' default index.
  const int index =
      (text ? shell::IniParseInteger(*text) : std::nullopt).value_or(keys::kLanguageDefault);
  return std::string(shell::LanguageSectionAt(index));
}

StatusFeed::StatusFeed(const Recorder& recorder, status::StatusBoard& board, int liveIntervalMs,
                       QObject* parent)
    : QObject(parent), recorder_(recorder), board_(board) {
  // Only the interval is set here; nothing is published until start().
  tick_.setInterval(liveIntervalMs);
  connect(&tick_, &QTimer::timeout, this, [this] { publishFacts(false); });
}

void StatusFeed::start() {
  // Publishes once at once, so the board holds facts before the first tick.
  publishFacts(false);
  tick_.start();
}

void StatusFeed::finish() {
  // The tick stops first, so no later tick can replace the facts marked stopped.
  tick_.stop();
  publishFacts(true);
}

void StatusFeed::indicatorConnected(const hid::HidDeviceInfo& device) {
  deviceId_ = publish::DefaultDeviceId(device.serialNumber, device.path);
}

void StatusFeed::measurementReceived(const device::Measurement& measurement) {
  using namespace std::chrono;
  // Kept in milliseconds since 1970 for recordWritten, which takes it as the record's time.
  lastReadAt_ = duration_cast<milliseconds>(measurement.readAt.time_since_epoch()).count();
  board_.addMeasurement(lastReadAt_, measurement);
}

// Called right after measurementReceived for the same report: a record is dated by its report.
void StatusFeed::recordWritten(const acquisition::LocalTimestamp& /*when*/, std::int32_t /*number*/,
                               const std::string& /*valueText*/,
                               const device::Measurement& /*measurement*/) {
  // The record time is thus the report's read time, not `when`.
  lastRecordTime_ = lastReadAt_;
}

void StatusFeed::publishFacts(bool stopped) {
  const RecorderStatus now = recorder_.status();
  // A break is marked once for each change from Connected to another state, as seen at a tick; a
  // loss and reconnection between two ticks goes unmarked.
  if (lastLink_ == LinkState::Connected && now.link != LinkState::Connected) board_.markBreak();
  lastLink_ = now.link;
  status::RecorderFacts facts;
  facts.link = StatusLink(now.link);
  facts.deviceId = deviceId_;
  facts.firmware = now.firmware;
  facts.fileName = recorder_.settings().fileName;
  facts.recordsWritten = now.recordsWritten;
  facts.recordsFailed = now.recordsFailed;
  facts.reportsLost = now.droppedReports;
  facts.fileFailing = now.fileFailing;
  facts.lastRecordTime = lastRecordTime_;
  facts.decimalPlaces = recorder_.decimalPlaces();
  facts.decimalSeparator = recorder_.settings().decimalSeparator;
  // Publishing is marked only when a stats source is set and returns stats; otherwise the MQTT
  // fields keep their defaults.
  if (const auto stats = publisherStats_ ? publisherStats_() : std::nullopt) {
    facts.publishing = true;
    facts.mqttQueued = stats->queued;
    facts.mqttDropped = stats->dropped;
  }
  // Facts published while the recorder is stopping, before finish(), already say stopped.
  facts.stopped = stopped || recorder_.stopping();
  board_.setFacts(facts, Now());
}

}  // namespace kl::logger
