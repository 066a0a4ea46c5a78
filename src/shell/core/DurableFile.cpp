// SPDX-License-Identifier: GPL-3.0-or-later
// The durable file's rules, for every platform; the system calls are DurableFileSystem.h's.

#include "shell/core/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>

#include "shell/core/DurableFileSystem.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// Closes a file when it leaves scope.
class OpenFile {
 public:
  explicit OpenFile(fsys::FileId file) : file_(file) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { reset(); }
  fsys::FileId get() const { return file_; }
  bool valid() const { return file_ != fsys::kNoFile; }
  // Closes now; false when the close reported an error (a late write error, for instance).
  bool reset() {
    const fsys::FileId file = file_;
    file_ = fsys::kNoFile;
    return file == fsys::kNoFile || fsys::Close(file);
  }

 private:
  fsys::FileId file_;
};

bool WriteAll(fsys::FileId file, std::string_view data) {
  std::uint64_t offset = 0;
  while (!data.empty()) {
    const fsys::Io written = fsys::WriteAt(file, data, offset);
    if (written.failed && written.code == EINTR) continue;
    if (written.failed || written.count == 0) return false;
    data.remove_prefix(written.count);
    offset += written.count;
  }
  return true;
}

// The content, its length and the sync, in this order: a file that is renamed into place is
// whole on disk.
bool WriteWhole(fsys::FileId file, std::string_view content) {
  return WriteAll(file, content) && fsys::SetLength(file, content.size()) && fsys::Sync(file);
}

// Removes the temporary files of name in folder whose process was ended mid-save (a kill or a
// power cut between creating and renaming). A process that still exists (of any user) may be
// saving right now, so its file stays. Only regular files of that exact name pattern.
void RemoveLeftoverTemporaries(const fs::path& folder, const fs::path& name) {
  std::error_code error;
  const std::string nameText = Utf8Path(name);
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::optional<unsigned long> owner =
        TemporaryOwner(Utf8Path(entry.path().filename()), nameText);
    if (!owner || !fsys::ProcessIsGone(*owner)) continue;
    std::error_code ignored;
    if (fs::symlink_status(entry.path(), ignored).type() == fs::file_type::regular) {
      fsys::Remove(entry.path());
    }
  }
}

// Creates a new, empty temporary file in folder.
fs::path CreateTemporary(const fs::path& folder, const fs::path& name, fsys::FileId& file) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        folder / PathFromUtf8(TemporaryPrefix(Utf8Path(name)) + std::to_string(fsys::ProcessId()) +
                              "-" + std::to_string(counter.fetch_add(1)));
    bool existed = false;
    file = fsys::CreateNew(candidate, existed);
    if (file != fsys::kNoFile) return candidate;
    if (!existed) break;
  }
  return {};
}

enum class TemporaryResult { Done, Refused, Failed };

TemporaryResult ReplaceThroughTemporary(const fs::path& target, std::string_view content) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  RemoveLeftoverTemporaries(folder, target.filename());
  fsys::FileId raw = fsys::kNoFile;
  const fs::path temporary = CreateTemporary(folder, target.filename(), raw);
  if (temporary.empty()) return TemporaryResult::Refused;
  OpenFile file(raw);
  fsys::CopyOwnershipAndMode(file.get(), target);
  bool ok = WriteWhole(file.get(), content);
  ok = file.reset() && ok;
  ok = ok && fsys::RenameOver(temporary, target);
  if (!ok) {
    fsys::Remove(temporary);
    return TemporaryResult::Failed;
  }
  fsys::SyncFolder(folder);
  return TemporaryResult::Done;
}

bool RewriteInPlace(const fs::path& target, std::string_view content,
                    std::string_view previousContent) {
  // target is no link (WriteTarget resolved or refused them); one that appears now is not
  // followed.
  bool missing = false;
  bool created = false;
  fsys::FileId raw = fsys::OpenExisting(target, missing);
  if (raw == fsys::kNoFile && missing) {
    bool existed = false;
    raw = fsys::CreateNew(target, existed);
    created = raw != fsys::kNoFile;
  }
  OpenFile file(raw);
  if (!file.valid()) return false;
  if (WriteWhole(file.get(), content) && file.reset()) return true;
  if (created) {
    file.reset();
    fsys::Remove(target);
  } else {
    WriteWhole(file.get(), previousContent);  // best effort: put the old content back
  }
  return false;
}

}  // namespace

FileBytes ReadWholeFile(const fs::path& file) {
  FileBytes result;
  const fsys::Look look = fsys::LookAt(file);
  if (look.entry == fsys::Entry::Missing) return result;
  result.status = FileBytes::Status::Unreadable;
  result.code = look.code;
  if (look.entry != fsys::Entry::Regular) return result;  // a folder, a FIFO: never opened
  int code = 0;
  const OpenFile opened(fsys::OpenToRead(file, code));
  if (!opened.valid()) {
    result.code = code;
    return result;
  }
  // Swapped for something else between the look and the open: not read either.
  if (!fsys::IsRegular(opened.get())) return result;
  char buffer[65536];
  for (;;) {
    const fsys::Io got = fsys::ReadSome(opened.get(), buffer, sizeof buffer);
    if (got.failed && got.code == EINTR) continue;
    if (got.failed) {
      result.code = got.code;
      result.bytes.clear();
      return result;
    }
    if (got.count == 0) break;
    result.bytes.append(buffer, got.count);
  }
  result.status = FileBytes::Status::Read;
  return result;
}

ReplaceOutcome ReplaceFileContent(const fs::path& target, std::string_view content,
                                  std::string_view previousContent) {
  // A file marked read-only stays as it is, even where its folder would take a replacement.
  if (fsys::WriteRefused(target)) return ReplaceOutcome::Failed;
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

bool LinkMayBeFollowed(unsigned linkOwner, unsigned user, unsigned folderMode) {
  constexpr unsigned kSticky = 01000;
  constexpr unsigned kOthersWrite = 0002;
  const bool othersMayChangeFolder = (folderMode & (kSticky | kOthersWrite)) != 0;
  return linkOwner == user && !othersMayChangeFolder;
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TemporaryPrefix(std::string_view name) {
  std::string prefix(".");
  prefix.append(name).append(".tmp");
  return prefix;
}

std::optional<unsigned long> TemporaryOwner(std::string_view entry, std::string_view name) {
  const std::string prefix = TemporaryPrefix(name);
  if (!entry.starts_with(prefix)) return std::nullopt;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pidText = entry.substr(0, dash);
  const std::string_view counterText = entry.substr(dash + 1);
  auto allDigits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!allDigits(pidText) || !allDigits(counterText)) return std::nullopt;
  unsigned long pid = 0;
  const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  // Process ids are positive and fit a signed 32-bit number on every platform.
  if (error != std::errc() || pid == 0 || pid > 0x7FFFFFFFUL) return std::nullopt;
  return pid;
}

}  // namespace kl::shell
