// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: open(2) with O_APPEND, one write(2) per record, ftruncate(2) to take a record back.

#include "acquisition/core/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "shell/core/DurableFile.h"

namespace kl::acquisition {

namespace {

// Opens for appending, creating a missing file (mode 0666 less the umask). A name that
// already names something else than a regular file is not even opened: opening a device can
// act on it (a serial line, a tape). Should it be swapped for one between the check and the
// open, O_NONBLOCK keeps the open of a FIFO without a reader from hanging, O_NOCTTY keeps a
// terminal from becoming the program's own, and the check after the open closes it unwritten.
// A symbolic link is followed by the settings file's rule (shell::WriteTarget): only the
// user's own link in a folder no other user can change, since in /tmp another user's link
// could point the records into any file the user may write. A refused link fails like a
// permission (EACCES, as the kernel's protected_symlinks says it), and its target is opened
// without following a link that appears meanwhile.
// Returns the descriptor, or -1 with `error` set.
int OpenForAppend(const std::string& fileName, LogError& error) {
  // A name with a NUL byte would silently open a shorter name: treat it as unopenable.
  if (fileName.empty() || fileName.find('\0') != std::string::npos) {
    error = {LogFault::CannotOpen, fileName.empty() ? ENOENT : EINVAL};
    return -1;
  }
  const std::optional<std::filesystem::path> target = shell::WriteTarget(fileName);
  if (!target) {
    error = {LogFault::CannotOpen, EACCES};
    return -1;
  }
  struct stat info {};
  if (::stat(target->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = {LogFault::NotRegularFile, 0};
    return -1;
  }
  int fd;
  do {
    fd = ::open(target->c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = {LogFault::CannotOpen, errno};
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    error = {LogFault::CannotOpen, errno};
  } else if (!S_ISREG(info.st_mode)) {
    error = {LogFault::NotRegularFile, 0};
  } else {
    // Regular files ignore O_NONBLOCK; cleared all the same so that writes are plain ones.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    error = {LogFault::CannotOpen, errno};
  }
  ::close(fd);
  return -1;
}

// Writes all of `bytes`, resuming after partial writes and interruptions. Returns how many
// bytes reached the file; fewer than all means the write failed, with `code` its errno (0
// when the system gave none).
std::size_t WriteAll(int fd, std::string_view bytes, int& code) {
  std::size_t done = 0;
  code = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) code = errno;
    if (written <= 0) break;  // 0 for a non-empty write would never make progress
    done += static_cast<std::size_t>(written);
  }
  return done;
}

// Takes back the `partial` bytes of a failed record. Writes go to the end of the file, so
// they are its last bytes; nothing before them is ever cut.
void TakeBackPartialRecord(int fd, std::size_t partial) {
  struct stat info {};
  if (partial == 0 || ::fstat(fd, &info) != 0) return;
  const auto taken = static_cast<off_t>(partial);
  if (info.st_size < taken) return;  // shortened by someone else meanwhile: leave it alone
  while (::ftruncate(fd, info.st_size - taken) != 0 && errno == EINTR) {
  }
}

}  // namespace

LogFile::~LogFile() {
  close();
}

void LogFile::close() {
  closeRequested_ = false;
  if (fd_ < 0) return;
  ::close(fd_);  // not retried on EINTR: the descriptor is released either way on Linux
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
