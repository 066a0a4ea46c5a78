// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: CreateFileW with FILE_APPEND_DATA (every write lands at the end of the file, as with
// O_APPEND) and share flags that let other programs read, rename or delete the file while it
// grows; one WriteFile per call; a failed record is cut off again with SetEndOfFile. The
// handle is kept as a C runtime descriptor (_open_osfhandle), so the class looks the same on
// every platform.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "acquisition/core/LogFileSystem.h"
#include "platform/WindowsText.h"

namespace kl::acquisition::logfs {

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

}  // namespace

std::optional<std::filesystem::path> PathOf(const std::string& fileName) {
  const std::wstring name = platform::WideFromUtf8(fileName);
  if (name.empty()) return std::nullopt;  // not UTF-8: no file has this name
  return std::filesystem::path(name);
}

bool NamesNonRegular(const std::filesystem::path& name) {
  // The look is taken through a handle without read or write access, which acts on no device.
  const HANDLE probe = ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;  // missing: the open creates it
  const bool other = !IsRegularFile(probe);
  ::CloseHandle(probe);
  return other;
}

int OpenForAppend(const std::filesystem::path& name, int& code) {
  const HANDLE handle =
      ::CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    code = ErrnoFrom(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    code = EMFILE;
    return -1;
  }
  code = 0;
  return fd;
}

Kind KindOf(int fd) {
  return {IsRegularFile(HandleOf(fd)), 0};
}

int MakeBlocking(int /*fd*/) {
  return 0;  // the handle was opened for plain synchronous writes
}

Written WriteAtEnd(int fd, std::string_view bytes) {
  DWORD written = 0;
  if (!::WriteFile(HandleOf(fd), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr)) {
    return {written, ErrnoFrom(::GetLastError())};
  }
  // A disk file takes a write whole or reports an error: less without one means a full disk.
  return {written, written < bytes.size() ? ENOSPC : 0};
}

std::optional<std::uint64_t> SizeOf(int fd) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

int CutTo(int fd, std::uint64_t length) {
  // The append handle may not change the file's length, so a second handle to the file does it.
  const HANDLE cutter = ::ReOpenFile(HandleOf(fd), GENERIC_WRITE, kShareAll, 0);
  if (cutter == INVALID_HANDLE_VALUE) return EIO;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  const bool cut = ::SetFilePointerEx(cutter, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(cutter);
  ::CloseHandle(cutter);
  return cut ? 0 : EIO;
}

void Close(int fd) {
  ::_close(fd);  // closes the handle as well
}

}  // namespace kl::acquisition::logfs
