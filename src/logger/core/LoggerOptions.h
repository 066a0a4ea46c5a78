// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's command line. Every option is one entry of OptionTable(): its name, the name
// of its value, its help line and what it does with the value. A new option is a new entry
// (and a field in LoggerOptions); the parser and the help text follow from the table.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/core/LogRecord.h"
#include "configuration/core/ProfileCommand.h"

namespace kl::logger {

// Settings the command line sets over the settings file's.
struct SettingOverrides {
  std::optional<std::string> fileName;
  std::optional<int> rateIndex;
  std::optional<bool> din1Trigger;
  std::optional<acquisition::RecordColumns> columns;
  std::optional<std::string> decimalSeparator;
};

// A profile operation instead of recording: --save-profile, --compare-profile, --load-profile.
struct ProfileRequest {
  profile::ProfileCommand::Kind kind;
  std::string file;
};

// --provision PROFILE --audit FILE [--again]: every indicator plugged in gets the profile.
struct ProvisionRequest {
  std::string profile;
  std::string audit;
  bool again = false;  // also indicators the audit file lists as verified, when present at start
};

struct LoggerOptions {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string error;  // one line, for Action::Error

  std::optional<std::string> configFile;
  SettingOverrides overrides;
  std::optional<std::chrono::milliseconds> duration;
  std::optional<std::int32_t> records;
  int demo = 0;  // virtual indicators: 1 for --demo, N for --demo=N
  std::optional<std::string> devicePath;
  std::optional<std::string> serial;  // --serial: only the indicator with this serial number
  bool list = false;                  // --list: the indicators connected, then exit
  bool all = false;                   // --all: the profile operation on every indicator
  bool quiet = false;
  // [MQTT] settings given as options, as (key, value) in the order given; each is checked
  // when parsed.
  std::vector<std::pair<std::string_view, std::string>> mqtt;
  // --http: where the status page and metrics listen (checked when parsed).
  std::optional<std::string> http;
  // Set: the program runs this profile operation and records nothing.
  std::optional<ProfileRequest> profile;
  // Set: the program provisions indicators and records nothing (--audit, --again complete it).
  std::optional<ProvisionRequest> provision;
};

enum class ValueKind {
  None,      // a flag: --demo
  Required,  // --rate "10 / s." or --rate="10 / s."
  Optional,  // --din1-trigger or --din1-trigger=off
};

// What an option belongs to. A profile operation takes no recording option, and only one
// profile option is given at a time.
enum class OptionUse {
  Recording,  // --rate, --file, --mqtt ...
  Profile,    // --save-profile ..., --provision
  Provision,  // --audit, --again: only with --provision
  Any,        // --demo, --device, --serial, --list, --all, --help, --version
};

struct OptionInfo {
  std::string_view name;  // "--rate"
  ValueKind kind = ValueKind::None;
  std::string_view valueName;  // "RATE", shown in the help
  std::string_view help;       // one line
  // Takes the value (empty for a flag or an optional value left out). Returns the reason a
  // value is refused, e.g. "expected an index 0-8 or a list entry such as \"10 / s.\"".
  std::function<std::optional<std::string>(LoggerOptions&, std::string_view value)> apply;
  OptionUse use = OptionUse::Recording;
  // The value may hold a secret (a broker URL with a password in it, a user name typed with
  // its password): a refusal names the option and the reason, never the value.
  bool secretValue = false;
};

const std::vector<OptionInfo>& OptionTable();

// args without the program name. Every argument is checked before anything else happens; the
// first bad one gives Action::Error with one line naming it, as do two profile options, a
// profile option with a recording option, and the other combinations that mean nothing
// (--serial with --device, --all without --compare-profile or --load-profile, --list with an
// operation, --provision without --audit ...).
LoggerOptions ParseLoggerOptions(std::span<const std::string_view> args);

// Value readers, shared with the settings file where it holds the same setting.
std::optional<int> ParseRate(std::string_view text);
std::optional<acquisition::RecordColumns> ParseColumns(std::string_view text);
std::optional<std::string> ParseDecimalSeparator(std::string_view text);
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text);

std::string LoggerUsage();    // several lines, ends in a newline
std::string LoggerVersion();  // "kl709r-log <version>\n"

inline constexpr std::string_view kLoggerName = "kl709r-log";

}  // namespace kl::logger
