// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Passes the recorder's records, live values and the indicator's configuration on to an MQTT
// broker through the publisher (publish/core/Publisher.h has the topics). Runs on the
// recorder's thread and never waits for the network; the publisher's own messages come back
// to this thread as event lines prefixed "MQTT: ".

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logger/core/Recorder.h"
#include "publish/core/PublishSettings.h"
#include "publish/core/Publisher.h"

namespace kl::logger {

// The publishing settings: [MQTT] of the settings file, then the command line's MQTT options
// over it, then the password. A problem in the file's section or with the password is a
// warning line and leaves publishing off (or the setting at its default): recording goes on.
struct MqttSetup {
  publish::Settings settings;
  std::optional<std::string> password;
  bool enabled = false;
  std::vector<std::string> warnings;
};
// settingsText: the settings file's text as ReadSettingsText gave it; settingsName names it in
// warnings.
MqttSetup ReadMqttSetup(std::string_view settingsText, const std::string& settingsName,
                        const std::vector<std::pair<std::string_view, std::string>>& options,
                        const publish::EnvLookup& env);

class MqttOutput : public QObject, public RecordObserver {
  Q_OBJECT

 public:
  using EventSink = Recorder::EventSink;

  // settings.enabled() must hold. The password comes from publish::ReadPassword.
  MqttOutput(publish::Settings settings, std::optional<std::string> password, EventSink sink,
             QObject* parent = nullptr);
  ~MqttOutput() override;

  // With a configured device id the publisher starts at once; otherwise the first indicator
  // that connects names it (its serial number, else its device node).
  void start();
  // Waits a short while for queued records to be confirmed, sets the status "offline",
  // disconnects and tells how many records reached the broker. Later calls do nothing.
  void stop();

  // The topic prefix in use; empty while no device id is known.
  std::string topicPrefix() const;
  // The publisher's counters; none while no publisher runs.
  std::optional<publish::PublisherStats> stats() const;

  void indicatorConnected(const hid::HidDeviceInfo& device) override;
  void configurationReceived(const device::DeviceConfig& config) override;
  void measurementReceived(const device::Measurement& measurement) override;
  void recordWritten(const acquisition::LocalTimestamp& when, std::int32_t number,
                     const std::string& valueText, const device::Measurement& measurement) override;

 private:
  void startPublisher(const std::string& deviceId);
  void stopPublisher(std::chrono::milliseconds drainFor);
  void tell(bool warning, const std::string& text);

  publish::Settings settings_;
  std::optional<std::string> password_;
  EventSink sink_;
  std::unique_ptr<publish::Publisher> publisher_;
  std::string deviceId_;
  bool stopped_ = false;
};

}  // namespace kl::logger
