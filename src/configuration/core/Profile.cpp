// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles: the parameter table, conversions to and from the configuration, the file's text
// (layout and an example in Profile.h), and the checks a profile passes before it is written.

#include "configuration/core/Profile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>

#include "configuration/core/DecimalPlaces.h"
#include "configuration/core/ParameterParse.h"
#include "configuration/core/ValueFormat.h"
#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"
#include "shell/core/LocalTime.h"

namespace kl::profile {

namespace {

// The float parameters in kParameters take their limits from here, so a profile accepts the same
// range as ClampParameter: -99999 ... 999999.
constexpr double kFloatMin = configuration::kParameterMin;
constexpr double kFloatMax = configuration::kParameterMax;

// Top lines of a written profile: what the less obvious values mean.
std::string Header() {
  // ProfileText starts from this text and adds the section and its keys after it; the BAUD part
  // comes from BaudRateList, so it follows kBaudRates.
  return "; KL709R configuration profile (KL709R-PC). Numbers use a decimal point.\r\n"
         "; INPUT: 0 = 0-10 V, 1 = 0-20 mA. BAUD: " +
         BaudRateList() + ". BEEP: 0 off, 1 on.\r\n";
}

// from_chars takes no leading "+", so one is dropped here. The whole text must be used: "", "12 ",
// "1.5" and numbers beyond long long give nullopt, while "+9600" gives 9600.0.
std::optional<double> ParseWhole(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return static_cast<double>(value);
}

// A number too large for float is kept apart from text that is no number, so that ReadValue can
// report it as out of range rather than as not a number.
enum class FloatRead { Ok, NotANumber, TooLarge };
FloatRead ParseFloat(std::string_view text, float& value) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return FloatRead::NotANumber;
  // The general format reads fixed and scientific text ("1.5", "1e3") with "." as the decimal
  // point whatever the locale, as the header tells the reader.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The end is checked first, so trailing characters make the text NotANumber even when the part
  // before them was out of range.
  if (end != text.data() + text.size()) return FloatRead::NotANumber;
  if (error == std::errc::result_out_of_range) return FloatRead::TooLarge;
  if (error != std::errc()) return FloatRead::NotANumber;
  return FloatRead::Ok;
}

// "is outside the indicator's range 0 ... 9"; for the baud rate, a list of its values:
// "is not a rate the indicator takes (9600, 19200, 38400, 57600 or 115200)".
std::string OutOfRangeText(const ParameterInfo& info) {
  if (info.parameter == Parameter::Baud) {
    return "is not a rate the indicator takes (" + BaudRateList() + ")";
  }
  return "is outside the indicator's range " + ValueText(info.parameter, info.min) + " ... " +
         ValueText(info.parameter, info.max);
}

// One value of the file into `value`; a problem when it is not a number of the right kind or
// lies outside the indicator's range (value is still set in that case when it is a number).
std::optional<ProfileProblem::Kind> ReadValue(const ParameterInfo& info, std::string_view text,
                                              double& value) {
  // Floats are read at single precision, so the stored value is exactly the float that ConfigWith
  // would later send.
  if (info.isFloat) {
    float f = 0;
    switch (ParseFloat(text, f)) {
      case FloatRead::NotANumber:
        return ProfileProblem::Kind::NotANumber;
      case FloatRead::TooLarge:
        // HUGE_VAL marks a magnitude too large for float, whatever its sign, and returns before
        // InRange is reached.
        value = HUGE_VAL;
        return ProfileProblem::Kind::OutOfRange;
      case FloatRead::Ok:
        value = f;
        break;
    }
  } else {
    const std::optional<double> whole = ParseWhole(text);
    if (!whole) return ProfileProblem::Kind::NotANumber;
    value = *whole;
    // The file holds the rate, but Values hold its index in kBaudRates; ConfigWith writes that
    // index to BaudRateIndex. A rate missing from the list is OutOfRange, and value keeps the rate
    // itself.
    if (info.parameter == Parameter::Baud) {
      const auto rate = std::find(kBaudRates.begin(), kBaudRates.end(), *whole);
      if (rate == kBaudRates.end()) return ProfileProblem::Kind::OutOfRange;
      value = static_cast<double>(rate - kBaudRates.begin());
    }
  }
  // Beyond min and max, InRange also refuses non-finite values and fractions of whole parameters;
  // a baud index always passes.
  if (!InRange(info.parameter, value)) return ProfileProblem::Kind::OutOfRange;
  return std::nullopt;
}

// Metadata and comments are single-line values of limited length.
std::string Storable(std::string_view text) {
  // The text is cut to kIniMaxValueLength bytes, and CR, LF and NUL become spaces, so that the
  // value stays on a single line.
  std::string value(text.substr(0, shell::kIniMaxValueLength));
  for (char& c : value) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

}  // namespace

// Entries follow the Parameter enum, because InfoOf indexes by the enum value. This order is also
// the order in which keys are checked and written. Baud's range is its index range, 0 to the
// number of rates minus one.
const std::array<ParameterInfo, kParameterCount> kParameters{{
    {Parameter::P1, "P1", Group::Relay, true, kFloatMin, kFloatMax},
    {Parameter::P2, "P2", Group::Relay, true, kFloatMin, kFloatMax},
    {Parameter::P3H, "P3H", Group::Relay, true, kFloatMin, kFloatMax},
    {Parameter::PkMode, "PK_MODE", Group::Relay, false, 0, 1},
    {Parameter::Input, "INPUT", Group::Measurement, false, 0, 1},
    {Parameter::ULo, "ULO", Group::Measurement, true, kFloatMin, kFloatMax},
    {Parameter::UHi, "UHI", Group::Measurement, true, kFloatMin, kFloatMax},
    {Parameter::PLo, "PLO", Group::Measurement, true, kFloatMin, kFloatMax},
    {Parameter::PHi, "PHI", Group::Measurement, true, kFloatMin, kFloatMax},
    {Parameter::Filter, "FILT", Group::Measurement, false, 0, 99},
    {Parameter::DecimalPlaces, "DP", Group::Measurement, false, 0,
     configuration::DecimalPlaces::kLargestEntry},
    {Parameter::Baud, "BAUD", Group::Rs485, false, 0, kBaudRates.size() - 1},
    {Parameter::Address, "ADDR", Group::Rs485, false, 1, 99},
    {Parameter::Beep, "BEEP", Group::Other, false, 0, 1},
    {Parameter::Led, "LED", Group::Other, false, 0, 9},
}};

// No bounds check: parameter must be one of the kParameterCount values.
const ParameterInfo& InfoOf(Parameter parameter) {
  return kParameters[static_cast<std::size_t>(parameter)];
}

// Baud offers its rates, not its indices; float parameters get an empty list. Other whole
// parameters list every value from min to max, e.g. Filter gives "0" to "99", 100 entries.
std::vector<std::string> OptionTexts(Parameter parameter) {
  std::vector<std::string> texts;
  if (parameter == Parameter::Baud) {
    for (int rate : kBaudRates) texts.push_back(std::to_string(rate));
    return texts;
  }
  const ParameterInfo& info = InfoOf(parameter);
  if (info.isFloat) return texts;
  for (auto n = static_cast<long long>(info.min); n <= static_cast<long long>(info.max); ++n) {
    texts.push_back(std::to_string(n));
  }
  return texts;
}

// Rates are joined with ", " and " or " before the last one: rates 1, 2, 3 would give "1, 2 or 3",
// a single rate gives just that rate, and no rates give "".
std::string BaudRateList() {
  std::string list;
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    if (i > 0) list += i + 1 == kBaudRates.size() ? " or " : ", ";
    list += std::to_string(kBaudRates[i]);
  }
  return list;
}

