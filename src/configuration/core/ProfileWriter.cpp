// SPDX-License-Identifier: GPL-3.0-or-later
// The profile write sequence (see ProfileWriter.h): one answer awaited at a time.

#include "configuration/core/ProfileWriter.h"

#include <utility>

namespace kl::profile {

namespace {

// Copies only the first length bytes of the fixed-size command buffer, where length is the count
// the encoder returned.
std::vector<std::uint8_t> Frame(const device::CommandFrame& frame, std::size_t length) {
  return {frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length)};
}

// True when the reported values of the group are the wanted ones.
bool GroupHolds(Group group, const Values& reported, const Values& wanted) {
  // Only differences in this group's own parameters count, so groups not yet written, which still
  // differ, do not fail this step.
  for (const Parameter p : Differences(reported, wanted)) {
    if (InfoOf(p).group == group) return false;
  }
  return true;
}

}  // namespace

// The casts to uint8_t and the bools turned into 1 or 0 rely on the values being within their
// ranges, which the constructor requires of the profile.
std::vector<std::uint8_t> GroupFrame(Group group, const device::DeviceConfig& c) {
  device::CommandFrame frame{};
  switch (group) {
    case Group::Relay:
      return Frame(frame, device::EncodeSavePk(frame, c.P1, c.P2, c.P3H,
                                               static_cast<std::uint8_t>(c.PkMode)));
    case Group::Measurement:
      return Frame(frame, device::EncodeSaveMeasure(frame, c.InputMode ? 1 : 0,
                                                    static_cast<std::uint8_t>(c.Filter),
                                                    static_cast<std::uint8_t>(c.DecimalPlaces),
                                                    c.ULo, c.UHi, c.PLo, c.PHi));
    case Group::Rs485:
      return Frame(frame, device::EncodeSaveRs485(frame, static_cast<std::uint8_t>(c.BaudRateIndex),
                                                  static_cast<std::uint8_t>(c.ModbusAddress)));
    case Group::Other:
      return Frame(frame, device::EncodeSaveOthers(frame, c.Beep ? 1 : 0,
                                                   static_cast<std::uint8_t>(c.LedBrightness)));
  }
  return {};
}

// These codes are what onAcknowledgement matches against the current group. For the other group
// there is no code, so sendCurrentGroup asks for the configuration at once.
std::optional<std::uint8_t> AcknowledgementOf(Group group) {
  switch (group) {
    case Group::Relay:
      return device::CMD_SAVE_PK;
    case Group::Measurement:
      return device::CMD_SAVE_MEASURE;
    case Group::Rs485:
      return device::CMD_SAVE_RS485;
    case Group::Other:
      return std::nullopt;  // the indicator does not acknowledge this group
  }
  return std::nullopt;
}

// The groups are fixed once, from the indicator's last report against the profile. If only P1 and
// BAUD differ, groups_ is {Relay, Rs485}, in written order. indicator_ stays the base that
// ConfigWith fills in.
ProfileWriter::ProfileWriter(const device::DeviceConfig& indicator, const Values& profile,
                             bool linkAsksAfterAck)
    : indicator_(indicator),
      profile_(profile),
      linkAsksAfterAck_(linkAsksAfterAck),
      groups_(GroupsOf(Differences(ValuesOf(indicator), profile))) {}

void ProfileWriter::start(Clock::time_point now) {
  // Only the first call queues anything; after it, a wait is running or the sequence is finished.
  if (wait_ != Wait::Nothing || finished()) return;
  // Nothing differs, so the sequence goes straight to the final read-back, which yields Verified.
  if (groups_.empty()) {
    requestConfiguration(Wait::FinalConfiguration, now);
  } else {
    sendCurrentGroup(now);
  }
}

// Exchanging the queue with an empty one hands out each frame exactly once.
std::vector<std::vector<std::uint8_t>> ProfileWriter::takeFrames() {
  return std::exchange(frames_, {});
}

std::optional<ProfileWriter::Clock::time_point> ProfileWriter::deadline() const {
  if (finished() || wait_ == Wait::Nothing) return std::nullopt;
  return deadline_;
}

