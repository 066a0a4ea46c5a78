#pragma once
// Reading a small file whole, and replacing its whole content so that it is on disk when the call
// returns and the file is never left half-written when a write fails.

#include <filesystem>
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
};
FileBytes readWholeFile(const std::filesystem::path& file);

// Writes content as the new content of target (created when missing). previousContent is
// what target holds now; it is written back when an in-place rewrite fails half-way. The old
// file's permission bits are kept; a file this process may not write is not replaced. No
// temporary file is left behind.
ReplaceOutcome replaceFileContent(const std::filesystem::path& target, std::string_view content,
                                  std::string_view previousContent);

}  // namespace kl::shell
