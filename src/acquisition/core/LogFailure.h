// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the log file did not take a record, and since when records have been failing. The
// window shows it while it lasts; the next record that is written clears it.

#include <string>

#include "acquisition/core/LogRecord.h"
#include "shell/core/LanguageTexts.h"
#include "shell/core/LocalTime.h"

namespace kl::acquisition {

enum class LogFault {
  None,
  CannotOpen,      // the name cannot be opened (missing folder, no permission, empty name)
  NotRegularFile,  // a FIFO, device, socket or directory: writes to it could block or vanish
  CannotWrite,     // the record was refused or taken back (full disk, file size limit)
};

struct LogError {
  LogFault fault = LogFault::None;
  int code = 0;  // the failed call's errno (Windows errors mapped to it); 0 when none given

  // The system's text for `code`, in the user's language where the system has one; empty
  // when there is no code.
  std::string systemText() const;
};

class LogFailure {
 public:
  // A record was due and did not reach the file. The first failure of a run of failures
  // fixes the time; the reason is always the latest one.
  void recordFailed(const LocalTimestamp& when, const LogError& error);
  // A record was written, or recording stopped: nothing is failing any more.
  void clear() { failing_ = false; }

  bool failing() const { return failing_; }
  const LocalTimestamp& since() const { return since_; }
  const LogError& error() const { return error_; }

 private:
  bool failing_ = false;
  LocalTimestamp since_;
  LogError error_;
};

// What a fault is called, in one table for both programs: the window's line (a language key)
// and the recorder's English event, "cannot write data.csv: not a regular file: <system text>".
shell::TextKey FaultHint(LogFault fault);
std::string DescribeFault(const LogError& error, const std::string& fileName);

}  // namespace kl::acquisition
