// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: open(2) with O_APPEND, one write(2) per call, ftruncate(2) to take a record back.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "acquisition/core/LogFileSystem.h"

namespace kl::acquisition::logfs {

std::optional<std::filesystem::path> PathOf(const std::string& fileName) {
  return std::filesystem::path(fileName);
}

bool NamesNonRegular(const std::filesystem::path& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

int OpenForAppend(const std::filesystem::path& name, int& code) {
  // O_NONBLOCK: a FIFO without a reader does not hang the open; O_NOCTTY: a terminal does not
  // become the program's own.
  const int fd =
      ::open(name.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  code = fd < 0 ? errno : 0;
  return fd;
}

Kind KindOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {false, errno};
  return {S_ISREG(info.st_mode), 0};
}

int MakeBlocking(int fd) {
  // Regular files ignore O_NONBLOCK; cleared all the same so that writes are plain ones.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return 0;
  return errno;
}

Written WriteAtEnd(int fd, std::string_view bytes) {
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  if (written < 0) return {0, errno};
  return {static_cast<std::size_t>(written), 0};
}

std::optional<std::uint64_t> SizeOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

int CutTo(int fd, std::uint64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

void Close(int fd) {
  ::close(fd);  // not retried on EINTR: the descriptor is released either way on Linux
}

}  // namespace kl::acquisition::logfs
