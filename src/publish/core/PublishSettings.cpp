// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing and checking of the publishing settings. Every value goes through ApplySetting,
// whether it comes from the config file or from the command line.

#include "publish/core/PublishSettings.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"

namespace kl::publish {
namespace {

// Used by IsValidDeviceId as the upper bound and by SanitizeDeviceId as the truncation length.
constexpr std::size_t kMaxDeviceIdLength = 64;
// Bounds free text settings (CheckedText) and the topic prefix.
constexpr std::size_t kMaxTextLength = 1024;

// Rejects bytes that would split a topic level or act as an MQTT wildcard, plus control bytes.
// Bytes from 0x80 up pass, so UTF-8 text is kept.
bool IsTopicForbidden(unsigned char c) {
  return c == '/' || c == '+' || c == '#' || c < 0x20 || c == 0x7F;
}

// At most five digits, so the int cannot overflow (99999) before the range check. "0", "65536" and
// the "-" that ParseBrokerUrl puts in for an empty port all fail.
std::optional<int> ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

bool HasControlBytes(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Names a setting as "section/key" in error messages.
std::string Quoted(std::string_view key) {
  return std::string(kIniSection) + "/" + std::string(key);
}

// On error the target keeps its previous value.
std::string CheckedText(std::string& target, std::string_view key, std::string_view value) {
  if (value.size() > kMaxTextLength || HasControlBytes(value)) {
    return Quoted(key) + ": the value holds control characters or is too long";
  }
  target = std::string(value);
  return {};
}

// The range low to high is inclusive, and set runs only when the value parses and lies in it.
std::string ApplyInteger(std::string_view key, std::string_view value, long long low,
                         long long high, const std::function<void(long long)>& set) {
  const std::optional<int> number = shell::IniParseInteger(value);
  if (!number || *number < low || *number > high) {
    // The value itself is not repeated: whatever was typed in its place may be a secret.
    return Quoted(key) + ": not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  }
  set(*number);
  return {};
}

// Unlike a device id, a prefix may hold "/" because it can span several topic levels. An empty
// value is stored and leads ResolveTopicPrefix to its default.
std::string ApplyTopicPrefix(Settings& settings, std::string_view value) {
  for (unsigned char c : value) {
    if (c == '+' || c == '#' || c < 0x20 || c == 0x7F) {
      return Quoted(key::kTopicPrefix) +
             ": a topic prefix cannot hold \"+\", \"#\" or control "
             "characters";
    }
  }
  if (value.size() > kMaxTextLength) return Quoted(key::kTopicPrefix) + ": too long";
  settings.topicPrefix = std::string(value);
  return {};
}

// A warning when users other than the file's owner may read the password file; empty else.
// Windows keeps access lists, not these bits: nothing to say there.
std::string OthersMayRead(const std::string& file) {
#ifdef _WIN32
  (void)file;
  return {};
#else
  // No warning when stat fails or neither the group nor the other read bit is set.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || (info.st_mode & (S_IRGRP | S_IROTH)) == 0) return {};
  char mode[8];
  // The permission bits in octal, for example mode 0644 gives "0644".
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "the MQTT password file " + file + " can be read by users other than its owner (mode " +
         mode + "); let only the recorder's user read it (chmod 600)";
#endif
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url, std::string& error) {
  BrokerAddress address;
  std::string_view rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    rest = url.substr(8);
    address.tls = true;
    address.port = kDefaultTlsPort;
  } else {
    error = "the broker URL must start with mqtt:// or mqtts://";
    return std::nullopt;
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos) {
    error =
        "the broker URL must not hold a user or password; use the user setting and a "
        "password file or the environment";
    return std::nullopt;
  }
  // Rejects a path, query, fragment or space after the host.
  if (rest.find_first_of("/?# ") != std::string_view::npos || HasControlBytes(rest)) {
    error = "the broker URL holds more than host and port";
    return std::nullopt;
  }
  std::string_view host = rest;
  std::string_view port;
  // A bracketed host is an IPv6 address whose colons are not the port separator.
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "the broker URL has an unclosed \"[\"";
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    const std::string_view after = rest.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      error = "the broker URL has text after \"]\"";
      return std::nullopt;
    }
    if (!after.empty()) port = after.substr(1);
    // "[::1]:" and "host:" turn into "-" so that ParsePort rejects them instead of the default
    // port being used silently.
    if (after == ":") port = "-";
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty()) port = "-";
  }
  if (host.empty()) {
    error = "the broker URL names no host";
    return std::nullopt;
  }
  if (!port.empty()) {
    const std::optional<int> number = ParsePort(port);
    if (!number) {
      error = "the broker port must be a number from 1 to 65535";
      return std::nullopt;
    }
    address.port = *number;
  }
  address.host = std::string(host);
  return address;
}

