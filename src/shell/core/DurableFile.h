// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a small file whole, and replacing its whole content so that it is on disk when the call
// returns and the file is never left half-written when a write fails. The rules are
// DurableFile.cpp's, for every platform; the system calls (DurableFileSystem.h) one file per
// platform: DurableFilePosix.cpp (descriptors, fsync, rename) and DurableFileWindows.cpp
// (CreateFileW, FlushFileBuffers, ReplaceFileW / MoveFileExW), which also hold the platform's
// link rule (WriteTarget) and write check (UserMayWrite); file names are
// std::filesystem::path, which is UTF-16 on Windows.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kl::shell {

enum class ReplaceOutcome {
  Replaced,          // a temporary file beside it was written, synced and renamed over it
  RewrittenInPlace,  // the folder refused the temporary file; the file itself was rewritten
  Failed,            // nothing could be written; the file keeps its old content
};

// The whole content of a regular file. Anything else at the path (a folder, a pipe, a
// device) counts as unreadable, so that reading never blocks or runs without end.
struct FileBytes {
  enum class Status { Read, Missing, Unreadable };
  Status status = Status::Missing;
  std::string bytes;
  // Unreadable: the failed call's errno, or 0 when the name is no regular file.
  int code = 0;
};
FileBytes ReadWholeFile(const std::filesystem::path& file);

// The file that a write to path lands in: path itself when it is no symbolic link, else where
// its chain of links ends. nullopt when a link in the chain may not be followed (see
// LinkMayBeFollowed) or the chain does not end; such a file is not written at all.
std::optional<std::filesystem::path> WriteTarget(const std::filesystem::path& path);

// A symbolic link is written through only when the user owns it and it lies in a folder that
// no other user can change: neither sticky nor writable by everyone. Otherwise another user
// could point the user's settings at any file the user may write.
bool LinkMayBeFollowed(unsigned linkOwner, unsigned user, unsigned folderMode);

// Writes content as the new content of target (created when missing). previousContent is
// what target holds now; it is written back when an in-place rewrite fails half-way. The old
// file's permission bits are kept; a file this process may not write is not replaced. No
// temporary file is left behind, and temporary files of target's name that a killed process
// left behind are removed first.
ReplaceOutcome ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                                  std::string_view previousContent);

// Whether the user running the program may write the file at path, or, for a folder, create
// files in it.
bool UserMayWrite(const std::filesystem::path& path);

// The path as UTF-8 text, for messages (std::filesystem::path::string() would use the Windows
// code page there, which cannot hold every name).
std::string Utf8Path(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view text);

// A replacement is written to ".<name>.tmp<process id>-<counter>" beside the file first.
std::string TemporaryPrefix(std::string_view name);
// The process id in entry when it is such a temporary file of name; nullopt otherwise.
std::optional<unsigned long> TemporaryOwner(std::string_view entry, std::string_view name);

}  // namespace kl::shell
