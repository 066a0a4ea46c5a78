// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's profile operations (see ProfileCommand.h).

#include "configuration/core/ProfileCommand.h"

#include <utility>

namespace kl::profile {

namespace {

// The English name used in command-line messages; the empty string after the switch is reached
// only by a value outside the four enumerators.
const char* GroupName(Group group) {
  switch (group) {
    case Group::Relay:
      return "relay";
    case Group::Measurement:
      return "measurement";
    case Group::Rs485:
      return "RS485";
    case Group::Other:
      return "other";
  }
  return "";
}

}  // namespace

// Joins the names with ", " in the order given, so {Relay, Rs485} gives "relay, RS485"; an empty
// list gives "none" rather than an empty string.
std::string GroupNames(const std::vector<Group>& groups) {
  std::string names;
  for (const Group group : groups)
    names += (names.empty() ? "" : ", ") + std::string(GroupName(group));
  return names.empty() ? "none" : names;
}

// One line per parameter that Differences reports, with the indicator's value first and the
// profile's second, both written by ValueText. BAUD is held as a list index but printed as the
// rate, so index 0 against index 1 gives "BAUD 9600 -> 19200".
std::string DifferenceLines(const Values& indicator, const Values& profile) {
  std::string lines;
  for (const Parameter p : Differences(indicator, profile)) {
    const auto i = static_cast<std::size_t>(p);
    lines += std::string(InfoOf(p).key) + " " + ValueText(p, indicator[i]) + " -> " +
             ValueText(p, profile[i]) + "\n";
  }
  return lines;
}

ProfileCommand::ProfileCommand(Kind kind, std::filesystem::path file)
    : kind_(kind), file_(std::move(file)) {}

// Setting the exit code makes finished() true, and every event handler returns early once
// finished, so later reports, acknowledgements and timeouts change nothing.
void ProfileCommand::fail(const std::string& line) {
  errors_ += line + "\n";
  exitCode_ = 1;
}

// The line is appended as given, so callers supply its newline themselves.
void ProfileCommand::finish(int code, const std::string& line) {
  output_ += line;
  exitCode_ = code;
}

// Save needs no profile. A reading already present, from here or from useProfile(), is kept, so
// start() after readProfile() does not read the file a second time.
void ProfileCommand::readProfile() {
  if (kind_ == Kind::Save || reading_ || finished()) return;
  reading_ = ReadProfileFile(file_);
  checkReading();
}

void ProfileCommand::useProfile(const ProfileReading& reading) {
  if (kind_ == Kind::Save || reading_ || finished()) return;
  reading_ = reading;
  checkReading();
}

// A damaged reading always fails the command. Values out of range fail only a load, since compare
// merely reports differences and never writes.
void ProfileCommand::checkReading() {
  if (!reading_->profile) {
    fail(file_.string() + ": " + Describe(*reading_->damage));
    return;
  }
  if (kind_ == Kind::Load && !reading_->writable()) {
    // One line, however many values are out of range.
    std::string line = file_.string() + ": ";
    // With two values out of range, the line reads "file: <problem>; <problem>; nothing was
    // written to the indicator".
    for (const ProfileProblem& p : reading_->outOfRange) line += Describe(p) + "; ";
    fail(line + "nothing was written to the indicator");
  }
}

// The wait for the first configuration is set only once, so a repeated start() does not extend it;
// it is not set at all when the profile check has already finished the command.
void ProfileCommand::start(Clock::time_point now) {
  readProfile();
  if (finished() || firstConfigDeadline_) return;
  firstConfigDeadline_ = now + ProfileWriter::kAnswerTimeout;
}

void ProfileCommand::onConfiguration(const device::DeviceConfig& config, Clock::time_point now) {
  // Configurations that arrive before start() are ignored, because no wait has begun yet.
  if (finished() || !firstConfigDeadline_) return;
  // Once writing has begun, every configuration report belongs to the writer's sequence, not to
  // the command's first step.
  if (writer_) {
    writer_->onConfiguration(config, now);
    writerStep();
    return;
  }
  switch (kind_) {
    case Kind::Save: {
      const std::string text =
          ProfileText(ValuesOf(config), FirmwareText(config.Version), NowIso8601(), "");
      std::string reason;
      if (!WriteProfileFile(file_, text, &reason)) {
        fail("unable to write to " + file_.string() + ": " + reason);
      } else {
        finish(0, "profile saved to " + file_.string() + "\n");
      }
      return;
    }
    case Kind::Compare:
      compareWith(config);
      return;
    case Kind::Load:
      // Here reading_ holds a profile: start() has read it, and a damaged one would already have
      // finished the command. true tells the writer that the link asks for the configuration after
      // each acknowledgement.
      writer_ = std::make_unique<ProfileWriter>(config, reading_->profile->values, true);
      writer_->start(now);
      writerStep();
      return;
  }
}

void ProfileCommand::compareWith(const device::DeviceConfig& config) {
  const Values have = ValuesOf(config);
  const Values& want = reading_->profile->values;
  // Exit 0 only when all fifteen values are equal; any difference gives kExitDifferent and lists
  // the differing parameters.
  if (Differences(have, want).empty()) {
    finish(0, "all 15 parameters match\n");
  } else {
    finish(kExitDifferent,
           "parameters that differ (indicator -> profile):\n" + DifferenceLines(have, want));
  }
}

void ProfileCommand::onAcknowledgement(std::uint8_t code, Clock::time_point now) {
  // Acknowledgements matter only while a load is writing; before that, they are dropped.
  if (finished() || !writer_) return;
  writer_->onAcknowledgement(code, now);
  writerStep();
}

void ProfileCommand::onTime(Clock::time_point now) {
  if (finished()) return;
  if (writer_) {
    writer_->onTime(now);
    writerStep();
  } else if (firstConfigDeadline_ && now >= *firstConfigDeadline_) {
    fail("the indicator did not send its configuration");
  }
}

void ProfileCommand::onDeviceGone() {
  if (finished()) return;
  if (writer_) {
    writer_->onDeviceGone();
    writerStep();
  } else {
    fail("the indicator was disconnected");
  }
}

void ProfileCommand::writerStep() {
  using Outcome = ProfileWriter::Outcome;
  // Both texts are built before the switch for the failure cases. When there is no failedGroup(),
  // the sequence stopped at the final read-back.
  const std::string written = "; groups written: " + GroupNames(writer_->groupsWritten());
  const std::string where = writer_->failedGroup()
                                ? std::string(GroupName(*writer_->failedGroup())) + " group"
                                : std::string("reading the configuration back");
  switch (writer_->outcome()) {
    case Outcome::Running:
      return;
    case Outcome::Verified:
      finish(0, "written: " + GroupNames(writer_->groupsToWrite()) + "; all 15 parameters match\n");
      return;
    case Outcome::Mismatch: {
      std::string names;
      for (const Parameter p : writer_->mismatches()) {
        names += (names.empty() ? "" : ", ") + std::string(InfoOf(p).key);
      }
      finish(kExitDifferent, "parameters that do not match after writing: " + names + "\n");
      return;
    }
    case Outcome::TimedOut:
      // The "2 s" in the message is fixed text that matches kAnswerTimeout's 2000 ms.
      fail("the indicator did not answer within 2 s (" + where + ")" + written);
      return;
    case Outcome::Refused:
      fail("the indicator did not take the values of the " + where + written);
      return;
    case Outcome::Unplugged:
      fail("the indicator was disconnected (" + where + ")" + written);
      return;
  }
}

// Only a load's writer produces frames. The first configuration request is sent by the link, so
// before writing begins there is nothing to send.
std::vector<std::vector<std::uint8_t>> ProfileCommand::takeFrames() {
  return writer_ ? writer_->takeFrames() : std::vector<std::vector<std::uint8_t>>{};
}

// No deadline once finished. While writing, it is the writer's deadline; otherwise it is the
// first-configuration wait, which is none before start().
std::optional<ProfileCommand::Clock::time_point> ProfileCommand::deadline() const {
  if (finished()) return std::nullopt;
  if (writer_) return writer_->deadline();
  return firstConfigDeadline_;
}

}  // namespace kl::profile
