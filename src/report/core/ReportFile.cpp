// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportFile.h"

#include <filesystem>
#include <system_error>

#include "shell/core/DurableFile.h"

namespace kl::report {
namespace {

WriteOutcome Refused(std::string reason) {
  return WriteOutcome{false, std::move(reason)};
}

}  // namespace

WriteOutcome WriteReportFile(std::string_view path, std::string_view bytes) {
  namespace fs = std::filesystem;
  const fs::path name = shell::PathFromUtf8(path);
  // A path ending in a separator, such as "out/", has no file name and is refused.
  if (name.empty() || !name.has_filename()) return Refused("no file name");
  const std::optional<fs::path> target = shell::WriteTarget(name);
  if (!target) return Refused("a symbolic link that is not followed");
  // A bare name such as "report.pdf" has no parent, so the current folder is checked.
  const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(folder, error)) return Refused("the folder does not exist");
  const fs::file_status status = fs::symlink_status(*target, error);
  const bool exists = fs::exists(status);
  // An existing folder, FIFO or device is refused here before anything is written.
  if (exists && !fs::is_regular_file(status)) return Refused("not a regular file");
  std::string previous;
  if (exists) {
    shell::FileBytes old = shell::ReadWholeFile(*target);
    // An existing file that cannot be read is refused. Its bytes are otherwise handed to
    // ReplaceFileContent.
    if (old.status != shell::FileBytes::Status::Read) return Refused("permission denied");
    previous = std::move(old.bytes);
  }
  // An existing file is checked for write permission; a new one is checked through its folder.
  if (!shell::UserMayWrite(exists ? *target : folder)) return Refused("permission denied");
  if (shell::ReplaceFileContent(*target, bytes, previous) == shell::ReplaceOutcome::Failed) {
    return Refused("the file could not be written");
  }
  return WriteOutcome{true, {}};
}

}  // namespace kl::report
