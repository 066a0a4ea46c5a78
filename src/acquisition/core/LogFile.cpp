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

// Writes all of `bytes`, resuming after partial writes and interruptions. Returns how many
// bytes reached the file; fewer than all means the write failed.
std::size_t WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // 0 for a non-empty write would never make progress
    done += static_cast<std::size_t>(written);
  }
  return done;
}

// Takes back the `partial` bytes of a failed record. Writes go to the end of the file, so
// they are its last bytes; nothing before them is ever cut. Devices and pipes cannot be cut.
void TakeBackPartialRecord(int fd, std::size_t partial) {
  struct stat info {};
  if (partial == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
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
  if (fd_ < 0) return;
  ::close(fd_);  // not retried on EINTR: the descriptor is released either way on Linux
  fd_ = -1;
}

bool LogFile::append(const std::string& fileName, std::string_view record, bool& closeRequest) {
  if (fd_ < 0) {
    fd_ = OpenForAppend(fileName);
    if (fd_ < 0) return false;  // tried again at the next record
  }

  const std::size_t done = WriteAll(fd_, record);
  const bool written = done == record.size();
  if (!written) {
    // Disk full, I/O error, file gone: keep only whole lines and start afresh next time.
    TakeBackPartialRecord(fd_, done);
    close();
  }

  if (closeRequest) {
    close();
    closeRequest = false;
  }
  return written;
}

}  // namespace kl::acquisition
