// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: descriptors, pwrite, fsync, rename; links checked with lstat.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/core/DurableFile.h"
#include "shell/core/DurableFileSystem.h"

namespace kl::shell {

namespace fsys {

namespace {
int Fd(FileId file) {
  return static_cast<int>(file);
}
}  // namespace

Look LookAt(const std::filesystem::path& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    // A missing name is Missing with no code; any other failure of stat is Unknown and keeps
    // errno.
    return errno == ENOENT ? Look{Entry::Missing, 0} : Look{Entry::Unknown, errno};
  }
  // stat follows links, so a link to a regular file counts as Regular.
  return {S_ISREG(info.st_mode) ? Entry::Regular : Entry::Other, 0};
}

bool WriteRefused(const std::filesystem::path& name) {
  // AT_EACCESS checks with the effective ids; a missing name is not refused, so that it can still
  // be created.
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

FileId OpenToRead(const std::filesystem::path& name, int& code) {
  // O_NONBLOCK makes opening a FIFO that has no writer return at once instead of waiting.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  code = fd < 0 ? errno : 0;
  return fd;
}

bool IsRegular(FileId file) {
  struct stat info {};
  return ::fstat(Fd(file), &info) == 0 && S_ISREG(info.st_mode);
}

Io ReadSome(FileId file, char* buffer, std::size_t size) {
  const ssize_t got = ::read(Fd(file), buffer, size);
  if (got < 0) return {0, true, errno};
  return {static_cast<std::size_t>(got), false, 0};
}

Io WriteAt(FileId file, std::string_view bytes, std::uint64_t offset) {
  // pwrite does not move the file position and may write fewer bytes than asked; count tells the
  // caller where to continue.
  const ssize_t written =
      ::pwrite(Fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (written < 0) return {0, true, errno};
  return {static_cast<std::size_t>(written), false, 0};
}

bool SetLength(FileId file, std::uint64_t length) {
  return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0;
}

bool Sync(FileId file) {
  return ::fsync(Fd(file)) == 0;
}

bool Close(FileId file) {
  return ::close(Fd(file)) == 0;
}

FileId CreateNew(const std::filesystem::path& name, bool& existed) {
  // O_EXCL with O_NOFOLLOW fails on any existing name, a link included, so a name already taken is
  // never written through.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  existed = fd < 0 && errno == EEXIST;
  return fd;
}

FileId OpenExisting(const std::filesystem::path& name, bool& missing) {
  // O_NOFOLLOW makes the open fail when the name is a symbolic link, so an in-place rewrite never
  // goes through a link.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  missing = fd < 0 && errno == ENOENT;
  return fd;
}

void CopyOwnershipAndMode(FileId file, const std::filesystem::path& old) {
  struct stat info {};
  // lstat, not stat: when old is a link or no regular file, nothing is copied.
  if (::lstat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const int ownerKept = ::fchown(Fd(file), info.st_uid, info.st_gid);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
  const int modeKept = ::fchmod(Fd(file), info.st_mode & 07777);
  (void)ownerKept;  // some file systems keep neither; the content matters more
  (void)modeKept;
}

bool RenameOver(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
  // Syncing the folder itself makes the new directory entry that a rename left durable.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void Remove(const std::filesystem::path& name) {
  ::unlink(name.c_str());
}

unsigned long ProcessId() {
  return static_cast<unsigned long>(::getpid());
}

bool ProcessIsGone(unsigned long pid) {
  // Signal 0 only checks; EPERM means the process runs under another user, so only ESRCH counts as
  // gone.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace fsys

std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit for a chain of links
    struct stat link {};
    // A missing name or one that is no link ends the chain, so a missing final name is written as
    // a new file.
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    const std::filesystem::path folder =
        current.has_parent_path() ? current.parent_path() : std::filesystem::path(".");
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 ||
        !LinkMayBeFollowed(link.st_uid, ::geteuid(), folderInfo.st_mode)) {
      return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) return std::nullopt;
    // A relative link is resolved against the link's folder: "/home/u/a.ini" pointing to
    // "conf/a.ini" gives "/home/u/conf/a.ini".
    current = next.is_absolute() ? next : folder / next;
  }
  return std::nullopt;
}

bool UserMayWrite(const std::filesystem::path& path) {
  return !path.empty() && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace kl::shell