// Each field is widened to double in its enum slot. Booleans become 0 or 1, and the baud rate
// stays an index, so ConfigWith can turn the values back.
Values ValuesOf(const device::DeviceConfig& c) {
  Values v{};
  auto set = [&v](Parameter p, double value) { v[static_cast<std::size_t>(p)] = value; };
  set(Parameter::P1, c.P1);
  set(Parameter::P2, c.P2);
  set(Parameter::P3H, c.P3H);
  set(Parameter::PkMode, c.PkMode);
  set(Parameter::Input, c.InputMode ? 1 : 0);
  set(Parameter::ULo, c.ULo);
  set(Parameter::UHi, c.UHi);
  set(Parameter::PLo, c.PLo);
  set(Parameter::PHi, c.PHi);
  set(Parameter::Filter, c.Filter);
  set(Parameter::DecimalPlaces, c.DecimalPlaces);
  set(Parameter::Baud, c.BaudRateIndex);
  set(Parameter::Address, c.ModbusAddress);
  set(Parameter::Beep, c.Beep ? 1 : 0);
  set(Parameter::Led, c.LedBrightness);
  return v;
}

// Starts from base, so fields that are not in the table keep base's values. The casts assume each
// value lies in its range, as InRange checks; a double outside int8's range has no defined
// conversion.
device::DeviceConfig ConfigWith(const device::DeviceConfig& base, const Values& v) {
  auto at = [&v](Parameter p) { return v[static_cast<std::size_t>(p)]; };
  auto byte = [&at](Parameter p) { return static_cast<std::int8_t>(at(p)); };
  auto single = [&at](Parameter p) { return static_cast<float>(at(p)); };
  device::DeviceConfig c = base;
  c.P1 = single(Parameter::P1);
  c.P2 = single(Parameter::P2);
  c.P3H = single(Parameter::P3H);
  c.PkMode = byte(Parameter::PkMode);
  // Any nonzero value switches the input mode and the beeper on.
  c.InputMode = at(Parameter::Input) != 0;
  c.ULo = single(Parameter::ULo);
  c.UHi = single(Parameter::UHi);
  c.PLo = single(Parameter::PLo);
  c.PHi = single(Parameter::PHi);
  c.Filter = byte(Parameter::Filter);
  c.DecimalPlaces = byte(Parameter::DecimalPlaces);
  c.BaudRateIndex = byte(Parameter::Baud);
  c.ModbusAddress = byte(Parameter::Address);
  c.Beep = at(Parameter::Beep) != 0;
  c.LedBrightness = byte(Parameter::Led);
  return c;
}

