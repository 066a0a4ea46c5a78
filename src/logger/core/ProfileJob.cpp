// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/ProfileJob.h"

#include <utility>

#include "session/core/FollowSteps.h"

namespace kl::logger {

namespace {

using Clock = profile::ProfileCommand::Clock;

}  // namespace

// Trailing newlines are dropped first, so the result never ends in a separator. Each newline left
// becomes the separator, or a single space when it follows a colon. For example, "a\nb\n" with the
// default separator becomes "a; b".
std::string OneLine(std::string text, std::string_view separator) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Each pass finds the first newline still in the text and replaces it, so the loop runs once for
  // each newline left inside the text.
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) {
    // "differ:\nP1 ..." reads "differ: P1 ..."
    const bool afterColon = at > 0 && text[at - 1] == ':';
    text.replace(at, 1, afterColon ? std::string_view(" ") : separator);
  }
  return text;
}

// The port gets this object as its observer, so the indicator's configuration and acknowledgement
// reports arrive through the overrides below. The profile already read is handed to the command,
// so the file is not read again for each job.
ProfileJob::ProfileJob(profile::ProfileCommand::Kind kind, const std::filesystem::path& file,
                       const profile::ProfileReading& reading,
                       std::unique_ptr<hid::HidDevice> device, QObject* parent)
    : QObject(parent), command_(kind, file), port_(std::move(device), *this) {
  command_.useProfile(reading);
  deadlineTimer_.setSingleShot(true);
  deadlineTimer_.setTimerType(Qt::PreciseTimer);
  // When the command's deadline passes, the command is told the time and followed again. A timeout
  // that comes after the job has ended is ignored.
  connect(&deadlineTimer_, &QTimer::timeout, this, [this] {
    if (done()) return;
    command_.onTime(Clock::now());
    follow();
  });
}

ProfileJob::~ProfileJob() = default;

void ProfileJob::start() {
  // A second start(), or one after the job has ended, does nothing.
  if (done() || port_.started()) return;
  // useProfile may already have finished the command when the profile cannot be used. The job then
  // fails with the command's errors before the device is opened.
  if (command_.finished()) {
    end(Result::Failed, OneLine(command_.errors()));
    return;
  }
  // The callback runs when the port loses the indicator; gone() marks the job as unplugged and
  // tells the command.
  if (!port_.start([this] { gone(); })) {
    end(Result::Failed, "the indicator " + std::string(kCannotOpenAdvice));
    return;
  }
  // The port has asked for the configuration.
  command_.start(Clock::now());
  follow();
}

bool ProfileJob::abandon(const std::string& reason) {
  if (done()) return true;
  // A writer means writing has begun, so the job is left to run to its end.
  if (command_.writer()) return false;
  end(Result::Failed, reason);
  return true;
}

std::string ProfileJob::firmware() const {
  return lastConfiguration_ ? profile::FirmwareText(lastConfiguration_->Version) : std::string();
}

std::string ProfileJob::groupsWritten() const {
  const profile::ProfileWriter* writer = command_.writer();
  // Before any writer exists, an empty list of groups is named.
  return profile::GroupNames(writer ? writer->groupsWritten() : std::vector<profile::Group>{});
}

std::string ProfileJob::differences() const {
  const profile::Values* wanted = command_.profileValues();
  if (!wanted || !lastConfiguration_) return {};
  // The lines are joined by ", " here, while OneLine's default is "; ".
  return OneLine(profile::DifferenceLines(profile::ValuesOf(*lastConfiguration_), *wanted), ", ");
}

void ProfileJob::configurationReceived(const device::DeviceConfig& config) {
  if (done()) return;
  lastConfiguration_ = config;
  command_.onConfiguration(config, Clock::now());
  follow();
}

void ProfileJob::acknowledgementReceived(const device::AckResponse& response) {
  if (done()) return;
  command_.onAcknowledgement(response.command, Clock::now());
  follow();
}

void ProfileJob::gone() {
  if (done()) return;
  unplugged_ = true;
  command_.onDeviceGone();
  follow();
}

// FollowSteps sends the command's frames through the port and sets the deadline timer; it returns
// true once the command has finished. Exit code 0 gives Verified. kExitDifferent with no writer
// (nothing was written) gives Differs. Anything else is Refused when the writer reports Refused,
// and Failed otherwise.
void ProfileJob::follow() {
  if (done()) return;
  const bool finished = session::FollowSteps(
      command_, deadlineTimer_, [this](const auto& frame) { port_.sendCommand(frame); });
  if (!finished) return;
  const profile::ProfileWriter* writer = command_.writer();
  if (command_.exitCode() == 0) {
    end(Result::Verified, {});
  } else if (command_.exitCode() == profile::kExitDifferent && !writer) {
    end(Result::Differs, OneLine(command_.output()));
  } else {
    // The groups written have a column of their own in the audit file.
    std::string reason = OneLine(command_.errors() + command_.output());
    // The "; groups written: " tail is cut from the reason, because groupsWritten() fills that
    // column.
    if (const std::size_t at = reason.find("; groups written: "); at != std::string::npos) {
      reason.erase(at);
    }
    const bool refused = writer && writer->outcome() == profile::ProfileWriter::Outcome::Refused;
    end(refused ? Result::Refused : Result::Failed, reason);
  }
}

void ProfileJob::end(Result result, const std::string& reason) {
  result_ = result;
  reason_ = reason;
  // Stopping the timer keeps a pending deadline from following a job that has already ended.
  deadlineTimer_.stop();
  // From the event loop: end() may run inside start() or a report's handler.
  QMetaObject::invokeMethod(
      this, [this] { emit finished(); }, Qt::QueuedConnection);
}

}  // namespace kl::logger
