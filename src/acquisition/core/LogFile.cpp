// SPDX-License-Identifier: GPL-3.0-or-later
// The log file's rules, for every platform; the system calls are LogFileSystem.h's.

#include "acquisition/core/LogFile.h"

#include <cerrno>

#include "acquisition/core/LogFileSystem.h"
#include "shell/core/DurableFile.h"

namespace kl::acquisition {

namespace {

// Opens for appending, creating a missing file. A name that already names something else than
// a regular file is not even opened: opening a device can act on it (a serial line, a tape).
// Should it be swapped for one between the look and the open, the open neither waits for a
// FIFO's reader nor takes a terminal as the program's own, and the check after the open closes
// it unwritten. A symbolic link is followed by the settings file's rule (shell::WriteTarget):
// only the user's own link in a folder no other user can change, since in /tmp another user's
// link could point the records into any file the user may write. A refused link fails like a
// permission (EACCES, as the kernel's protected_symlinks says it), and its target is opened
// without following a link that appears meanwhile.
// Returns the descriptor, or -1 with `error` set.
int OpenForAppend(const std::string& fileName, LogError& error) {
  // A name with a NUL byte would silently open a shorter name: treat it as unopenable.
  if (fileName.empty() || fileName.find('\0') != std::string::npos) {
    error = {LogFault::CannotOpen, fileName.empty() ? ENOENT : EINVAL};
    return -1;
  }
  const std::optional<std::filesystem::path> name = logfs::PathOf(fileName);
  if (!name) {
    error = {LogFault::CannotOpen, EINVAL};
    return -1;
  }
  const std::optional<std::filesystem::path> target = shell::WriteTarget(*name);
  if (!target) {
    error = {LogFault::CannotOpen, EACCES};
    return -1;
  }
  if (logfs::NamesNonRegular(*target)) {
    error = {LogFault::NotRegularFile, 0};
    return -1;
  }
  int code = 0;
  int fd = -1;
  do {
    fd = logfs::OpenForAppend(*target, code);
  } while (fd < 0 && code == EINTR);
  if (fd < 0) {
    error = {LogFault::CannotOpen, code};
    return -1;
  }
  const logfs::Kind kind = logfs::KindOf(fd);
  if (kind.code != 0) {
    error = {LogFault::CannotOpen, kind.code};
  } else if (!kind.regular) {
    error = {LogFault::NotRegularFile, 0};
  } else if ((code = logfs::MakeBlocking(fd)) != 0) {
    error = {LogFault::CannotOpen, code};
  } else {
    return fd;
  }
  logfs::Close(fd);
  return -1;
}

// Writes all of `bytes`, resuming after partial writes and interruptions. Returns how many
// bytes reached the file; fewer than all means the write failed, with `code` its error (0
// when the system gave none).
std::size_t WriteAll(int fd, std::string_view bytes, int& code) {
  std::size_t done = 0;
  code = 0;
  while (done < bytes.size()) {
    const logfs::Written written = logfs::WriteAtEnd(fd, bytes.substr(done));
    done += written.count;
    if (written.code == EINTR && written.count == 0) continue;
    if (written.code != 0) {
      code = written.code;
      break;
    }
    if (written.count == 0) break;  // nothing taken without an error would never progress
  }
  return done;
}

// Takes back the `partial` bytes of a failed record. Writes go to the end of the file, so
// they are its last bytes; nothing before them is ever cut.
void TakeBackPartialRecord(int fd, std::size_t partial) {
  if (partial == 0) return;
  const std::optional<std::uint64_t> size = logfs::SizeOf(fd);
  if (!size || *size < partial) return;  // shortened by someone else meanwhile: leave it alone
  while (logfs::CutTo(fd, *size - partial) == EINTR) {
  }
}

}  // namespace

LogFile::~LogFile() {
  close();
}

void LogFile::close() {
  closeRequested_ = false;
  if (fd_ < 0) return;
  logfs::Close(fd_);
  fd_ = -1;
}

bool LogFile::append(const std::string& fileName, std::string_view record) {
  if (fd_ < 0) {
    fd_ = OpenForAppend(fileName, error_);
    if (fd_ < 0) return false;  // tried again at the next record
  }

  int code = 0;
  const std::size_t done = WriteAll(fd_, record, code);
  const bool written = done == record.size();
  if (written) {
    error_ = {};
  } else {
    // Disk full, I/O error, file gone: keep only whole lines and start afresh next time.
    TakeBackPartialRecord(fd_, done);
    error_ = {LogFault::CannotWrite, code};
  }
  if (!written || closeRequested_) close();
  return written;
}

}  // namespace kl::acquisition
