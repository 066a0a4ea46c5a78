// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kl709r-log --provision PROFILE --audit FILE: the production line. Waits for indicators to be
// plugged in, one after another or several at once; each new one gets the profile as
// --load-profile writes it (only the groups that differ, read back and verified), and one
// line per indicator goes to the audit file (AuditLog). An event line tells the operator when
// each may be unplugged. An indicator handled is not written again while it stays plugged
// in; unplugged and plugged in again, it is. Indicators already plugged in at the start that
// the audit file lists as verified are left alone, unless `again`. Qt Core only.
//
// Indicators are told apart by USB serial number, or by device node when they report none.
//
// Use: prepare() before anything is opened; when it passes, start() with the controller;
// stop() on a termination signal: each indicator in hand is finished, or abandoned when
// nothing was written to it yet (its audit line says so); finished() follows from the event
// loop. exitCode(): 0 when every indicator handled was verified, 1 otherwise.

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "configuration/core/Profile.h"
#include "logger/core/AuditLog.h"
#include "logger/core/ProfileJob.h"

namespace kl::logger {

class Provisioner : public QObject {
  Q_OBJECT

 public:
  // warning: something the operator must act on (a failed indicator, the audit file).
  using EventSink = std::function<void(bool warning, const std::string& text)>;

  Provisioner(std::filesystem::path profileFile, std::string auditFile, bool again,
              QObject* parent = nullptr);
  ~Provisioner() override;

  // Reads and checks the profile (as --load-profile does) and opens the audit file; false
  // with errors() when either cannot be used: nothing was opened or written.
  bool prepare();
  void setEventSink(EventSink sink) { sink_ = std::move(sink); }
  void start(std::unique_ptr<hid::HidController> controller);
  void stop(const std::string& reason);

  int exitCode() const;
  const std::string& errors() const { return errors_; }
  // One line for a terminal: what is being written, what may be unplugged, the counts.
  std::string statusLine() const;
  int verified() const { return verified_; }
  int failed() const { return failed_; }

 signals:
  void finished();

 private:
  struct Present {
    hid::HidDeviceInfo info;
    int index;
  };
  void onDeviceChange();
  void begin(const std::string& identity, const Present& indicator);
  void jobFinished(const std::string& identity);
  void writeAudit(const ProfileJob& job);
  void emitEvent(bool warning, const std::string& text);
  void endIfIdle();

  std::filesystem::path profileFile_;
  profile::ProfileReading reading_;
  AuditLog audit_;
  bool again_;
  std::set<std::string> verifiedBefore_;  // serials, as the audit file writes them
  std::unique_ptr<hid::HidController> controller_;
  std::map<std::string, std::unique_ptr<ProfileJob>> inHand_;  // by identity
  std::map<std::string, std::string> handled_;  // still plugged in: identity -> what happened
  EventSink sink_;
  std::string errors_;
  int verified_ = 0;
  int failed_ = 0;
  bool auditFailing_ = false;
  bool firstChange_ = true;
  bool stopping_ = false;
  bool done_ = false;
};

}  // namespace kl::logger
