// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where and how measurements are published: the broker address, its credentials, the topic
// prefix, the live rate and the size of the record queue. Read from the config file's section
// [MQTT] and from command-line options, both through ApplySetting, so that every value is
// checked by one rule.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::publish {

inline constexpr std::string_view kIniSection = "MQTT";

// The names of the settings, as keys of [MQTT]; command-line options map onto them.
namespace key {
inline constexpr std::string_view kUrl = "URL";
inline constexpr std::string_view kCaFile = "CaFile";
inline constexpr std::string_view kUser = "User";
inline constexpr std::string_view kPasswordFile = "PasswordFile";
inline constexpr std::string_view kPasswordEnv = "PasswordEnv";
inline constexpr std::string_view kDeviceId = "DeviceId";
inline constexpr std::string_view kTopicPrefix = "TopicPrefix";
inline constexpr std::string_view kLiveInterval = "LiveInterval";
inline constexpr std::string_view kQueueSize = "QueueSize";
}  // namespace key

inline constexpr std::string_view kDefaultPasswordEnv = "KL709R_MQTT_PASSWORD";
inline constexpr int kDefaultPlainPort = 1883;
inline constexpr int kDefaultTlsPort = 8883;
inline constexpr int kDefaultLiveIntervalMs = 1000;
inline constexpr int kMaxLiveIntervalMs = 3'600'000;
inline constexpr std::size_t kDefaultQueueSize = 100'000;
inline constexpr std::size_t kMaxQueueSize = 10'000'000;

struct BrokerAddress {
  std::string host;  // empty: publishing is off
  int port = kDefaultPlainPort;
  bool tls = false;
};

// "mqtt://host[:port]" or "mqtts://host[:port]"; an IPv6 address in brackets
// ("mqtt://[::1]:1883"). The port defaults to 1883 (mqtt) or 8883 (mqtts). A user or password
// inside the URL is refused: the password must never be on a command line.
std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& error);

struct Settings {
  BrokerAddress broker;
  std::string caFile;  // mqtts: the CA certificate file; empty: the system's CA store
  std::string user;
  std::string passwordFile;  // first line is the password
  std::string passwordEnv = std::string(kDefaultPasswordEnv);
  std::string deviceId;     // empty: chosen by the caller from the device it records
  std::string topicPrefix;  // empty: "kl709r/<device id>/"
  int liveIntervalMs = kDefaultLiveIntervalMs;  // 0: every measurement
  std::size_t queueSize = kDefaultQueueSize;

  bool enabled() const { return !broker.host.empty(); }
};

// Sets the setting named by key (a name from `key`, compared without regard to case) from
// its text. Returns an error text naming the key; empty on success, and then only that one
// setting has changed.
std::string ApplySetting(Settings& settings, std::string_view key, std::string_view value);

struct IniSettings {
  Settings settings;
  std::vector<std::string> errors;  // one line each; settings in error keep their defaults
};
// The settings of the section [MQTT] in INI text. A "Password" key is refused: passwords live
// in a file of their own or in the environment, never in the config file.
IniSettings ReadIniSettings(std::string_view iniContent);

// A device id is one topic level: 1 to 64 bytes, none of "/", "+", "#", control characters.
bool IsValidDeviceId(std::string_view id);
// A usable device id made from any text (a USB serial number, a device path): every byte
// that a topic level cannot hold becomes "_", leading ones are dropped, the length is cut.
std::string SanitizeDeviceId(std::string_view text);

// The device id when none is configured: the USB serial number, or else the name of the
// device node ("hidraw3" for /dev/hidraw3), made fit for a topic level.
std::string DefaultDeviceId(std::string_view serialNumber, std::string_view devicePath);

// The topic prefix in use, ending in "/": the configured one, or "kl709r/<device id>/".
std::string ResolveTopicPrefix(const Settings& settings, std::string_view deviceId);

// The password: the first line of the password file when one is named, otherwise the
// environment variable's value when it is set, otherwise none. A named file that cannot be
// read, or a password without a user name, is an error (error set, nullopt returned; it
// names the file and the system's reason, never the content). A password file that users
// other than its owner may read is still taken, with warning set (the file and its mode), as
// ssh treats a private key: refusing it would stop a running plant after an upgrade.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ReadPassword(const Settings& settings, const EnvLookup& env,
                                        std::string& error, std::string* warning = nullptr);
// Reads the process environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

}  // namespace kl::publish
