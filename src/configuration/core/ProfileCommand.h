// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The profile operations of the command line, on top of a link that delivers the indicator's
// configuration reports and acknowledgements and sends frames (the link asks for the
// configuration after every acknowledgement, as the program's link does):
//   save FILE     the configuration the indicator reports is written to FILE      exit 0 / 1
//   compare FILE  the indicator's configuration against the profile               exit 0 equal,
//                                                                                  3 different
//   load FILE     only the groups that differ are written, then verified          exit 0 only
//                                                                                  when verified
// A damaged or out-of-range profile, a file that cannot be written, no answer within
// ProfileWriter::kAnswerTimeout, an unplug or a refused value give exit code 1; differences
// that remain after writing give 3. Every outcome is one or more lines of text.
//
// Use: create it and call readProfile(); once the indicator is connected (the link has asked
// for its configuration) call start(), then feed it the link's configurations, acknowledgements,
// the time and an unplug; send what takeFrames() returns; stop when finished().

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configuration/core/Profile.h"
#include "configuration/core/ProfileWriter.h"

namespace kl::profile {

inline constexpr int kExitDifferent = 3;

class ProfileCommand {
 public:
  using Clock = ProfileWriter::Clock;
  enum class Kind { Save, Compare, Load };

  ProfileCommand(Kind kind, std::filesystem::path file);

  // Reads and checks the profile (compare, load): a damaged one, or for load one with values
  // outside the indicator's ranges, finishes the command with exit code 1. Call it before
  // looking for the indicator; start() reads the profile when it has not been read.
  void readProfile();
  // The profile read once for many indicators (compare, load), instead of reading the file:
  // a file changed meanwhile does not change what is written. Checked as readProfile() does.
  void useProfile(const ProfileReading& reading);
  // The indicator is connected and asked for its configuration: the wait for it begins.
  void start(Clock::time_point now);
  void onConfiguration(const device::DeviceConfig& config, Clock::time_point now);
  void onAcknowledgement(std::uint8_t code, Clock::time_point now);
  void onTime(Clock::time_point now);
  void onDeviceGone();
  std::vector<std::vector<std::uint8_t>> takeFrames();
  std::optional<Clock::time_point> deadline() const;

  bool finished() const { return exitCode_.has_value(); }
  int exitCode() const { return exitCode_.value_or(1); }
  // What to print: the result on standard output, failures on standard error.
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

  // Load: the writing, once the indicator's configuration has come and writing has begun.
  const ProfileWriter* writer() const { return writer_.get(); }
  // The profile's values, once read and usable.
  const Values* profileValues() const {
    return reading_ && reading_->profile ? &reading_->profile->values : nullptr;
  }

 private:
  void fail(const std::string& line);
  void finish(int code, const std::string& line);
  void compareWith(const device::DeviceConfig& config);
  void writerStep();
  void checkReading();

  Kind kind_;
  std::filesystem::path file_;
  std::optional<ProfileReading> reading_;
  std::unique_ptr<ProfileWriter> writer_;
  std::optional<Clock::time_point> firstConfigDeadline_;
  std::optional<int> exitCode_;
  std::string output_;
  std::string errors_;
};

// "P1 60 -> 0.1" lines, one per parameter that differs (indicator -> profile).
std::string DifferenceLines(const Values& indicator, const Values& profile);
// "relay, measurement" (English, for the command line); "none" when empty.
std::string GroupNames(const std::vector<Group>& groups);

}  // namespace kl::profile