// Examples for Filter (0 ... 99, whole): 99 passes, while 100, 2.5, NaN and infinity fail.
bool InRange(Parameter parameter, double value) {
  const ParameterInfo& info = InfoOf(parameter);
  if (!std::isfinite(value) || value < info.min || value > info.max) return false;
  return info.isFloat || value == std::floor(value);
}

// Values are compared with ==, so a NaN slot always counts as differing, even from NaN. The result
// follows table order.
std::vector<Parameter> Differences(const Values& a, const Values& b) {
  std::vector<Parameter> differing;
  for (const ParameterInfo& info : kParameters) {
    const auto i = static_cast<std::size_t>(info.parameter);
    if (!(a[i] == b[i])) differing.push_back(info.parameter);
  }
  return differing;
}

// Groups come in kGroupOrder order and each appears once, however often or in whatever order its
// parameters are listed.
std::vector<Group> GroupsOf(const std::vector<Parameter>& parameters) {
  std::vector<Group> groups;
  for (const Group group : kGroupOrder) {
    if (std::any_of(parameters.begin(), parameters.end(),
                    [group](Parameter p) { return InfoOf(p).group == group; })) {
      groups.push_back(group);
    }
  }
  return groups;
}

// Floats are printed after rounding to float, as the indicator holds them, so 0.1 gives "0.1"
// rather than the double's digits.
std::string ValueText(Parameter parameter, double value) {
  const ParameterInfo& info = InfoOf(parameter);
  if (info.isFloat) {
    if (std::isnan(value)) return "nan";
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back to the same float.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
  }
  // Only a baud index in range becomes its rate. Any other baud value, such as a rate that
  // ReadValue left unlisted, is printed as the number itself.
  if (parameter == Parameter::Baud && InRange(parameter, value)) {
    return std::to_string(kBaudRates[static_cast<std::size_t>(value)]);
  }
  if (!std::isfinite(value)) return value > 0 ? "inf" : "-inf";
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string Describe(const ProfileProblem& problem) {
  std::string place;
  if (problem.line > 0) place = "line " + std::to_string(problem.line) + ", ";
  if (!problem.key.empty()) place += "key " + problem.key + ": ";
  using Kind = ProfileProblem::Kind;
  switch (problem.kind) {
    case Kind::Unreadable:
      return "the file cannot be read";
    case Kind::TooLarge:
      return "the file is larger than any profile";
    case Kind::NoSection:
      return std::string("there is no [") + kProfileSection + "] section";
    case Kind::MissingKey:
      return "key " + problem.key + " is missing";
    case Kind::RepeatedKey:
      return place + "the key appears a second time";
    case Kind::NotANumber:
      return place + "\"" + problem.value + "\" is not a number of this kind";
    case Kind::OutOfRange:
      // ParseProfile sets problem.key from info.key, so the exact comparison finds the entry;
      // other keys fall back to the general sentence.
      for (const ParameterInfo& info : kParameters) {
        if (problem.key == info.key) {
          return place + problem.value + " " + OutOfRangeText(info);
        }
      }
      return place + problem.value + " is outside the indicator's range";
  }
  return place;
}

// Each table key must appear exactly once. A missing section, a missing or repeated key, or a
// value that is no number stops reading as damage, with no profile. Out-of-range values are
// collected, and the profile is still returned with them in it.
ProfileReading ParseProfile(std::string_view text) {
  ProfileReading reading;
  using Kind = ProfileProblem::Kind;
  const auto entries = shell::IniSectionEntries(text, kProfileSection);
  if (!entries) {
    reading.damage = ProfileProblem{Kind::NoSection, 0, {}, {}};
    return reading;
  }
  Profile profile;
  for (const ParameterInfo& info : kParameters) {
    const shell::IniEntry* found = nullptr;
    for (const shell::IniEntry& entry : *entries) {
      if (!shell::IniNamesEqual(entry.name, info.key)) continue;
      if (found) {
        reading.damage = ProfileProblem{Kind::RepeatedKey, entry.line, info.key, entry.value};
        return reading;
      }
      found = &entry;
    }
    if (!found) {
      reading.damage = ProfileProblem{Kind::MissingKey, 0, info.key, {}};
      return reading;
    }
    const auto i = static_cast<std::size_t>(info.parameter);
    // The entry's line is kept so that later messages about this parameter can point to it.
    profile.lines[i] = found->line;
    const auto problem = ReadValue(info, found->value, profile.values[i]);
    if (problem == Kind::NotANumber) {
      reading.damage = ProfileProblem{Kind::NotANumber, found->line, info.key, found->value};
      return reading;
    }
    // Only OutOfRange remains at this point; it is listed and reading goes on.
    if (problem) reading.outOfRange.push_back({*problem, found->line, info.key, found->value});
  }
  // The metadata keys are optional; when one is repeated, its last entry wins.
  for (const shell::IniEntry& entry : *entries) {
    if (shell::IniNamesEqual(entry.name, "Firmware")) profile.firmware = entry.value;
    if (shell::IniNamesEqual(entry.name, "Saved")) profile.saved = entry.value;
    if (shell::IniNamesEqual(entry.name, "Comment")) profile.comment = entry.value;
  }
  reading.profile = std::move(profile);
  return reading;
}

ProfileReading ReadProfileFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  // An oversized file is refused before it is read. When the size cannot be found, reading goes on
  // and a failure shows as Unreadable.
  if (!error && size > kMaxProfileBytes) {
    ProfileReading reading;
    reading.damage = ProfileProblem{ProfileProblem::Kind::TooLarge, 0, {}, {}};
    return reading;
  }
  const shell::FileBytes bytes = shell::ReadWholeFile(file);
  if (bytes.status != shell::FileBytes::Status::Read) {
    ProfileReading reading;
    reading.damage = ProfileProblem{ProfileProblem::Kind::Unreadable, 0, {}, {}};
    return reading;
  }
  return ParseProfile(bytes.bytes);
}

