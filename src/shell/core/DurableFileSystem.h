// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating system's part of reading and replacing a file: one call each, no decisions.
// Every rule (what is refused, what is retried, the order of write, sync and rename, what is
// cleaned up after a failure) is DurableFile.cpp's. One implementation per platform:
// DurableFilePosix.cpp (descriptors, pwrite, fsync, rename) and DurableFileWindows.cpp
// (CreateFileW, FlushFileBuffers, ReplaceFileW / MoveFileExW).
// Error codes are errno values where the system gives one, else 0; EINTR means "call again".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kl::shell::fsys {

// An open file: a descriptor on POSIX, a HANDLE on Windows; kNoFile for none.
using FileId = std::intptr_t;
inline constexpr FileId kNoFile = -1;

// What a name is, following links.
enum class Entry { Missing, Regular, Other, Unknown };
struct Look {
  Entry entry = Entry::Unknown;
  int code = 0;  // Unknown: why the system could not tell
};
Look LookAt(const std::filesystem::path& name);

// Whether the file exists and this process may not write it (a read-only file).
bool WriteRefused(const std::filesystem::path& name);

// Opens for reading without waiting for a FIFO's writer.
FileId OpenToRead(const std::filesystem::path& name, int& code);
// Whether an open file is a regular file.
bool IsRegular(FileId file);

// One call each; `count` is what was moved, `failed` with `code` when the call failed.
struct Io {
  std::size_t count = 0;
  bool failed = false;
  int code = 0;
};
Io ReadSome(FileId file, char* buffer, std::size_t size);
Io WriteAt(FileId file, std::string_view bytes, std::uint64_t offset);

bool SetLength(FileId file, std::uint64_t length);
bool Sync(FileId file);
bool Close(FileId file);

// Creates a new empty file for writing (mode 0666 less the umask); `existed` tells that the
// name was taken. A link at the name is never followed.
FileId CreateNew(const std::filesystem::path& name, bool& existed);
// Opens an existing file for writing without following a link; `missing` when there is none.
FileId OpenExisting(const std::filesystem::path& name, bool& missing);

// Gives a new file the old file's owner and permission bits where the platform's replace does
// not carry them over by itself; best effort.
void CopyOwnershipAndMode(FileId file, const std::filesystem::path& old);
// Puts temporary in target's place in one step.
bool RenameOver(const std::filesystem::path& temporary, const std::filesystem::path& target);
// Makes a rename in folder durable where the rename itself does not.
void SyncFolder(const std::filesystem::path& folder);
void Remove(const std::filesystem::path& name);

unsigned long ProcessId();
// Whether the process has ended for sure (one of any user that still runs is not gone).
bool ProcessIsGone(unsigned long pid);

}  // namespace kl::shell::fsys
