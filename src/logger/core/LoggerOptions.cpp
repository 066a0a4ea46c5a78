// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/LoggerOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "acquisition/core/RateTable.h"
#include "publish/core/PublishSettings.h"
#include "shell/core/AppInfo.h"
#include "shell/core/CommandLine.h"
#include "status/core/ListenAddress.h"

namespace kl::logger {
namespace {

using Reason = std::optional<std::string>;

// "10 / s.", "10/s", "10 / S" all name the same entry: blanks, dots and case do not count.
std::string RateKey(std::string_view text) {
  // Builds the comparison key by dropping spaces, tabs and dots and lowercasing the rest, so "10 /
  // S." becomes "10/s"; the cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::string key;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '.') continue;
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  // Accepts only a string that is entirely a base-10 integer of type T: from_chars must consume
  // every character, so "12x", " 12" and "+12" are refused, and a number outside T's range gives
  // an error code and is refused too.
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<bool> ParseSwitch(std::string_view text) {
  // An empty value counts as on, because an Optional option given without "=" reaches its parser
  // with an empty value: --din1-trigger alone means on, --din1-trigger=off means off, and any
  // other word such as "true" is refused.
  if (text.empty() || text == "on" || text == "yes" || text == "1") return true;
  if (text == "off" || text == "no" || text == "0") return false;
  return std::nullopt;
}

// An MQTT option sets one key of [MQTT]; the value is checked by the settings' own rule.
OptionInfo MqttOption(std::string_view name, std::string_view key, std::string_view valueName,
                      std::string_view help) {
  // The parser applies the value to a throwaway Settings only to run the settings' own check; the
  // accepted (key, value) pair is stored and applied again later over the settings file. The
  // trailing true marks the value secret, so a refusal never echoes it.
  return {name,
          ValueKind::Required,
          valueName,
          help,
          [key](LoggerOptions& o, std::string_view v) -> Reason {
            publish::Settings scratch;
            std::string error = publish::ApplySetting(scratch, key, v);
            if (!error.empty()) return error;
            o.mqtt.emplace_back(key, std::string(v));
            return std::nullopt;
          },
          OptionUse::Recording,
          true};
}

// Shared by every option whose value is a path or file name; "--file=" reaches it with an empty
// value and is refused here.
Reason NonEmpty(std::string_view value) {
  if (value.empty()) return "expected a path";
  return std::nullopt;
}

OptionInfo ProfileOption(std::string_view name, profile::ProfileCommand::Kind kind,
                         std::string_view help) {
  // Each profile option simply replaces o.profile, so two of them are caught afterwards by
  // Conflict, which sees every option given.
  return {name,
          ValueKind::Required,
          "FILE",
          help,
          [kind](LoggerOptions& o, std::string_view v) -> Reason {
            if (auto r = NonEmpty(v)) return r;
            o.profile = ProfileRequest{kind, std::string(v)};
            return std::nullopt;
          },
          OptionUse::Profile};
}

// The table of the options, one entry each with its parser: one table is easier to keep in
// step with --help than one scattered over functions.
// NOLINTNEXTLINE(readability-function-size)
std::vector<OptionInfo> MakeTable() {
  // Entries that name no use get OptionUse::Recording and a non-secret value from the OptionInfo
  // defaults, so --quiet, --config, --http and the like count as recording options and are refused
  // together with a profile option.
  return {
      {"--config", ValueKind::Required, "FILE",
       "settings file to read (default: the window's config.ini; never written)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         if (auto r = NonEmpty(v)) return r;
         o.configFile = std::string(v);
         return std::nullopt;
       }},
      {"--file", ValueKind::Required, "FILE", "log file to append to (FileName)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         if (auto r = NonEmpty(v)) return r;
         o.overrides.fileName = std::string(v);
         return std::nullopt;
       }},
      {"--rate", ValueKind::Required, "RATE",
       "recording rate: a list entry (\"100 / s.\" ... \"1 / h.\") or its index 0-8",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         // Each parser stores its result first and then tests it; on failure the whole parse
         // returns a fresh Failure object, so a half-filled options object never reaches the
         // caller.
         o.overrides.rateIndex = ParseRate(v);
         if (!o.overrides.rateIndex) {
           return "expected an index 0-8 or an entry of the rate list such as \"10 / s.\"";
         }
         return std::nullopt;
       }},
      {"--din1-trigger", ValueKind::Optional, "on|off",
       "record at each rising edge of DIN1 instead of at the rate (=off: at the rate)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         o.overrides.din1Trigger = ParseSwitch(v);
         if (!o.overrides.din1Trigger) return "expected on or off";
         return std::nullopt;
       }},
      {"--columns", ValueKind::Required, "LIST",
       "columns besides the value: any of date,time,count,outputs, or none",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         o.overrides.columns = ParseColumns(v);
         if (!o.overrides.columns) {
           return "expected a comma-separated list of date, time, count, outputs, or none";
         }
         return std::nullopt;
       }},
      {"--decimal-separator", ValueKind::Required, "SEP",
       "decimal separator of the value: . or , (default: the locale's)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         o.overrides.decimalSeparator = ParseDecimalSeparator(v);
         if (!o.overrides.decimalSeparator) return "expected . or ,";
         return std::nullopt;
       }},
      {"--duration", ValueKind::Required, "TIME",
       "stop after this time: a whole number with s, m, h or d (seconds without a unit)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         // "90m" becomes 5,400,000 ms; "0", "-5s" and "5ms" are all refused by ParseDuration.
         o.duration = ParseDuration(v);
         if (!o.duration) return "expected a positive whole number with s, m, h or d";
         return std::nullopt;
       }},
      {"--records", ValueKind::Required, "N", "stop once N records have been written",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         // Parsed as 32-bit, so a number beyond 2147483647 fails in from_chars instead of
         // wrapping; zero and negatives are refused by the range test.
         const auto n = ParseWhole<std::int32_t>(v);
         if (!n || *n < 1) return "expected a whole number from 1 to 2147483647";
         o.records = *n;
         return std::nullopt;
       }},
      {"--demo", ValueKind::None, "", "add a virtual indicator (no hardware needed)",
       [](LoggerOptions& o, std::string_view) -> Reason {
         o.demo = true;
         return std::nullopt;
       },
       OptionUse::Any},
      {"--device", ValueKind::Required, "PATH",
       "take only this hidraw node as the indicator (e.g. /dev/hidraw3)",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         if (auto r = NonEmpty(v)) return r;
         o.devicePath = std::string(v);
         return std::nullopt;
       },
       OptionUse::Any},
      MqttOption("--mqtt", publish::key::kUrl, "URL",
                 "publish to an MQTT broker: mqtt://host[:port] or mqtts://host[:port]"),
      MqttOption("--mqtt-cafile", publish::key::kCaFile, "FILE",
                 "CA certificate that signed the broker's (mqtts)"),
      MqttOption("--mqtt-user", publish::key::kUser, "NAME",
                 "MQTT user; the password comes from --mqtt-password-file or "
                 "KL709R_MQTT_PASSWORD"),
      MqttOption("--mqtt-password-file", publish::key::kPasswordFile, "FILE",
                 "file whose first line is the MQTT password"),
      MqttOption("--mqtt-device-id", publish::key::kDeviceId, "ID",
                 "topic level naming the indicator (default: its serial number)"),
      {"--http", ValueKind::Required, "ADDRESS:PORT",
       "serve the status page and metrics here; a port alone listens on 127.0.0.1",
       [](LoggerOptions& o, std::string_view v) -> Reason {
         // The address is only checked here and the text given is kept as it is; the refusal
         // reason is the rule text itself.
         if (!status::ParseListenAddress(v)) return std::string(status::kListenAddressRule);
         o.http = std::string(v);
         return std::nullopt;
       }},
      ProfileOption("--save-profile", profile::ProfileCommand::Kind::Save,
                    "write the indicator's configuration to FILE (a profile), then exit"),
      ProfileOption("--compare-profile", profile::ProfileCommand::Kind::Compare,
                    "list where the indicator differs from the profile FILE (exit 3), then exit"),
      ProfileOption("--load-profile", profile::ProfileCommand::Kind::Load,
                    "write the groups that differ from the profile FILE, verify, then exit"),
      {"--quiet", ValueKind::None, "", "no status line and no event lines, only warnings",
       [](LoggerOptions& o, std::string_view) -> Reason {
         o.quiet = true;
         return std::nullopt;
       }},
      {"--help", ValueKind::None, "", "show this help and exit",
       [](LoggerOptions& o, std::string_view) -> Reason {
         // Help wins over Version whatever their order: --version only replaces Run, while --help
         // replaces Run or Version.
         if (o.action != LoggerOptions::Action::Error) o.action = LoggerOptions::Action::Help;
         return std::nullopt;
       },
       OptionUse::Any},
      {"--version", ValueKind::None, "", "show the program version and exit",
       [](LoggerOptions& o, std::string_view) -> Reason {
         if (o.action == LoggerOptions::Action::Run) o.action = LoggerOptions::Action::Version;
         return std::nullopt;
       },
       OptionUse::Any},
  };
}

