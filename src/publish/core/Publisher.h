// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Publishes records, live values, the indicator's configuration and the program's status to
// an MQTT broker, without ever making its caller wait for the network.
//
// Topics, under the prefix (default "kl709r/<device id>/"):
//   record          every record, JSON, QoS 1, in order
//   live            the latest measurement at the live rate, JSON, QoS 0
//   config          the indicator's configuration, JSON, QoS 1, retained
//   status          "online" / "offline", QoS 1, retained; the Last Will sets "offline"
//   status/details  {"state":…,"dropped":…,"queued":…}, QoS 1, retained
//
// Records wait in a bounded queue (Settings::queueSize) while the broker is unreachable and
// are sent in order after reconnecting; when the queue is full the oldest record is dropped
// and counted. Up to kRecordsInFlight further records may be on their way to the broker.
// After a broken connection the records the broker had not confirmed are sent again, so a
// subscriber may see a record twice (MQTT's QoS 1 is "at least once"), never out of order
// before its first arrival.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/protocol/Reports.h"
#include "publish/core/MessageJson.h"
#include "publish/core/PublishSettings.h"

namespace kl::publish {

// Records sent before the broker has confirmed them: enough to drain a long queue quickly.
inline constexpr std::size_t kRecordsInFlight = 100;

struct PublisherConfig {
  Settings settings;                    // settings.enabled() must hold
  std::string deviceId;                 // used when settings.deviceId is empty
  std::optional<std::string> password;  // from ReadPassword
  // Receives one line per event worth telling the user: connected (problem false), a
  // connection problem (each distinct problem once, not at every retry), dropped or unsent
  // records (problem true). Called on the publisher's thread; never receives the password.
  std::function<void(bool problem, const std::string& line)> report;
  int keepAliveSeconds = 30;
};

struct PublisherStats {
  bool connected = false;
  std::uint64_t dropped = 0;    // records dropped from the full queue
  std::uint64_t queued = 0;     // records not yet confirmed by the broker
  std::uint64_t confirmed = 0;  // records the broker has confirmed
};

class Publisher {
 public:
  // Starts the publisher's thread, which connects in the background. Throws
  // std::system_error when the thread or its wake-up descriptor cannot be made.
  explicit Publisher(PublisherConfig config);
  // stop(kDefaultDrain).
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  static constexpr std::chrono::milliseconds kDefaultDrain{2000};

  // Each returns at once: it only hands the message to the publisher's thread.
  void publishRecord(const RecordMessage& record);
  // Kept only when the live interval has passed since the last one kept.
  void publishLive(const LiveMessage& live);
  void publishConfig(const device::DeviceConfig& config);

  // While connected, waits up to drainFor for the queued records to be confirmed; then
  // sets status "offline", disconnects cleanly and ends the thread. Idempotent.
  void stop(std::chrono::milliseconds drainFor = kDefaultDrain);

  PublisherStats stats() const;
  const std::string& topicPrefix() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl::publish
