// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/Provisioner.h"

#include <utility>
#include <vector>

#include "shell/core/CommandLine.h"

namespace kl::logger {

namespace {

using Result = ProfileJob::Result;

// Indicators without a serial number are told apart by their node.
std::string Identity(const hid::HidDeviceInfo& info) {
  // The prefixes keep a serial number and a node path from ever being the same key.
  return info.serialNumber.empty() ? "node " + info.path : "serial " + info.serialNumber;
}

// Only Verified and Refused have words of their own; Differs, Failed and Running all read
// "failed".
const char* ResultWord(Result result) {
  switch (result) {
    case Result::Verified:
      return "verified";
    case Result::Refused:
      return "refused";
    default:
      return "failed";
  }
}

}  // namespace

Provisioner::Provisioner(std::filesystem::path profileFile, std::string auditFile, bool again,
                         QObject* parent)
    : QObject(parent),
      profileFile_(std::move(profileFile)),
      audit_(std::move(auditFile)),
      again_(again) {}

Provisioner::~Provisioner() {
  inHand_.clear();  // released before the controller
}

// The profile is read once into reading_, and every job shares it. A throwaway Load command checks
// it as --load-profile would, so errors appear before any device or audit line is touched. The
// serials already verified are taken from the audit file's contents.
bool Provisioner::prepare() {
  reading_ = profile::ReadProfileFile(profileFile_);
  profile::ProfileCommand check(profile::ProfileCommand::Kind::Load, profileFile_);
  check.useProfile(reading_);
  if (check.finished()) {
    errors_ = check.errors();
    return false;
  }
  // open() returns a reason only when it fails.
  if (const auto reason = audit_.open()) {
    errors_ = "cannot append to the audit file " + shell::PrintableArgument(audit_.fileName()) +
              ": " + *reason + "\n";
    return false;
  }
  verifiedBefore_ = VerifiedSerials(audit_.read());
  return true;
}

void Provisioner::start(std::unique_ptr<hid::HidController> controller) {
  controller_ = std::move(controller);
  emitEvent(false, "provisioning with " + shell::PrintableArgument(profileFile_.string()) +
                       "; audit lines to " + shell::PrintableArgument(audit_.fileName()) +
                       "; plug in the indicators");
  // With a null controller the provisioner only announces itself: no device change ever reaches
  // it.
  if (!controller_) return;
  connect(controller_.get(), &hid::HidController::deviceChange, this, [this] { onDeviceChange(); });
}

// The indicators listed now are keyed by identity; if two share an identity, emplace keeps the
// first. Handled entries that are no longer present are forgotten, so they count as new when
// plugged in again. Each indicator present that is neither in hand nor handled gets a job, unless
// stop() has begun.
void Provisioner::onDeviceChange() {
  if (done_) return;
  std::map<std::string, Present> present;
  controller_->enumerate([&](const hid::HidDeviceInfo& info, int index) {
    if (device::IsIndicator(info)) present.emplace(Identity(info), Present{info, index});
    return true;
  });
  // An indicator unplugged is written again when it comes back.
  std::erase_if(handled_, [&](const auto& entry) { return !present.contains(entry.first); });
  for (const auto& [identity, indicator] : present) {
    if (inHand_.contains(identity) || handled_.contains(identity) || stopping_) continue;
    const bool listedVerified = !indicator.info.serialNumber.empty() &&
                                verifiedBefore_.contains(AuditEscape(indicator.info.serialNumber));
    // firstChange_ limits this to the first device change, so an indicator plugged in later is
    // written even when the audit file lists it.
    if (firstChange_ && listedVerified && !again_) {
      handled_[identity] = ShownSerial(indicator.info) + " left alone";
      emitEvent(false, IndicatorLabel(indicator.info) +
                           ": the audit file lists it as verified; left alone (plug it in "
                           "again, or start with --again, to write it again)");
      continue;
    }
    begin(identity, indicator);
  }
  firstChange_ = false;
}

void Provisioner::begin(const std::string& identity, const Present& indicator) {
  // The index is the enumeration's; a null device means the indicator went away between the
  // listing and this call.
  std::unique_ptr<hid::HidDevice> device = controller_->checkOutByIndex(indicator.index);
  if (!device) return;  // gone again; the next change tells
  auto job = std::make_unique<ProfileJob>(profile::ProfileCommand::Kind::Load, profileFile_,
                                          reading_, std::move(device));
  ProfileJob* started = job.get();
  // The identity is captured by value, because the map entry holding it is erased in jobFinished.
  connect(started, &ProfileJob::finished, this, [this, identity] { jobFinished(identity); });
  // The job is stored before start(), so statusLine shows it and jobFinished can find it when its
  // queued finished() comes.
  inHand_[identity] = std::move(job);
  emitEvent(false, IndicatorLabel(indicator.info) + ": writing the profile; do not unplug it");
  started->start();
}

void Provisioner::jobFinished(const std::string& identity) {
  // An identity no longer in hand has already been handled.
  const auto it = inHand_.find(identity);
  if (it == inHand_.end()) return;
  // The job leaves inHand_ before endIfIdle, so a stop waiting on it can finish.
  std::unique_ptr<ProfileJob> job = std::move(it->second);
  inHand_.erase(it);
  writeAudit(*job);
  const bool ok = job->result() == Result::Verified;
  (ok ? verified_ : failed_)++;
  const std::string label = IndicatorLabel(job->info());
  if (ok) {
    emitEvent(false,
              label + ": verified (written: " + job->groupsWritten() + "); it may be unplugged");
  } else {
    emitEvent(true, label + ": " + ResultWord(job->result()) + ": " + job->reason() +
                        (job->unplugged() ? "" : "; it may be unplugged"));
  }
  // Unplugged: it is written again when it comes back, and no longer waits to be unplugged.
  if (!job->unplugged()) {
    handled_[identity] = ShownSerial(job->info()) + " " + ResultWord(job->result());
  }
  job.release()->deleteLater();  // from the event loop: this runs in its signal
  endIfIdle();
}

void Provisioner::writeAudit(const ProfileJob& job) {
  // Only a job that was not verified records a reason and differences; a verified line leaves both
  // empty.
  const bool ok = job.result() == Result::Verified;
  const AuditEntry entry{profile::NowIso8601(),
                         job.info().serialNumber,
                         job.firmware(),
                         ResultWord(job.result()),
                         job.groupsWritten(),
                         ok ? std::string() : job.reason(),
                         ok ? std::string() : job.differences()};
  if (audit_.append(entry)) return;
  // The line is not lost: it goes to the error output, and the run's exit code says so.
  auditFailing_ = true;
  std::string line = AuditLine(entry);
  line.resize(line.size() - 2);  // without CR LF
  emitEvent(true, "cannot append to the audit file " + shell::PrintableArgument(audit_.fileName()) +
                      ": " + audit_.lastReason() + "; the line was: " + line);
}

void Provisioner::stop(const std::string& reason) {
  if (stopping_) return;
  // stopping_ also keeps onDeviceChange from starting new jobs. Jobs that already wrote run on;
  // each one's jobFinished calls endIfIdle again.
  stopping_ = true;
  std::vector<ProfileJob*> jobs;
  for (auto& [identity, job] : inHand_) jobs.push_back(job.get());
  for (ProfileJob* job : jobs) {
    if (!job->abandon("abandoned: the program was ended (" + reason +
                      ") before anything was written")) {
      emitEvent(false, IndicatorLabel(job->info()) + ": finishing the writing before ending");
    }
  }
  endIfIdle();
}

void Provisioner::endIfIdle() {
  // The provisioner finishes only after stop(), with no job in hand, and only once; with nothing
  // in hand, stop() finishes at once.
  if (!stopping_ || !inHand_.empty() || done_) return;
  done_ = true;
  emitEvent(false, "stopped: " + std::to_string(verified_) + " verified, " +
                       std::to_string(failed_) + " not verified");
  QMetaObject::invokeMethod(
      this, [this] { emit finished(); }, Qt::QueuedConnection);
}

int Provisioner::exitCode() const {
  // Exit code 0 needs no job that ended unverified, no failed audit append, and no errors from
  // prepare().
  return failed_ == 0 && !auditFailing_ && errors_.empty() ? 0 : 1;
}

std::string Provisioner::statusLine() const {
  // Example with one job on an indicator without a serial number, and nothing handled yet:
  // "writing: (none) | may be unplugged: - | 0 verified, 0 not verified".
  std::string writing;
  for (const auto& [identity, job] : inHand_) {
    writing += (writing.empty() ? "" : ", ") + ShownSerial(job->info());
  }
  std::string unplug;
  for (const auto& [identity, what] : handled_) unplug += (unplug.empty() ? "" : ", ") + what;
  return "writing: " + (writing.empty() ? std::string("-") : writing) +
         " | may be unplugged: " + (unplug.empty() ? std::string("-") : unplug) + " | " +
         std::to_string(verified_) + " verified, " + std::to_string(failed_) + " not verified";
}

void Provisioner::emitEvent(bool warning, const std::string& text) {
  // Events are dropped when no sink was set.
  if (sink_) sink_(warning, text);
}

}  // namespace kl::logger