// The message always has the form "kl709r-log: <text> (see kl709r-log --help)"; every other field
// of the returned options stays at its default.
LoggerOptions Failure(std::string_view text) {
  LoggerOptions result;
  result.action = LoggerOptions::Action::Error;
  result.error = std::string(kLoggerName) + ": " + std::string(text) + " (see " +
                 std::string(kLoggerName) + " --help)";
  return result;
}

// Linear search by exact name; the pointer returned points into the static table, so it stays
// valid for the whole program and can be kept in the list of given options.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& info : OptionTable()) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// Options that cannot go together: two profile options, or a profile option and a recording
// one (a profile operation records nothing, so the recording option would do nothing).
Reason Conflict(const std::vector<const OptionInfo*>& given) {
  // Remembers the first profile option and the first recording option seen; a second profile
  // option ends the check at once.
  const OptionInfo* profileOption = nullptr;
  const OptionInfo* recordingOption = nullptr;
  for (const OptionInfo* info : given) {
    if (info->use == OptionUse::Profile) {
      // Two different profile options, e.g. --save-profile then --load-profile, give
      // "--save-profile and --load-profile cannot be given together"; the same one twice falls
      // through to the next line.
      if (profileOption && profileOption->name != info->name) {
        return std::string(profileOption->name) + " and " + std::string(info->name) +
               " cannot be given together";
      }
      if (profileOption) return std::string(info->name) + " is given twice";
      profileOption = info;
    }
    if (info->use == OptionUse::Recording && !recordingOption) recordingOption = info;
  }
  // Checked only after the whole list, so "--rate 5 --save-profile f" is refused just as
  // "--save-profile f --rate 5" is, both naming --rate.
  if (profileOption && recordingOption) {
    return std::string(recordingOption->name) + " cannot be used with " +
           std::string(profileOption->name) + ": a profile operation records nothing";
  }
  return std::nullopt;
}

}  // namespace

