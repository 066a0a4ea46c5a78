// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/MqttOutput.h"

#include <QPointer>

#include <chrono>

#include "logger/core/StatusText.h"
#include "platform/QueuedCall.h"

namespace kl::logger {

MqttSetup ReadMqttSetup(std::string_view settingsText, const std::string& settingsName,
                        const std::vector<std::pair<std::string_view, std::string>>& options,
                        const publish::EnvLookup& env) {
  MqttSetup setup;
  publish::IniSettings fromFile = publish::ReadIniSettings(settingsText);
  setup.settings = std::move(fromFile.settings);
  // Problems in the file's [MQTT] section become warnings prefixed with settingsName; the settings
  // that did parse are kept.
  for (std::string& error : fromFile.errors) {
    error.insert(0, settingsName + ": ");
    setup.warnings.push_back(std::move(error));
  }
  // The command line's pairs are applied over the file's values in the order given; the result is
  // not checked again, since each value passed the same ApplySetting when parsed.
  for (const auto& [key, value] : options) publish::ApplySetting(setup.settings, key, value);
  // The password is read only when the merged settings ask for publishing; otherwise enabled stays
  // false and no warning is added.
  if (!setup.settings.enabled()) return setup;
  std::string error;
  std::string warning;
  setup.password = publish::ReadPassword(setup.settings, env, error, &warning);
  if (!error.empty()) {
    // Nothing is queued either: without a password no record could ever be delivered by this
    // run, and the log file holds them all.
    setup.warnings.push_back("publishing is off for this run: " + error);
    return setup;
  }
  if (!warning.empty()) setup.warnings.push_back(warning);
  setup.enabled = true;
  return setup;
}

MqttOutput::MqttOutput(publish::Settings settings, std::optional<std::string> password,
                       EventSink sink, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      password_(std::move(password)),
      sink_(std::move(sink)) {}

MqttOutput::~MqttOutput() {
  stop();
}

void MqttOutput::start() {
  // With no configured device id nothing starts here; indicatorConnected starts the publisher once
  // an indicator names it.
  if (!settings_.deviceId.empty()) startPublisher(settings_.deviceId);
}

void MqttOutput::stop() {
  // stopped_ makes the destructor's call do nothing after an explicit stop, and makes
  // indicatorConnected ignore connections after it.
  if (stopped_) return;
  stopped_ = true;
  stopPublisher(publish::Publisher::kDefaultDrain);
}

std::string MqttOutput::topicPrefix() const {
  return publisher_ ? publisher_->topicPrefix() : std::string();
}

std::optional<publish::PublisherStats> MqttOutput::stats() const {
  if (!publisher_) return std::nullopt;
  return publisher_->stats();
}

void MqttOutput::indicatorConnected(const hid::HidDeviceInfo& device) {
  // A configured device id fixes the topics, so connections change nothing then.
  if (stopped_ || !settings_.deviceId.empty()) return;
  const std::string id = publish::DefaultDeviceId(device.serialNumber, device.path);
  // The same indicator reconnecting keeps its publisher and queue; on the first connection
  // publisher_ is null and stopPublisher below returns at once.
  if (publisher_ && id == deviceId_) return;
  // Another indicator: its values go under its own topics. The old status becomes
  // "offline" without waiting for its queue (those records are in the log file).
  stopPublisher(std::chrono::milliseconds(0));
  startPublisher(id);
}

void MqttOutput::configurationReceived(const device::DeviceConfig& config) {
  if (publisher_) publisher_->publishConfig(config);
}

void MqttOutput::measurementReceived(const device::Measurement& measurement) {
  if (!publisher_) return;
  const auto readAt = measurement.readAt;
  publisher_->publishLive(publish::LiveMessage{publish::WallTimeOf(readAt), measurement, readAt});
}

void MqttOutput::recordWritten(const acquisition::LocalTimestamp& when, std::int32_t number,
                               const std::string& valueText,
                               const device::Measurement& measurement) {
  if (!publisher_) return;
  const device::IoStatus io = measurement.io;
  publisher_->publishRecord(
      publish::RecordMessage{publish::WallTimeOfLocal(when.year, when.month, when.day, when.hour,
                                                      when.minute, when.second, when.millisecond),
                             number, measurement.sample.Value, (io & device::kIoRelay1) != 0,
                             (io & device::kIoRelay2) != 0, valueText});
}

void MqttOutput::startPublisher(const std::string& deviceId) {
  deviceId_ = deviceId;
  publish::PublisherConfig config;
  config.settings = settings_;
  config.deviceId = deviceId;
  config.password = password_;
  // The publisher's thread hands its lines to this object's thread.
  QPointer<MqttOutput> self(this);
  // The callback holds a QPointer copy; the posted call tests it again because this object may be
  // destroyed between posting and running.
  config.report = [self](bool problem, const std::string& line) {
    platform::PostCall(self.data(), [self, problem, line] {
      if (self) self->tell(problem, line);
    });
  };
  publisher_ = std::make_unique<publish::Publisher>(std::move(config));
}

void MqttOutput::stopPublisher(std::chrono::milliseconds drainFor) {
  if (!publisher_) return;
  publisher_->stop(drainFor);
  // The counters are read after stop so they are final, and the prefix is taken before reset
  // destroys the publisher.
  const publish::PublisherStats stats = publisher_->stats();
  const std::string prefix = publisher_->topicPrefix();
  publisher_.reset();
  // The summary is a warning when anything was dropped or is still queued; with 3 records queued
  // it ends "3 not sent (they are in the log file)".
  tell(stats.dropped > 0 || stats.queued > 0,
       CountOfRecords(static_cast<std::int64_t>(stats.confirmed)) +
           " confirmed by the broker under " + prefix + ", " + std::to_string(stats.dropped) +
           " dropped from the full queue, " + std::to_string(stats.queued) + " not sent" +
           (stats.queued > 0 ? " (they are in the log file)" : ""));
}

void MqttOutput::tell(bool warning, const std::string& text) {
  // Without a sink, messages are discarded.
  if (sink_) sink_(warning, "MQTT: " + text);
}

}  // namespace kl::logger
