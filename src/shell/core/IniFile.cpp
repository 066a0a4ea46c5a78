// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk: every read opens the file anew, every write replaces the whole
// file durably. The text rules themselves live in IniText.cpp.

#include "shell/core/IniFile.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "shell/core/DurableFile.h"

namespace kl::shell {
namespace {

// The settings as they stand: the file's bytes, or the starting values while it is missing.
FileBytes CurrentContent(const std::filesystem::path& path,
                         const std::filesystem::path& startingValues) {
  FileBytes file = ReadWholeFile(path);
  if (file.status != FileBytes::Status::Missing || startingValues.empty()) return file;
  FileBytes start = ReadWholeFile(startingValues);
  // Starting values that cannot be read are no settings at all, not a reason to refuse.
  if (start.status != FileBytes::Status::Read) start = FileBytes{};
  return start;
}

// Reading never fails: a missing or unreadable file is a file without keys.
std::optional<std::string> LookupInFile(const std::filesystem::path& path,
                                        const std::filesystem::path& startingValues,
                                        std::string_view section, std::string_view key) {
  const FileBytes file = CurrentContent(path, startingValues);
  if (file.status != FileBytes::Status::Read) return std::nullopt;
  return IniLookup(file.bytes, section, key);
}

}  // namespace

IniFile::IniFile(std::filesystem::path path, std::filesystem::path startingValues)
    : path_(std::move(path)), startingValues_(std::move(startingValues)) {}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  std::optional<std::string> value = LookupInFile(path_, startingValues_, section, key);
  return value ? std::move(*value) : std::string(fallback);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> text = LookupInFile(path_, startingValues_, section, key);
  return (text ? IniParseInteger(*text) : std::nullopt).value_or(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
  const std::optional<std::string> text = LookupInFile(path_, startingValues_, section, key);
  const std::optional<int> value = text ? IniParseInteger(*text) : std::nullopt;
  return value ? *value != 0 : fallback;
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  std::error_code error;
  const std::filesystem::path fullPath = std::filesystem::absolute(path_, error);
  const IniWriteError failure("Unable to write to " + Utf8Path(error ? path_ : fullPath));

  const std::optional<std::filesystem::path> target = WriteTarget(path_);
  if (!target) throw failure;  // a link that another user could have planted
  const FileBytes old = ReadWholeFile(*target);
  // A file that exists but cannot be read is never overwritten: its content would be lost.
  if (old.status == FileBytes::Status::Unreadable) throw failure;
  const std::string base = old.status == FileBytes::Status::Missing
                               ? CurrentContent(*target, startingValues_).bytes
                               : old.bytes;
  std::string updated;
  try {
    updated = IniWithKey(base, section, key, value);
  } catch (const std::invalid_argument&) {
    throw failure;  // a line break in a value would split it into other keys
  }
  if (ReplaceFileContent(*target, updated, old.bytes) == ReplaceOutcome::Failed) throw failure;
}

}  // namespace kl::shell
