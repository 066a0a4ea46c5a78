#include "acquisition/core/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kl::acquisition {

namespace {

// Opens for appending, creating a missing file (mode 0666 less the umask). O_NONBLOCK keeps
// the open of a FIFO without a reader from hanging the program; it is switched off again
// once the file is open so that writes behave as usual.
int OpenForAppend(const std::string& fileName) {
  // A name with a NUL byte would silently open a shorter name: treat it as unopenable.
  if (fileName.empty() || fileName.find('\0') != std::string::npos) return -1;
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes all of `bytes`, resuming after partial writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // 0 for a non-empty write would never make progress
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Size of a regular file, or -1 for anything that cannot be cut back (a device, a pipe).
off_t RegularFileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

// Takes back whatever part of a failed record reached the file. Only ever shortens the file
// to the size it had before the record, never below it.
void TakeBackPartialRecord(int fd, off_t sizeBefore) {
  if (sizeBefore < 0) return;
  const off_t sizeNow = RegularFileSize(fd);
  if (sizeNow > sizeBefore) {
    while (::ftruncate(fd, sizeBefore) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace

LogFile::~LogFile() {
  close();
}

void LogFile::close() {
  if (fd_ < 0) return;
  ::close(fd_);  // not retried on EINTR: the descriptor is released either way on Linux
  fd_ = -1;
}

bool LogFile::append(const std::string& fileName, std::string_view record, bool& closeRequest) {
  if (fd_ < 0) {
    fd_ = OpenForAppend(fileName);
    if (fd_ < 0) return false;  // tried again at the next record
  }

  const off_t sizeBefore = RegularFileSize(fd_);
  const bool written = WriteAll(fd_, record);
  if (!written) {
    // Disk full, I/O error, file gone: keep only whole lines and start afresh next time.
    TakeBackPartialRecord(fd_, sizeBefore);
    close();
  }

  if (closeRequest) {
    close();
    closeRequest = false;
  }
  return written;
}

}  // namespace kl::acquisition
