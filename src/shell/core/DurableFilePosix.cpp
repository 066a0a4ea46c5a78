// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: descriptors, pwrite, fsync, rename; links checked with lstat.

#include "shell/core/DurableFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace kl::shell {
namespace {

// Closes a descriptor when it leaves scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool reset() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data, off_t offset) {
  while (!data.empty()) {
    const ssize_t written = ::pwrite(fd, data.data(), data.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

bool WriteWhole(int fd, std::string_view content) {
  return WriteAll(fd, content, 0) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
         ::fsync(fd) == 0;
}

// Gives the replacement the old file's permission bits and, where allowed, its owner. Both
// are best effort: some file systems keep neither, and the content matters more.
void CopyOwnershipAndMode(int fd, const std::filesystem::path& old) {
  struct stat info {};
  if (::lstat(old.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const int ownerKept = ::fchown(fd, info.st_uid, info.st_gid);
  const int modeKept = ::fchmod(fd, info.st_mode & 07777);
  (void)ownerKept;
  (void)modeKept;
}

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void SyncFolder(const std::filesystem::path& folder) {
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

// A process that no longer exists cannot finish its save: its temporary file is rubbish. A
// process that exists (of any user) may be saving right now, so its file stays.
bool ProcessIsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of name in folder whose process was ended mid-save (a kill or a
// power cut between creating and renaming). Only regular files of that exact name pattern.
void RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                               const std::filesystem::path& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::optional<unsigned long> owner =
        TemporaryOwner(entry.path().filename().string(), name.string());
    if (!owner || !ProcessIsGone(static_cast<pid_t>(*owner))) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ::unlink(entry.path().c_str());
    }
  }
}

// Creates a new, empty temporary file in folder; mode is applied through the umask.
std::filesystem::path CreateTemporary(const std::filesystem::path& folder,
                                      const std::filesystem::path& name, int& fd) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        folder / (TemporaryPrefix(name.string()) + std::to_string(::getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)));
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return candidate;
    if (errno != EEXIST) break;
  }
  return {};
}

enum class TemporaryResult { Done, Refused, Failed };

TemporaryResult ReplaceThroughTemporary(const std::filesystem::path& target,
                                        std::string_view content) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  RemoveLeftoverTemporaries(folder, target.filename());
  int rawFd = -1;
  const std::filesystem::path temporary = CreateTemporary(folder, target.filename(), rawFd);
  if (temporary.empty()) return TemporaryResult::Refused;
  Fd fd(rawFd);
  CopyOwnershipAndMode(fd.get(), target);
  bool ok = WriteWhole(fd.get(), content);
  ok = fd.reset() && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return TemporaryResult::Failed;
  }
  SyncFolder(folder);
  return TemporaryResult::Done;
}

bool RewriteInPlace(const std::filesystem::path& target, std::string_view content,
                    std::string_view previousContent) {
  bool created = false;
  // target is no link (WriteTarget resolved them); one that appears now is not followed.
  int rawFd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (rawFd < 0 && errno == ENOENT) {
    rawFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    created = rawFd >= 0;
  }
  if (rawFd < 0) return false;
  Fd fd(rawFd);
  if (WriteWhole(fd.get(), content) && fd.reset()) return true;
  if (created) {
    ::unlink(target.c_str());
  } else {
    WriteWhole(fd.get(), previousContent);  // best effort: put the old content back
  }
  return false;
}

}  // namespace

std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit for a chain of links
    struct stat link {};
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
    current = next.is_absolute() ? next : folder / next;
  }
  return std::nullopt;
}

bool UserMayWrite(const std::filesystem::path& path) {
  return !path.empty() && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FileBytes ReadWholeFile(const std::filesystem::path& file) {
  FileBytes result;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return result;
    result.status = FileBytes::Status::Unreadable;
    result.code = errno;
    return result;
  }
  result.status = FileBytes::Status::Unreadable;
  if (!S_ISREG(info.st_mode)) return result;  // a folder, a FIFO, a device: never opened
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    result.code = errno;
    return result;
  }
  // Swapped for something else between the check and the open: not read either.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.code = errno;
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  result.status = FileBytes::Status::Read;
  return result;
}

ReplaceOutcome ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                                  std::string_view previousContent) {
  // A file marked read-only stays as it is, even where its folder would take a replacement.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    return ReplaceOutcome::Failed;
  }
  switch (ReplaceThroughTemporary(target, content)) {
    case TemporaryResult::Done:
      return ReplaceOutcome::Replaced;
    case TemporaryResult::Failed:
      return ReplaceOutcome::Failed;
    case TemporaryResult::Refused:
      break;  // a folder that takes no new file may still let the file itself be rewritten
  }
  if (RewriteInPlace(target, content, previousContent)) return ReplaceOutcome::RewrittenInPlace;
  return ReplaceOutcome::Failed;
}

}  // namespace kl::shell
