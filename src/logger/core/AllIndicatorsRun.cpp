// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/AllIndicatorsRun.h"

#include <utility>

namespace kl::logger {

namespace {

// 1 (a failure) outweighs 3 (a difference), which outweighs 0.
int Worse(int a, int b) {
  // A 1 wins over everything; otherwise a nonzero a wins over b, e.g. Worse(3, 0) = 3, Worse(0, 3)
  // = 3, Worse(3, 1) = 1, Worse(0, 0) = 0.
  if (a == 1 || b == 1) return 1;
  return a != 0 ? a : b;
}

}  // namespace

AllIndicatorsRun::AllIndicatorsRun(profile::ProfileCommand::Kind kind, std::filesystem::path file,
                                   QObject* parent)
    : QObject(parent), kind_(kind), file_(std::move(file)) {
  searchTimer_.setSingleShot(true);
  connect(&searchTimer_, &QTimer::timeout, this, [this] {
    // Once indicators are taken, a late timeout changes nothing.
    if (taken_) return;
    errors_ = "no indicator found within " + DurationText(searchTime_) + "\n";
    exitCode_ = 1;
    end();
  });
}

AllIndicatorsRun::~AllIndicatorsRun() {
  // Jobs are released before every member, so their devices go back while the controller still
  // exists.
  jobs_.clear();
}

bool AllIndicatorsRun::checkProfile() {
  reading_ = profile::ReadProfileFile(file_);
  profile::ProfileCommand check(kind_, file_);
  check.useProfile(reading_);
  // A check that has not finished means the profile passed; a finished one means it was refused,
  // and its errors end the run with code 1.
  if (!check.finished()) return true;
  errors_ = check.errors();
  exitCode_ = 1;
  done_ = true;
  return false;
}

void AllIndicatorsRun::start(std::unique_ptr<hid::HidController> controller) {
  controller_ = std::move(controller);
  // The search timer starts even without a controller, so a null controller ends the run at the
  // search time with code 1.
  searchTimer_.start(searchTime_);
  if (!controller_) return;
  connect(controller_.get(), &hid::HidController::deviceChange, this, [this] { takeIndicators(); });
}

void AllIndicatorsRun::takeIndicators() {
  if (taken_ || done_) return;
  std::vector<int> indices;
  // Indices are collected first and the devices checked out only after the enumeration.
  controller_->enumerate([&](const hid::HidDeviceInfo& info, int index) {
    if (device::IsIndicator(info)) indices.push_back(index);
    return true;
  });
  for (const int index : indices) {
    // A device that cannot be checked out gets no job and no result line.
    if (auto device = controller_->checkOutByIndex(index)) {
      jobs_.push_back(std::make_unique<ProfileJob>(kind_, file_, reading_, std::move(device)));
      connect(jobs_.back().get(), &ProfileJob::finished, this, [this] { jobFinished(); });
    }
  }
  if (jobs_.empty()) return;  // looked for again at the next change, until the search time
  taken_ = true;
  searchTimer_.stop();
  next();
}

void AllIndicatorsRun::next() {
  // Jobs run strictly one at a time; each finished job advances current_ and calls back here until
  // all are done.
  if (current_ >= jobs_.size()) {
    end();
    return;
  }
  jobs_[current_]->start();
}

void AllIndicatorsRun::jobFinished() {
  const ProfileJob& job = *jobs_[current_];
  const profile::ProfileCommand& command = job.command();
  std::string result = OneLine(command.output() + command.errors());
  // A job that did not finish, or said nothing, is described by its own reason and counts as a
  // failure.
  if (!command.finished() || result.empty()) result = job.reason();
  output_ += IndicatorLabel(job.info()) + ": " + result + "\n";
  exitCode_ = Worse(exitCode_, command.finished() ? command.exitCode() : 1);
  ++current_;
  next();
}

void AllIndicatorsRun::end() {
  // Both the search timeout and the last job can reach here; only the first call ends the run.
  if (done_) return;
  done_ = true;
  searchTimer_.stop();
  // From the event loop: the jobs' devices are released there, outside their handlers.
  QMetaObject::invokeMethod(
      this,
      [this] {
        jobs_.clear();
        emit finished();
      },
      Qt::QueuedConnection);
}

}  // namespace kl::logger