void ProfileWriter::sendCurrentGroup(Clock::time_point now) {
  const Group group = groups_[current_];
  // The frame is built from the indicator's configuration with every profile value put in, but
  // GroupFrame encodes only this group's fields.
  frames_.push_back(GroupFrame(group, ConfigWith(indicator_, profile_)));
  if (AcknowledgementOf(group)) {
    wait_ = Wait::Acknowledgement;
    deadline_ = now + kAnswerTimeout;
  } else {
    requestConfiguration(Wait::GroupConfiguration, now);
  }
}

// Each request restarts the timeout, so every answer gets its full kAnswerTimeout.
void ProfileWriter::requestConfiguration(Wait wait, Clock::time_point now) {
  device::CommandFrame frame{};
  frames_.push_back(Frame(frame, device::EncodeConfigRequest(frame)));
  wait_ = wait;
  deadline_ = now + kAnswerTimeout;
}

// Report kinds other than these two are ignored, and a configuration report that does not decode
// is dropped.
void ProfileWriter::onReport(std::span<const std::uint8_t> data, Clock::time_point now) {
  switch (device::ClassifyReport(data)) {
    case device::ReportKind::Acknowledgement:
      onAcknowledgement(*device::DecodeAcknowledgement(data), now);
      return;
    case device::ReportKind::Configuration:
      if (const auto config = device::DecodeConfigReport(data)) onConfiguration(*config, now);
      return;
    default:
      return;
  }
}

void ProfileWriter::onAcknowledgement(std::uint8_t code, Clock::time_point now) {
  // An acknowledgement that is not awaited, or that carries another group's code, does not advance
  // the sequence.
  if (finished() || wait_ != Wait::Acknowledgement ||
      code != AcknowledgementOf(groups_[current_])) {
    return;
  }
  // The report that follows must be the answer to the request sent after this one.
  wait_ = Wait::GroupConfiguration;
  deadline_ = now + kAnswerTimeout;
  // When the link sends the request itself, the writer only waits; otherwise it queues the request
  // here.
  if (!linkAsksAfterAck_) requestConfiguration(Wait::GroupConfiguration, now);
}

void ProfileWriter::onConfiguration(const device::DeviceConfig& config, Clock::time_point now) {
  // A configuration that arrives while an acknowledgement is awaited is ignored, so it cannot be
  // taken for the report that follows the write.
  if (finished() || (wait_ != Wait::GroupConfiguration && wait_ != Wait::FinalConfiguration)) {
    return;
  }
  const Values reported = ValuesOf(config);
  if (wait_ == Wait::FinalConfiguration) {
    mismatches_ = Differences(reported, profile_);
    stop(mismatches_.empty() ? Outcome::Verified : Outcome::Mismatch);
    return;
  }
  const Group group = groups_[current_];
  // Refused when the report after a group's write still differs in that group.
  if (!GroupHolds(group, reported, profile_)) {
    failedGroup_ = group;
    stop(Outcome::Refused);
    return;
  }
  written_.push_back(group);
  // Moves on to the next group, or after the last one asks for the configuration once more to
  // compare all fifteen values.
  if (++current_ < groups_.size()) {
    sendCurrentGroup(now);
  } else {
    requestConfiguration(Wait::FinalConfiguration, now);
  }
}

void ProfileWriter::onTime(Clock::time_point now) {
  // The deadline is inclusive: a call with now equal to deadline_ times out.
  if (finished() || wait_ == Wait::Nothing || now < deadline_) return;
  // A timeout on the final request leaves failedGroup() empty, which ProfileCommand reports as
  // reading the configuration back.
  if (wait_ != Wait::FinalConfiguration) failedGroup_ = groups_[current_];
  stop(Outcome::TimedOut);
}

void ProfileWriter::onDeviceGone() {
  if (finished()) return;
  // The bound check matters when groups_ is empty: current_ is 0 and there is no group to name.
  if (wait_ != Wait::FinalConfiguration && current_ < groups_.size()) {
    failedGroup_ = groups_[current_];
  }
  stop(Outcome::Unplugged);
}

// Clearing the wait makes deadline() none and, together with finished(), makes every later input
// ignored.
void ProfileWriter::stop(Outcome outcome) {
  outcome_ = outcome;
  wait_ = Wait::Nothing;
}

}  // namespace kl::profile