const std::vector<OptionInfo>& OptionTable() {
  // Built once on first use by a function-local static, whose initialisation the language runs
  // exactly once even across threads; the parser and the help text both read this same table.
  static const std::vector<OptionInfo> table = MakeTable();
  return table;
}

std::optional<int> ParseRate(std::string_view text) {
  // Text that parses as a whole number is always taken as an index and never falls back to the
  // label search; an index past the end of acquisition::kRates, or a negative one, is refused.
  if (const auto index = ParseWhole<int>(text)) {
    if (*index >= 0 && static_cast<std::size_t>(*index) < acquisition::kRates.size()) return index;
    return std::nullopt;
  }
  // Otherwise the normalised keys are compared: "10/S" and "10 / s." both give "10/s" and match
  // the entry whose label normalises the same way. The empty-key test keeps text made only of
  // blanks and dots from matching anything.
  const std::string key = RateKey(text);
  for (std::size_t i = 0; i < acquisition::kRates.size(); ++i) {
    if (!key.empty() && RateKey(acquisition::kRates[i].label) == key) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<acquisition::RecordColumns> ParseColumns(std::string_view text) {
  // "none" is accepted only on its own; an empty string is refused by the loop below, because its
  // first name is empty.
  if (text == "none") return acquisition::RecordColumns{false, false, false, false};
  acquisition::RecordColumns columns{false, false, false, false};
  while (true) {
    // Each pass takes the name before the next comma, or the whole rest when none is left, then
    // drops it with its comma: "time,count" sets time, leaves "count", sets recordNumber and
    // returns. A trailing comma leaves an empty name and is refused.
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    if (name == "date") {
      columns.date = true;
    } else if (name == "time") {
      columns.time = true;
    } else if (name == "count") {
      columns.recordNumber = true;
    } else if (name == "outputs") {
      columns.outputs = true;
    } else {
      return std::nullopt;  // unknown, empty, or "none" among others
    }
    if (comma == std::string_view::npos) return columns;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::string> ParseDecimalSeparator(std::string_view text) {
  if (text == "." || text == ",") return std::string(text);
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
  using namespace std::chrono;
  // Without a unit letter the number is seconds, so "30" and "30s" both give 30,000 ms.
  std::int64_t unit = 1000;
  if (!text.empty()) {
    switch (text.back()) {
      case 's':
        unit = 1000;
        text.remove_suffix(1);
        break;
      case 'm':
        unit = 60'000;
        text.remove_suffix(1);
        break;
      case 'h':
        unit = 3'600'000;
        text.remove_suffix(1);
        break;
      case 'd':
        unit = 86'400'000;
        text.remove_suffix(1);
        break;
      default:
        break;
    }
  }
  // A lone unit such as "h" leaves empty text and is refused by ParseWhole; a second letter, as in
  // "5ms", stays in the text and is refused there too.
  const auto count = ParseWhole<std::int64_t>(text);
  // Up to ten years; beyond that the timer could not hold it.
  constexpr std::int64_t kLongest = 3650LL * 86'400'000;
  // kLongest is 315,360,000,000 ms. Comparing with kLongest / unit keeps the multiplication below
  // from overflowing: with days the largest count is 3650, with seconds 315,360,000.
  if (!count || *count < 1 || *count > kLongest / unit) return std::nullopt;
  return milliseconds(*count * unit);
}

LoggerOptions ParseLoggerOptions(std::span<const std::string_view> args) {
  LoggerOptions options;
  std::vector<const OptionInfo*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The name is the text before the first "="; without one, name is the whole argument and
    // equals is npos.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    // Only arguments starting with "--" are looked up, so a single-dash form such as "-h" and any
    // bare word are refused.
    const OptionInfo* info = arg.starts_with("--") ? FindOption(name) : nullptr;
    if (!info) {
      // "--mqtt-password=..." is no option, but its value is still a secret: only the name.
      const std::string_view shown = arg.starts_with('-') ? name : arg;
      return Failure((arg.starts_with('-') ? "unknown option '" : "unexpected argument '") +
                     shell::PrintableArgument(shown) + "'");
    }
    std::string_view value;
    const bool inlineValue = equals != std::string_view::npos;
    if (inlineValue) {
      // A flag given with "=", even "--quiet=", is refused; an Optional option without "=" gets an
      // empty value, which its parser reads as the default.
      if (info->kind == ValueKind::None) {
        return Failure("option " + std::string(name) + " takes no value");
      }
      value = arg.substr(equals + 1);
    } else if (info->kind == ValueKind::Required) {
      if (i + 1 >= args.size()) {
        return Failure("option " + std::string(name) + " needs a value (" +
                       std::string(info->valueName) + ")");
      }
      value = args[++i];
    }
    // A refused secret value is named only by its option; other values are quoted through
    // PrintableArgument, e.g. "invalid value 'x' for --rate: expected an index ...".
    if (const Reason reason = info->apply(options, value)) {
      if (info->secretValue)
        return Failure("invalid value for " + std::string(name) + ": " + *reason);
      return Failure("invalid value '" + shell::PrintableArgument(value) + "' for " +
                     std::string(name) + ": " + *reason);
    }
    // Every accepted option is kept, repeats included, so Conflict can see a profile option given
    // twice.
    given.push_back(info);
  }
  // Conflicts are checked only when recording is to run, so --help or --version given with
  // otherwise conflicting options still shows the help or the version.
  if (options.action == LoggerOptions::Action::Run) {
    if (const Reason conflict = Conflict(given)) return Failure(*conflict);
  }
  return options;
}

std::string LoggerUsage() {
  const std::string name(kLoggerName);
  std::string text = "Usage: " + name + " [options]\n" +  //
                     "       " + name +
                     " --save-profile|--compare-profile|--load-profile FILE [--demo] "
                     "[--device PATH]\n"
                     "\n"
                     "Records the measurements of a KL709R indicator (USB) to a CSV file, without "
                     "a window.\n"
                     "Settings come from the settings file, and each option overrides one.\n"
                     "A profile option instead saves, compares or loads the indicator's "
                     "configuration and exits;\n"
                     "it takes no recording option.\n"
                     "\n"
                     "Options:\n";
  // width is the length of the longest label, e.g. "--din1-trigger[=on|off]"; each label is padded
  // to width plus two spaces so that every help text starts in the same column.
  std::size_t width = 0;
  auto label = [](const OptionInfo& info) {
    std::string l(info.name);
    if (info.kind == ValueKind::Required) l += " " + std::string(info.valueName);
    if (info.kind == ValueKind::Optional) l += "[=" + std::string(info.valueName) + "]";
    return l;
  };
  for (const OptionInfo& info : OptionTable()) width = std::max(width, label(info).size());
  for (const OptionInfo& info : OptionTable()) {
    std::string l = label(info);
    l.resize(width + 2, ' ');
    text += "  " + l + std::string(info.help) + "\n";
  }
  text +=
      "\n"
      "Ends cleanly on SIGTERM, SIGINT and SIGHUP (the current record is finished, the file "
      "closed).\n"
      "Exit codes: 0 normal end (a profile saved, equal or loaded and verified), 1 runtime "
      "failure,\n"
      "2 usage error, 3 the indicator's configuration differs from the profile.\n";
  return text;
}

std::string LoggerVersion() {
  return std::string(kLoggerName) + " " + kProgramVersion + "\n";
}

}  // namespace kl::logger
