// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log file: opened at the first record, appended to, closed on request. Each record is
// handed to the operating system as it is appended, so a crash of the program loses nothing;
// a record that cannot be written whole is taken back, so the file only ever holds whole lines.
// The log is a regular file: a FIFO, device or socket could block a write for ever (a pipe
// nobody reads) or end the program (a pipe whose reader went away), so such names are refused.
// The rules are LogFile.cpp's, for every platform; the system calls are LogFileSystem.h's.

#include <string>
#include <string_view>

#include "acquisition/core/LogFailure.h"

namespace kl::acquisition {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Appends one record to fileName (relative names resolve against the current directory),
  // opening the file first when it is not open. An unopenable name, or one that is not a
  // regular file, writes nothing and is tried again at the next record. A pending close
  // request closes the file after the write. Returns true when the record reached the file.
  bool append(const std::string& fileName, std::string_view record);

  // Asks for the file to be closed after the next record that reaches it or fails, so that a
  // file renamed or removed meanwhile is opened afresh by the record after that. The request
  // waits while the file cannot be opened.
  void requestClose() { closeRequested_ = true; }
  bool closeRequested() const { return closeRequested_; }

  // Closes the file now; a pending close request is thereby met.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // Why the last append returned false; no fault after a record was written.
  const LogError& lastError() const { return error_; }

 private:
  int fd_ = -1;
  LogError error_;
  bool closeRequested_ = false;
};

}  // namespace kl::acquisition
