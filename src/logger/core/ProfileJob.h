// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One profile operation (compare or load) on one indicator already taken for use, beside
// others: its reports drive a ProfileCommand through an IndicatorPort, a timer its deadlines.
// Used where several indicators are handled at once (--all, --provision). Qt Core only.
//
// Use: create it with the profile read once, start(); finished() comes from the event loop
// (never from inside start() or a report's handler); then outcome(), command() and the
// indicator's last configuration tell what happened.

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "configuration/core/ProfileCommand.h"
#include "device/link/IndicatorPort.h"
#include "logger/core/ProfileSteps.h"

namespace kl::logger {

// A text's lines as one line: "differ:\nP1 1 -> 2\nP2 3 -> 4\n" -> "differ: P1 1 -> 2; P2 3 -> 4".
std::string OneLine(std::string text, std::string_view separator = "; ");

class ProfileJob : public QObject, private device::IndicatorLinkObserver {
  Q_OBJECT

 public:
  // How the job ended, as an audit file records it.
  enum class Result {
    Running,
    Verified,  // load: written and read back equal; compare: equal
    Differs,   // compare: the indicator differs from the profile
    Refused,   // load: the indicator did not take a value written to it
    Failed,    // anything else: cannot be opened, no answer, unplugged, abandoned ...
  };

  ProfileJob(profile::ProfileCommand::Kind kind, const std::filesystem::path& file,
             const profile::ProfileReading& reading, std::unique_ptr<hid::HidDevice> device,
             QObject* parent = nullptr);
  ~ProfileJob() override;

  const hid::HidDeviceInfo& info() const { return port_.info(); }
  void start();
  // Ends the job at once when nothing has been written yet, and returns true; once writing
  // has begun it runs to its end (every wait is bounded) and this returns false.
  bool abandon(const std::string& reason);

  Result result() const { return result_; }
  // The indicator went away while the job had it (a read failed).
  bool unplugged() const { return unplugged_; }
  bool done() const { return result_ != Result::Running; }
  const profile::ProfileCommand& command() const { return command_; }
  // The firmware version the indicator reported ("1.01"); empty before its configuration.
  std::string firmware() const;
  // Why it failed or was refused, in one line; empty otherwise.
  const std::string& reason() const { return reason_; }
  // The groups written so far ("relay, other", "none").
  std::string groupsWritten() const;
  // The parameters where the indicator's last configuration differs from the profile, as
  // "P1 60 -> 0.1" joined by ", "; empty when none or no configuration came.
  std::string differences() const;

 signals:
  void finished();

 private:
  void configurationReceived(const device::DeviceConfig& config) override;
  void acknowledgementReceived(const device::AckResponse& response) override;
  void gone();
  void follow();
  void end(Result result, const std::string& reason);

  profile::ProfileCommand command_;
  device::IndicatorPort port_;
  QTimer deadlineTimer_;
  std::optional<device::DeviceConfig> lastConfiguration_;
  Result result_ = Result::Running;
  std::string reason_;
  bool unplugged_ = false;
};

}  // namespace kl::logger
