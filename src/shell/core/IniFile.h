// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file: an INI text file read and written with the semantics of the classic
// profile-string functions (case-insensitive names, trimmed values, quotes removed, CR LF).

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kl::shell {

// Raised when a value cannot be written; what() is "Unable to write to <full path>".
class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t kIniMaxValueLength = 2047;

// Pure text operations, used by IniFile and directly by tests and fuzzers.
// The value stored under section/key (trimmed, one pair of enclosing quotes removed, cut to
// kIniMaxValueLength), or nullopt when the section or the key is missing.
std::optional<std::string> IniLookup(std::string_view content, std::string_view section,
                                     std::string_view key);
// The content with section/key set to value: an existing key is replaced on its own line, a
// new key goes last in its section, a missing section is appended. Every other byte stays.
std::string IniWithKey(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view value);
// Integer reading rule: decimal, or hexadecimal after "$", "0x" or "0X"; leading blanks
// allowed; anything else (including an empty text or overflow) gives nullopt.
std::optional<int> IniParseInteger(std::string_view text);

// One settings file on disk. Nothing is cached: every read opens the file, every write
// reaches the disk before it returns (through a temporary file renamed over the old one).
// While the file does not exist, reads come from startingValues (when given) and the first
// write starts from its content. A symbolic link at path is written through only when it is
// safe to follow (see WriteTarget); otherwise every write fails and nothing changes.
class IniFile {
 public:
  explicit IniFile(std::filesystem::path path, std::filesystem::path startingValues = {});

  const std::filesystem::path& path() const { return path_; }

  bool readBool(std::string_view section, std::string_view key, bool fallback) const;
  int readInteger(std::string_view section, std::string_view key, int fallback) const;
  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;

  // Each throws IniWriteError when the file cannot be written.
  void writeBool(std::string_view section, std::string_view key, bool value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::filesystem::path path_;
  std::filesystem::path startingValues_;
};

}  // namespace kl::shell
