// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --compare-profile or --load-profile with --all: every indicator connected, one after the
// other, one result line each ("DEMO2 (virtual): all 15 parameters match"). Qt Core only.
//
// Exit code: 0 when every indicator is equal (compare) or verified (load); 1 when any failed
// (cannot be opened, no answer, unplugged, a value not taken) or none was found within the
// search time; otherwise 3 (one differs).
//
// Use: checkProfile() before anything is opened; when it passes, start() with the
// controller; finished() comes from the event loop; then exitCode(), output(), errors().

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "configuration/core/ProfileCommand.h"
#include "logger/core/ProfileJob.h"

namespace kl::logger {

class AllIndicatorsRun : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kDefaultSearchTime{5000};

  AllIndicatorsRun(profile::ProfileCommand::Kind kind, std::filesystem::path file,
                   QObject* parent = nullptr);
  ~AllIndicatorsRun() override;

  // Reads and checks the profile once for every indicator; false: the run is over.
  bool checkProfile();
  void setSearchTime(std::chrono::milliseconds time) { searchTime_ = time; }
  void start(std::unique_ptr<hid::HidController> controller);

  bool done() const { return done_; }
  int exitCode() const { return exitCode_; }
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 signals:
  void finished();

 private:
  void takeIndicators();
  void next();
  void jobFinished();
  void end();

  profile::ProfileCommand::Kind kind_;
  std::filesystem::path file_;
  profile::ProfileReading reading_;
  std::unique_ptr<hid::HidController> controller_;
  std::vector<std::unique_ptr<ProfileJob>> jobs_;  // released before the controller
  std::size_t current_ = 0;
  std::chrono::milliseconds searchTime_ = kDefaultSearchTime;
  QTimer searchTimer_;
  int exitCode_ = 0;
  std::string output_;
  std::string errors_;
  bool taken_ = false;
  bool done_ = false;
};

}  // namespace kl::logger