// Returns an empty text when the value was taken, an error text otherwise. On error the setting
// keeps its previous value. An empty URL resets the broker to a default BrokerAddress.
std::string ApplySetting(Settings& settings, std::string_view name, std::string_view value) {
  using shell::IniNamesEqual;
  if (IniNamesEqual(name, key::kUrl)) {
    if (value.empty()) {
      settings.broker = BrokerAddress{};
      return {};
    }
    std::string error;
    const std::optional<BrokerAddress> address = ParseBrokerUrl(value, error);
    if (!address) return Quoted(key::kUrl) + ": " + error;
    settings.broker = *address;
    return {};
  }
  if (IniNamesEqual(name, key::kCaFile)) return CheckedText(settings.caFile, name, value);
  if (IniNamesEqual(name, key::kUser)) return CheckedText(settings.user, name, value);
  if (IniNamesEqual(name, key::kPasswordFile)) {
    return CheckedText(settings.passwordFile, name, value);
  }
  if (IniNamesEqual(name, key::kPasswordEnv)) {
    // An environment variable name cannot contain "=", which separates name from value in the
    // environment.
    if (value.find('=') != std::string_view::npos) {
      return Quoted(key::kPasswordEnv) + ": an environment variable name cannot hold \"=\"";
    }
    return CheckedText(settings.passwordEnv, name, value);
  }
  if (IniNamesEqual(name, key::kDeviceId)) {
    // An empty id is stored without the check.
    if (!value.empty() && !IsValidDeviceId(value)) {
      return Quoted(key::kDeviceId) +
             ": a device id is 1 to 64 characters without \"/\", \"+\", \"#\"";
    }
    settings.deviceId = std::string(value);
    return {};
  }
  if (IniNamesEqual(name, key::kTopicPrefix)) return ApplyTopicPrefix(settings, value);
  if (IniNamesEqual(name, key::kLiveInterval)) {
    // Zero is within the accepted range; negative values and values above kMaxLiveIntervalMs are
    // not.
    return ApplyInteger(key::kLiveInterval, value, 0, kMaxLiveIntervalMs,
                        [&](long long v) { settings.liveIntervalMs = static_cast<int>(v); });
  }
  if (IniNamesEqual(name, key::kQueueSize)) {
    return ApplyInteger(key::kQueueSize, value, 1, kMaxQueueSize,
                        [&](long long v) { settings.queueSize = static_cast<std::size_t>(v); });
  }
  // A "Password" key gets its own error, which points to the two places a password may come from.
  if (IniNamesEqual(name, "Password")) {
    return Quoted(name) +
           ": passwords are not read from the config file; name a password "
           "file (" +
           std::string(key::kPasswordFile) + ") or set " + std::string(kDefaultPasswordEnv);
  }
  return Quoted(name) + ": unknown setting";
}

// Applies every key of the section in turn and collects all errors instead of stopping at the
// first. A key with no value is applied as "".
IniSettings ReadIniSettings(std::string_view iniContent) {
  IniSettings result;
  for (const std::string& name : shell::IniSectionKeys(iniContent, kIniSection)) {
    const std::optional<std::string> value = shell::IniLookup(iniContent, kIniSection, name);
    std::string error = ApplySetting(result.settings, name, value.value_or(""));
    if (!error.empty()) result.errors.push_back(std::move(error));
  }
  return result;
}

bool IsValidDeviceId(std::string_view id) {
  if (id.empty() || id.size() > kMaxDeviceIdLength) return false;
  for (unsigned char c : id) {
    if (IsTopicForbidden(c)) return false;
  }
  return true;
}

// Leading forbidden bytes and spaces are dropped, later ones become "_", and the id is cut at 64
// bytes. Example: " A/B+1" gives "A_B_1". When nothing is left, the id is "kl709r".
std::string SanitizeDeviceId(std::string_view text) {
  std::string id;
  for (unsigned char c : text) {
    const bool forbidden = IsTopicForbidden(c) || c == ' ';
    if (forbidden && id.empty()) continue;
    id += forbidden ? '_' : static_cast<char>(c);
    if (id.size() == kMaxDeviceIdLength) break;
  }
  return id.empty() ? std::string("kl709r") : id;
}

// The serial number wins; without one, the text after the path's last "/" is used, for example
// "/dev/hidraw3" gives "hidraw3".
std::string DefaultDeviceId(std::string_view serialNumber, std::string_view devicePath) {
  if (!serialNumber.empty()) return SanitizeDeviceId(serialNumber);
  const std::size_t slash = devicePath.rfind('/');
  return SanitizeDeviceId(slash == std::string_view::npos ? devicePath
                                                          : devicePath.substr(slash + 1));
}

// The default is "kl709r/<id>/". A custom prefix gets a "/" appended when it lacks one:
// "plant/line1" gives "plant/line1/".
std::string ResolveTopicPrefix(const Settings& settings, std::string_view deviceId) {
  std::string prefix =
      settings.topicPrefix.empty() ? "kl709r/" + std::string(deviceId) + "/" : settings.topicPrefix;
  if (!prefix.ends_with('/')) prefix += '/';
  return prefix;
}

// A password file takes precedence over the environment variable, and only the file's first line
// counts, without its "\r". The warning is written only when a file is read. Any password without
// a user name is an error. With neither source set, the result is nullopt.
std::optional<std::string> ReadPassword(const Settings& settings, const EnvLookup& env,
                                        std::string& error, std::string* warning) {
  std::optional<std::string> password;
  if (!settings.passwordFile.empty()) {
    const shell::FileBytes file = shell::ReadWholeFile(settings.passwordFile);
    if (file.status != shell::FileBytes::Status::Read) {
      // A missing file is reported with ENOENT's text, another failure with its errno text, or
      // "not a regular file" when no code came back.
      const std::string reason = file.status == shell::FileBytes::Status::Missing
                                     ? std::strerror(ENOENT)
                                 : file.code != 0 ? std::strerror(file.code)
                                                  : "not a regular file";
      error = "cannot read the MQTT password file " + settings.passwordFile + ": " + reason;
      return std::nullopt;
    }
    if (warning) *warning = OthersMayRead(settings.passwordFile);
    std::string_view line = file.bytes;
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) {
      error = "the MQTT password file " + settings.passwordFile + " holds no password";
      return std::nullopt;
    }
    password = std::string(line);
  } else if (!settings.passwordEnv.empty()) {
    password = env(settings.passwordEnv);
  }
  if (password && settings.user.empty()) {
    error = "an MQTT password needs a user name (" + Quoted(key::kUser) + ")";
    return std::nullopt;
  }
  return password;
}

// An unset variable gives nullopt; a variable set to "" gives an empty string.
std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace kl::publish
