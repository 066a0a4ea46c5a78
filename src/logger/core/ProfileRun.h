// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile operation of the command line (save, compare or load) against the indicator: finds
// it through the link the recorder uses, then drives a ProfileCommand with the link's reports
// and a timer at the command's next deadline. Qt Core only; nothing waits or polls.
//
// Use: checkProfile() before anything is opened; when it passes, start() with the controller;
// finished() comes from the event loop once the devices are released; then exitCode(),
// output() (for standard output) and errors() (for standard error).

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "configuration/core/ProfileCommand.h"
#include "device/link/IndicatorLink.h"

namespace kl::logger {

class ProfileRun : public QObject, private device::IndicatorLinkObserver {
  Q_OBJECT

 public:
  // How long the indicator is looked for before the run gives up.
  static constexpr std::chrono::milliseconds kDefaultSearchTime{5000};

  ProfileRun(profile::ProfileCommand::Kind kind, std::filesystem::path file,
             QObject* parent = nullptr);
  ~ProfileRun() override;

  // Reads and checks the profile (compare, load); false when it cannot be used, and the run
  // is over: nothing was opened and nothing sent.
  bool checkProfile();
  // Take only this device node as the indicator.
  void setDevicePath(const std::string& path);
  // Take only the indicator with this USB serial number.
  void setSerialNumber(const std::string& serial);
  void setSearchTime(std::chrono::milliseconds time) { searchTime_ = time; }
  // Starts looking for the indicator (the first scan runs from the event loop). The
  // controller may be null: then no indicator is found.
  void start(std::unique_ptr<hid::HidController> controller);

  bool done() const { return done_; }
  int exitCode() const;
  const std::string& output() const { return command_.output(); }
  std::string errors() const { return command_.errors() + failure_; }

 signals:
  void finished();

 private:
  void connected() override;
  void notConnected() override;
  void configurationReceived(const device::DeviceConfig& config) override;
  void acknowledgementReceived(const device::AckResponse& response) override;

  void searchTimedOut();
  void deadlineReached();
  // After every step of the command: sends its frames, sets the timer to its next deadline,
  // and ends the run once it has finished.
  void follow();
  void end();

  profile::ProfileCommand command_;
  std::unique_ptr<device::IndicatorLink> link_;
  device::IndicatorLink::DeviceFilter filter_;
  std::string devicePath_;
  std::string serial_;
  std::string withoutSerial_;  // the node of an indicator seen without a serial number
  std::chrono::milliseconds searchTime_ = kDefaultSearchTime;
  QTimer searchTimer_;
  QTimer deadlineTimer_;
  std::string failure_;
  bool indicatorSeen_ = false;  // listed, but it could not be opened
  bool connected_ = false;
  bool done_ = false;
};

}  // namespace kl::logger
