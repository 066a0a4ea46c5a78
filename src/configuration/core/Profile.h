// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Configuration profiles: the indicator's fifteen parameters in a file of their own, read
// back, checked against the indicator's ranges and compared with what an indicator holds.
//
// The file is INI text under the program's INI rules (UTF-8, CR LF), one section:
//   [KL709R]
//   Firmware=1.01
//   Saved=2026-03-05T09:05:07+01:00
//   Comment=Tank 2, line 3
//   P1=60
//   P2=80.5
//   P3H=0.1
//   PK_MODE=0
//   INPUT=1          0 the 0-10 V input, 1 the 0-20 mA input
//   ULO=4
//   UHI=20
//   PLO=0
//   PHI=1e-07
//   FILT=5
//   DP=2
//   BAUD=19200       the baud rate itself, one of 9600 19200 38400 57600 115200
//   ADDR=17
//   BEEP=1
//   LED=5
// Floats are written with a decimal point whatever the locale, in the shortest form that reads
// back to the same binary32 value (0.1f is "0.1", 1e-7f is "1e-07").

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/protocol/Reports.h"

namespace kl::profile {

// The parameters in the order of the settings tab.
enum class Parameter {
  P1,
  P2,
  P3H,
  PkMode,
  Input,
  ULo,
  UHi,
  PLo,
  PHi,
  Filter,
  DecimalPlaces,
  Baud,
  Address,
  Beep,
  Led,
};
inline constexpr std::size_t kParameterCount = 15;

// The four groups the indicator takes in one command each, in the order they are written.
enum class Group { Relay, Measurement, Rs485, Other };
inline constexpr std::array<Group, 4> kGroupOrder{Group::Relay, Group::Measurement, Group::Rs485,
                                                  Group::Other};

struct ParameterInfo {
  Parameter parameter;
  const char* key;  // the key in the file: the name the settings tab shows
  Group group;
  bool isFloat;
  double min, max;  // what the indicator takes, inclusive (for BAUD: the rate's list index)
};
// One row per parameter, in the order of Parameter.
extern const std::array<ParameterInfo, kParameterCount> kParameters;
const ParameterInfo& InfoOf(Parameter parameter);

// The RS485 rates by list index, as the settings tab lists them.
inline constexpr std::array<int, 5> kBaudRates{9600, 19200, 38400, 57600, 115200};

// The entries of a listed parameter's drop-down, by list index, from its row above: the rates
// for BAUD, the whole numbers min ... max otherwise (FILT 0 ... 99, ADDR 1 ... 99, ...). Empty
// for a float.
std::vector<std::string> OptionTexts(Parameter parameter);
// "9600, 19200, 38400, 57600 or 115200".
std::string BaudRateList();

// The fifteen values, indexed by Parameter. Floats are held exactly (a float converts to
// double without loss), the others as whole numbers; BAUD as the rate's list index.
using Values = std::array<double, kParameterCount>;

Values ValuesOf(const device::DeviceConfig& config);
// The configuration with the fifteen values put in (the version is kept from base). Only
// meaningful for values within their ranges.
device::DeviceConfig ConfigWith(const device::DeviceConfig& base, const Values& values);

// True when the value lies in the parameter's range (floats: finite as well).
bool InRange(Parameter parameter, double value);
// The parameters whose values differ, in the order of Parameter. Floats are compared as
// numbers (NaN differs from everything).
std::vector<Parameter> Differences(const Values& a, const Values& b);
// The groups that hold at least one of the parameters, in the order they are written.
std::vector<Group> GroupsOf(const std::vector<Parameter>& parameters);

// How a value is written in a profile, locale-independent: the shortest round-trip form for
// floats, the baud rate itself for BAUD, a whole number otherwise.
std::string ValueText(Parameter parameter, double value);

// What is wrong with a profile, with the place it was found (line 0: no line to name).
struct ProfileProblem {
  enum class Kind {
    Unreadable,   // the file cannot be read (missing, not a regular file, no permission)
    TooLarge,     // larger than any profile
    NoSection,    // no [KL709R] section
    MissingKey,   // a parameter's key is not in the section
    RepeatedKey,  // a parameter's key appears twice
    NotANumber,   // the value is not a number of the parameter's kind
    OutOfRange,   // a number the indicator does not take
  };
  Kind kind;
  std::size_t line = 0;
  std::string key;
  std::string value;
};
// An English sentence for the command line, e.g.
// "line 7, key P1: 1e9 is outside the indicator's range -99999 ... 999999".
std::string Describe(const ProfileProblem& problem);

struct Profile {
  Values values{};
  std::array<std::size_t, kParameterCount> lines{};  // where each value was read
  std::string firmware;                              // as written, may be empty
  std::string saved;
  std::string comment;
};

struct ProfileReading {
  // Empty when the profile is damaged or partial; damage then says why.
  std::optional<Profile> profile;
  std::optional<ProfileProblem> damage;
  // Values that read well but lie outside the indicator's ranges; the profile cannot be
  // written while there are any.
  std::vector<ProfileProblem> outOfRange;
  bool writable() const { return profile && outOfRange.empty(); }
};

inline constexpr const char* kProfileSection = "KL709R";
// No profile is anywhere near this; a larger file is not read.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{64} * 1024;

ProfileReading ParseProfile(std::string_view text);
ProfileReading ReadProfileFile(const std::filesystem::path& file);

// The text of a profile of the given values. firmware: e.g. "1.01"; saved: ISO 8601.
std::string ProfileText(const Values& values, std::string_view firmware, std::string_view saved,
                        std::string_view comment);
// Writes the text as the file's whole content; false (and the file as it was) on failure, and
// for a name that is there but no regular file (a folder, a device, a FIFO). A symbolic link
// is written through by the settings file's rule (shell::WriteTarget): never a link another
// user could have planted. reason, when given, receives why a write failed (the system's
// text where it gave one).
bool WriteProfileFile(const std::filesystem::path& file, std::string_view text,
                      std::string* reason = nullptr);

// "1.01" for the version byte 101, with a decimal point.
std::string FirmwareText(std::int8_t versionHundredths);
// The local time as ISO 8601 with its offset, e.g. "2026-03-05T09:05:07+01:00".
std::string NowIso8601();

}  // namespace kl::profile
