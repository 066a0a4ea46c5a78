// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a profile to an indicator as a sequence of steps, without widgets or a device: the
// caller feeds in the indicator's reports and the time, and sends the frames it is given.
//
// Only the groups that differ are written, in the order relay, measurement, RS485, other.
// Each group waits for its acknowledgement and then for the configuration report that
// follows it (the other group has no acknowledgement: it asks for that report at once), and
// that report must hold what was written. Then the configuration is asked for once more and
// compared with the profile. Every wait ends after kAnswerTimeout. So at most one answer is
// outstanding at any time, and no report can be taken for the answer to another request.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "configuration/core/Profile.h"

namespace kl::profile {

class ProfileWriter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kAnswerTimeout{2000};

  enum class Outcome {
    Running,
    Verified,   // the indicator holds every value of the profile
    Mismatch,   // written, but the final configuration differs (mismatches() lists where)
    TimedOut,   // no answer within kAnswerTimeout (failedGroup(), or none: the final request)
    Refused,    // the configuration after a group does not hold what was written
    Unplugged,  // the indicator went away
  };

  // indicator: the configuration the indicator reported last; profile: the values to write,
  // all within their ranges. linkAsksAfterAck: the link already sends a configuration request
  // after every acknowledgement (as the window does); otherwise the writer sends it.
  ProfileWriter(const device::DeviceConfig& indicator, const Values& profile,
                bool linkAsksAfterAck);

  // Queues the first frame.
  void start(Clock::time_point now);
  // The command frames to send now, in order (code byte first); each is taken once.
  std::vector<std::vector<std::uint8_t>> takeFrames();
  // An input report's data bytes (code first); or, from a link that sorts the reports
  // already, the two kinds the sequence waits for.
  void onReport(std::span<const std::uint8_t> data, Clock::time_point now);
  void onAcknowledgement(std::uint8_t code, Clock::time_point now);
  void onConfiguration(const device::DeviceConfig& config, Clock::time_point now);
  // Ends a wait that has run out.
  void onTime(Clock::time_point now);
  void onDeviceGone();

  Outcome outcome() const { return outcome_; }
  bool finished() const { return outcome_ != Outcome::Running; }
  // When the current wait runs out; none once finished.
  std::optional<Clock::time_point> deadline() const;
  const std::vector<Group>& groupsToWrite() const { return groups_; }
  const std::vector<Group>& groupsWritten() const { return written_; }
  // The group being written when the sequence stopped; none for the final request.
  std::optional<Group> failedGroup() const { return failedGroup_; }
  // After Verified or Mismatch: the parameters whose final values differ from the profile.
  const std::vector<Parameter>& mismatches() const { return mismatches_; }

 private:
  enum class Wait { Nothing, Acknowledgement, GroupConfiguration, FinalConfiguration };
  void sendCurrentGroup(Clock::time_point now);
  void requestConfiguration(Wait wait, Clock::time_point now);
  void stop(Outcome outcome);

  device::DeviceConfig indicator_;
  Values profile_;
  bool linkAsksAfterAck_;
  std::vector<Group> groups_;
  std::vector<Group> written_;
  std::size_t current_ = 0;
  Wait wait_ = Wait::Nothing;
  Clock::time_point deadline_{};
  Outcome outcome_ = Outcome::Running;
  std::optional<Group> failedGroup_;
  std::vector<Parameter> mismatches_;
  std::vector<std::vector<std::uint8_t>> frames_;
};

// The group's command frame, with the group's values taken from config.
std::vector<std::uint8_t> GroupFrame(Group group, const device::DeviceConfig& config);
// The acknowledgement code of a group; none for the other group, which has none.
std::optional<std::uint8_t> AcknowledgementOf(Group group);

}  // namespace kl::profile
