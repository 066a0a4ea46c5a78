// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: CreateFileW with UTF-16 names, WriteFile, FlushFileBuffers, and ReplaceFileW (which
// keeps the old file's attributes and security) or MoveFileExW for a file that is new.

#include <windows.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <string>

#include "shell/core/DurableFile.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// Closes a handle when it leaves scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool reset() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WriteAll(HANDLE file, std::string_view data) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

bool WriteWhole(HANDLE file, std::string_view content) {
  return WriteAll(file, content) && ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

bool IsReadOnly(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A process that has ended cannot finish its save; one that still runs may be saving now.
bool ProcessIsGone(unsigned long pid) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return ended;
}

void RemoveLeftoverTemporaries(const fs::path& folder, const fs::path& name) {
  std::error_code error;
  const std::string nameText = Utf8Path(name);
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::optional<unsigned long> owner =
        TemporaryOwner(Utf8Path(entry.path().filename()), nameText);
    if (!owner || !ProcessIsGone(*owner)) continue;
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
      ::DeleteFileW(entry.path().c_str());
    }
  }
}

fs::path CreateTemporary(const fs::path& folder, const fs::path& name, HANDLE& file) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / PathFromUtf8(TemporaryPrefix(Utf8Path(name)) +
                                                     std::to_string(::GetCurrentProcessId()) + "-" +
                                                     std::to_string(counter.fetch_add(1)));
    file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return candidate;
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {};
}

enum class TemporaryResult { Done, Refused, Failed };

// Puts the written temporary file in target's place, durably.
bool PutInPlace(const fs::path& temporary, const fs::path& target) {
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
      ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
    return true;
  }
  return ::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

TemporaryResult ReplaceThroughTemporary(const fs::path& target, std::string_view content) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  RemoveLeftoverTemporaries(folder, target.filename());
  HANDLE raw = INVALID_HANDLE_VALUE;
  const fs::path temporary = CreateTemporary(folder, target.filename(), raw);
  if (temporary.empty()) return TemporaryResult::Refused;
  Handle file(raw);
  bool ok = WriteWhole(file.get(), content);
  ok = file.reset() && ok;
  ok = ok && PutInPlace(temporary, target);
  if (!ok) {
    ::DeleteFileW(temporary.c_str());
    return TemporaryResult::Failed;
  }
  return TemporaryResult::Done;
}

bool RewriteInPlace(const fs::path& target, std::string_view content,
                    std::string_view previousContent) {
  bool created = false;
  // A link that appears now is not followed (WriteTarget refused every link before).
  HANDLE raw = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (raw == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    raw = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    created = raw != INVALID_HANDLE_VALUE;
  }
  Handle file(raw);
  if (!file.valid()) return false;
  if (WriteWhole(file.get(), content) && file.reset()) return true;
  if (created) {
    file.reset();
    ::DeleteFileW(target.c_str());
  } else {
    WriteWhole(file.get(), previousContent);  // best effort: put the old content back
  }
  return false;
}

}  // namespace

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

FileBytes ReadWholeFile(const fs::path& file) {
  FileBytes result;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return result;
  result.status = FileBytes::Status::Unreadable;
  if (error || status.type() != fs::file_type::regular) return result;
  const Handle handle(::CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    result.code = EACCES;  // sharing or permission: the common reasons here
    return result;
  }
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) {
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
  }
  result.status = FileBytes::Status::Read;
  return result;
}

ReplaceOutcome ReplaceFileContent(const fs::path& target, std::string_view content,
                                  std::string_view previousContent) {
  // A file marked read-only stays as it is, even where its folder would take a replacement.
  if (IsReadOnly(target)) return ReplaceOutcome::Failed;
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