std::string ProfileText(const Values& values, std::string_view firmware, std::string_view saved,
                        std::string_view comment) {
  // Each IniWithKey call returns the whole text with one more key: first the metadata, then the
  // parameters in table order.
  std::string text = Header();
  text = shell::IniWithKey(text, kProfileSection, "Firmware", Storable(firmware));
  text = shell::IniWithKey(text, kProfileSection, "Saved", Storable(saved));
  text = shell::IniWithKey(text, kProfileSection, "Comment", Storable(comment));
  for (const ParameterInfo& info : kParameters) {
    text = shell::IniWithKey(
        text, kProfileSection, info.key,
        ValueText(info.parameter, values[static_cast<std::size_t>(info.parameter)]));
  }
  return text;
}

bool WriteProfileFile(const std::filesystem::path& file, std::string_view text,
                      std::string* reason) {
  // reason may be null; the lambda makes every failing path return false and, when it can, say
  // why.
  const auto fail = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  const std::optional<std::filesystem::path> target = shell::WriteTarget(file);
  if (!target) {
    return fail("a symbolic link that another user owns or could have planted is not followed");
  }
  // Only a regular file (or a new one) is written: a device or a FIFO would be replaced by a
  // file (/dev/null, for one, when run as root).
  std::error_code ec;
  // With an error code, status reports not_found for a missing file and none for other failures,
  // so a path whose status cannot be read is refused as not a regular file.
  const std::filesystem::file_type type = std::filesystem::status(*target, ec).type();
  if (type != std::filesystem::file_type::not_found &&
      type != std::filesystem::file_type::regular) {
    return fail("not a regular file");
  }
  const shell::FileBytes old = shell::ReadWholeFile(*target);
  // errno is cleared so that a value found afterwards comes from this write; zero gives the fixed
  // fallback text.
  errno = 0;
  if (shell::ReplaceFileContent(*target, text, old.bytes) != shell::ReplaceOutcome::Failed) {
    return true;
  }
  return fail(errno != 0 ? std::strerror(errno) : "the system gave no reason");
}

// Always formatted with ".", matching the decimal point that the profile uses for its numbers.
std::string FirmwareText(std::int8_t versionHundredths) {
  return configuration::FormatVersion(versionHundredths, ".");
}

// Gives an empty string when the local time cannot be found; otherwise an ISO 8601 time in whole
// seconds.
std::string NowIso8601() {
  const std::optional<shell::LocalTime> now =
      shell::LocalTime::At(std::chrono::system_clock::from_time_t(std::time(nullptr)));
  return now ? shell::FormatIso8601(*now, shell::IsoPrecision::Seconds) : std::string();
}

}  // namespace kl::profile
