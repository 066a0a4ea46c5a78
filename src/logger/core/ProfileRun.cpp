// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/ProfileRun.h"

#include <utility>

#include "logger/core/ProfileSteps.h"
#include "session/core/FollowSteps.h"
#include "shell/core/CommandLine.h"

namespace kl::logger {

namespace {

using Clock = profile::ProfileCommand::Clock;

}  // namespace

// Both timers are single-shot. The search timer limits how long the indicator is looked for; the
// deadline timer is re-armed by follow() at each of the command's deadlines.
ProfileRun::ProfileRun(profile::ProfileCommand::Kind kind, std::filesystem::path file,
                       QObject* parent)
    : QObject(parent), command_(kind, std::move(file)) {
  searchTimer_.setSingleShot(true);
  deadlineTimer_.setSingleShot(true);
  // A coarse timer may fire early; the command would then only be asked again.
  deadlineTimer_.setTimerType(Qt::PreciseTimer);
  connect(&searchTimer_, &QTimer::timeout, this, [this] { searchTimedOut(); });
  connect(&deadlineTimer_, &QTimer::timeout, this, [this] { deadlineReached(); });
}

// The devices are also released here when the run is destroyed before end()'s queued release has
// run.
ProfileRun::~ProfileRun() {
  if (link_) link_->releaseDevices();
}

// readProfile finishes the command at once when the profile cannot be used, and that makes this
// return false.
bool ProfileRun::checkProfile() {
  command_.readProfile();
  return !command_.finished();
}

void ProfileRun::setDevicePath(const std::string& path) {
  devicePath_ = path;
  filter_ = device::OnlyDeviceAt(path);
}

void ProfileRun::setSerialNumber(const std::string& serial) {
  // Clearing the path lets a serial number replace an earlier path filter. The filter's callback
  // records the node of an indicator that reports no serial number, for the timeout message.
  devicePath_.clear();
  serial_ = serial;
  filter_ = device::OnlySerialNumber(
      serial, [this](const hid::HidDeviceInfo& info) { withoutSerial_ = ShownNode(info); });
}

void ProfileRun::start(std::unique_ptr<hid::HidController> controller) {
  // A second start(), or one after the end, does nothing. The search timer starts now; if
  // connected() has not stopped it before it fires, the run fails.
  if (link_ || done_) return;
  device::IndicatorLinkObserver& observer = *this;
  link_ = std::make_unique<device::IndicatorLink>(std::move(controller), observer);
  if (filter_) link_->setDeviceFilter(filter_);
  // A null controller has no deviceChange signal to connect, so nothing is ever found and only the
  // search timeout ends the run.
  if (hid::HidController* c = link_->controller()) {
    connect(c, &hid::HidController::deviceChange, this, [this] {
      if (!done_) link_->onDeviceChange();
    });
  }
  searchTimer_.start(searchTime_);
}

int ProfileRun::exitCode() const {
  // A failure of the run itself (no indicator found, or one that cannot be opened) makes the exit
  // code 1, whatever the command's code is.
  return failure_.empty() ? command_.exitCode() : 1;
}

void ProfileRun::connected() {
  if (done_) return;
  searchTimer_.stop();
  connected_ = true;
  // The link asks for the configuration right after this.
  command_.start(Clock::now());
  follow();
}

void ProfileRun::notConnected() {
  if (done_) return;
  // Once connected, losing the indicator is a step of the command. Before that, it only records
  // whether an indicator was listed but could not be opened, so the timeout can say which case it
  // was.
  if (connected_) {
    command_.onDeviceGone();
    follow();
    return;
  }
  // Still looking; an indicator that cannot be opened may become accessible (udev).
  indicatorSeen_ = link_->activeDevice() != nullptr;
}

void ProfileRun::configurationReceived(const device::DeviceConfig& config) {
  if (done_) return;
  command_.onConfiguration(config, Clock::now());
  follow();
}

void ProfileRun::acknowledgementReceived(const device::AckResponse& response) {
  if (done_) return;
  command_.onAcknowledgement(response.command, Clock::now());
  follow();
}

// Example: with a 5000 ms search and the path /dev/hidraw3, the message is "no indicator found
// within 5 s at /dev/hidraw3". A serial number filter names the serial instead, and adds the node
// of any indicator seen without one.
void ProfileRun::searchTimedOut() {
  if (done_ || connected_) return;
  if (indicatorSeen_) {
    failure_ = "the indicator is present but " + std::string(kCannotOpenAdvice) + "\n";
  } else {
    std::string where;
    if (!devicePath_.empty()) where = " at " + devicePath_;
    if (!serial_.empty()) where = " with serial number " + shell::PrintableArgument(serial_);
    if (!withoutSerial_.empty()) {
      where += "; the indicator at " + withoutSerial_ + " reports no serial number";
    }
    failure_ = "no indicator found within " + DurationText(searchTime_) + where + "\n";
  }
  end();
}

void ProfileRun::deadlineReached() {
  if (done_) return;
  command_.onTime(Clock::now());
  follow();
}

void ProfileRun::follow() {
  if (done_) return;
  const bool finished = session::FollowSteps(command_, deadlineTimer_, [this](const auto& frame) {
    // Each frame goes to the link as raw bytes.
    link_->sendCommand(frame.data(), frame.size());
  });
  if (finished) end();
}

void ProfileRun::end() {
  // done_ is set first, so that reports and timeouts arriving before the queued release are
  // ignored.
  done_ = true;
  searchTimer_.stop();
  deadlineTimer_.stop();
  // Released from the event loop: end() may run inside a report's handler.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (link_) link_->releaseDevices();
        emit finished();
      },
      Qt::QueuedConnection);
}

}  // namespace kl::logger
