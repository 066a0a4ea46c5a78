// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating system's part of the log file: one call each, no decisions. Every rule (what is
// refused, which error a record reports, what is retried, what is taken back) is LogFile.cpp's.
// One implementation per platform: LogFilePosix.cpp (descriptors, O_APPEND, ftruncate) and
// LogFileWindows.cpp (CreateFileW with FILE_APPEND_DATA, kept as a C runtime descriptor).
// Error codes are errno values on every platform; EINTR means "interrupted, call again".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kl::acquisition::logfs {

// The name as a path; nullopt when no file can have it (on Windows: text that is no UTF-8).
std::optional<std::filesystem::path> PathOf(const std::string& fileName);

// Whether the name exists and is something else than a regular file (a folder, FIFO, device),
// looked at without opening it for reading or writing.
bool NamesNonRegular(const std::filesystem::path& name);

// Opens name for appending, created when missing (mode 0666 less the umask), without following
// a link, without waiting for a FIFO's reader. Returns the descriptor, or -1 with `code` set.
int OpenForAppend(const std::filesystem::path& name, int& code);

// What an open descriptor names: `regular` is set when it is a regular file; `code` is non-zero
// when the system could not tell.
struct Kind {
  bool regular = false;
  int code = 0;
};
Kind KindOf(int fd);

// Makes later writes plain blocking ones (the open asked for none). Returns 0 or the error.
int MakeBlocking(int fd);

// One write call at the end of the file: how many bytes it took and, when it failed (or took
// less than it was given without an error of its own), the error.
struct Written {
  std::size_t count = 0;
  int code = 0;
};
Written WriteAtEnd(int fd, std::string_view bytes);

// The file's length; nullopt when it cannot be read.
std::optional<std::uint64_t> SizeOf(int fd);
// Cuts the file to length. Returns 0 or the error.
int CutTo(int fd, std::uint64_t length);

void Close(int fd);

}  // namespace kl::acquisition::logfs
