// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: CreateFileW with FILE_APPEND_DATA (every write lands at the end of the file, as with
// O_APPEND) and share flags that let other programs read, rename or delete the file while it
// grows; one WriteFile per record; a failed record is cut off again with SetEndOfFile. The
// handle is kept as a C runtime descriptor (_open_osfhandle), so the class looks the same on
// every platform.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include <filesystem>

#include "acquisition/core/LogFile.h"
#include "platform/WindowsText.h"
#include "shell/core/DurableFile.h"

namespace kl::acquisition {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// LogError carries errno values on every platform; these are the Windows errors a log file
// meets, each with the errno of the same meaning.
int ErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Whether the thing behind a handle is a file on a disk (not a console, printer port, serial
// line, pipe or folder).
bool IsRegularFile(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A name that exists but is no regular file is not opened for writing at all. The look is
// taken through a handle without read or write access, which acts on no device.
bool NamesSomethingElse(const std::wstring& name) {
  const HANDLE probe = ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;  // missing: it is created below
  const bool other = !IsRegularFile(probe);
  ::CloseHandle(probe);
  return other;
}

int OpenForAppend(const std::string& fileName, LogError& error) {
  if (fileName.empty() || fileName.find('\0') != std::string::npos) {
    error = {LogFault::CannotOpen, fileName.empty() ? ENOENT : EINVAL};
    return -1;
  }
  const std::wstring name = platform::WideFromUtf8(fileName);
  if (name.empty()) {  // not UTF-8: no file has this name
    error = {LogFault::CannotOpen, EINVAL};
    return -1;
  }
  // A link (or another reparse point) is not followed, as for the settings file: Windows has
  // no owner rule for links that could be checked cheaply.
  if (!shell::WriteTarget(std::filesystem::path(name))) {
    error = {LogFault::CannotOpen, EACCES};
    return -1;
  }
  if (NamesSomethingElse(name)) {
    error = {LogFault::NotRegularFile, 0};
    return -1;
  }
  const HANDLE handle =
      ::CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = {LogFault::CannotOpen, ErrnoFrom(::GetLastError())};
    return -1;
  }
  if (!IsRegularFile(handle)) {  // swapped for something else since the look above
    ::CloseHandle(handle);
    error = {LogFault::NotRegularFile, 0};
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    error = {LogFault::CannotOpen, EMFILE};
  }
  return fd;
}

// One WriteFile per record; a disk file takes it whole or reports an error. Returns how many
// bytes reached the file and, when not all, the errno of the failure.
std::size_t WriteRecord(HANDLE handle, std::string_view bytes, int& code) {
  code = 0;
  DWORD written = 0;
  if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    code = ErrnoFrom(::GetLastError());
  } else if (written < bytes.size()) {
    code = ENOSPC;
  }
  return written;
}

// Cuts the `partial` bytes of a failed record off the end again. The append handle may not
// change the file's length, so a second handle to the same file does it.
void TakeBackPartialRecord(HANDLE handle, std::size_t partial) {
  LARGE_INTEGER size{};
  if (partial == 0 || !::GetFileSizeEx(handle, &size)) return;
  if (size.QuadPart < static_cast<LONGLONG>(partial)) return;  // shortened by someone else
  const HANDLE cutter = ::ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0);
  if (cutter == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER end{};
  end.QuadPart = size.QuadPart - static_cast<LONGLONG>(partial);
  if (::SetFilePointerEx(cutter, end, nullptr, FILE_BEGIN)) ::SetEndOfFile(cutter);
  ::CloseHandle(cutter);
}

}  // namespace

LogFile::~LogFile() {
  close();
}

void LogFile::close() {
  closeRequested_ = false;
  if (fd_ < 0) return;
  ::_close(fd_);  // closes the handle as well
  fd_ = -1;
}

bool LogFile::append(const std::string& fileName, std::string_view record) {
  if (fd_ < 0) {
    fd_ = OpenForAppend(fileName, error_);
    if (fd_ < 0) return false;  // tried again at the next record
  }

  int code = 0;
  const std::size_t done = WriteRecord(HandleOf(fd_), record, code);
  const bool written = done == record.size();
  if (written) {
    error_ = {};
  } else {
    // Disk full, I/O error, file gone: keep only whole lines and start afresh next time.
    TakeBackPartialRecord(HandleOf(fd_), done);
    error_ = {LogFault::CannotWrite, code};
  }
  if (!written || closeRequested_) close();
  return written;
}

}  // namespace kl::acquisition
