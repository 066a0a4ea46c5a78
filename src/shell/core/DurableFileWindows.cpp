// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: CreateFileW with UTF-16 names, WriteFile, FlushFileBuffers, and ReplaceFileW (which
// keeps the old file's attributes and security) or MoveFileExW for a file that is new.

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "shell/core/DurableFile.h"
#include "shell/core/DurableFileSystem.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// Closes a handle when it leaves scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(fsys::FileId file) {
  return reinterpret_cast<HANDLE>(file);
}

fsys::FileId IdOf(HANDLE handle) {
  return reinterpret_cast<fsys::FileId>(handle);
}

}  // namespace

namespace fsys {

Look LookAt(const fs::path& name) {
  std::error_code error;
  const fs::file_status status = fs::status(name, error);
  if (status.type() == fs::file_type::not_found) return {Entry::Missing, 0};
  if (error) return {Entry::Unknown, 0};
  return {status.type() == fs::file_type::regular ? Entry::Regular : Entry::Other, 0};
}

bool WriteRefused(const fs::path& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

FileId OpenToRead(const fs::path& name, int& code) {
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  code = handle == INVALID_HANDLE_VALUE ? EACCES : 0;  // sharing or permission, as a rule
  return IdOf(handle);
}

bool IsRegular(FileId file) {
  return ::GetFileType(HandleOf(file)) == FILE_TYPE_DISK;
}

Io ReadSome(FileId file, char* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(HandleOf(file), buffer, asked, &got, nullptr)) return {0, true, 0};
  return {got, false, 0};
}

Io WriteAt(FileId file, std::string_view bytes, std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
  DWORD written = 0;
  if (!::WriteFile(HandleOf(file), bytes.data(), chunk, &written, &at)) return {0, true, 0};
  return {written, false, 0};
}

bool SetLength(FileId file, std::uint64_t length) {
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(HandleOf(file), end, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(HandleOf(file));
}

bool Sync(FileId file) {
  return ::FlushFileBuffers(HandleOf(file)) != 0;
}

bool Close(FileId file) {
  return ::CloseHandle(HandleOf(file)) != 0;
}

FileId CreateNew(const fs::path& name, bool& existed) {
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  existed = handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS;
  return IdOf(handle);
}

FileId OpenExisting(const fs::path& name, bool& missing) {
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  missing = handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND;
  return IdOf(handle);
}

void CopyOwnershipAndMode(FileId /*file*/, const fs::path& /*old*/) {
  // ReplaceFileW carries the old file's attributes and security over itself.
}

bool RenameOver(const fs::path& temporary, const fs::path& target) {
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
    return true;
  }
  return ::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void SyncFolder(const fs::path& /*folder*/) {
  // ReplaceFileW and MOVEFILE_WRITE_THROUGH return once the rename is on disk.
}

void Remove(const fs::path& name) {
  ::DeleteFileW(name.c_str());
}

unsigned long ProcessId() {
  return ::GetCurrentProcessId();
}

bool ProcessIsGone(unsigned long pid) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

}  // namespace fsys

std::optional<fs::path> WriteTarget(const fs::path& path) {
  // Windows has no owner rule for links that a program could check cheaply; a settings file
  // that is a link (or another reparse point) is therefore not written at all.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::nullopt;
  }
  return path;
}

bool UserMayWrite(const fs::path& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
    const Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
  }
  // Access rules on Windows are lists that only an attempt answers reliably: create a file
  // that vanishes when it is closed.
  const fs::path probe = path / (L".kl709r-pc-probe" + std::to_wstring(::GetCurrentProcessId()));
  const Handle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return file.valid();
}

}  // namespace kl::shell
