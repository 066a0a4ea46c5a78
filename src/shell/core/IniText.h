// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line-level reading of INI text, shared by the settings file and the language file.
//
// Layout (bytes as stored, lines end in CR LF or LF):
//   [Options]\r\n            5B 4F 70 74 69 6F 6E 73 5D 0D 0A
//   Language=1\r\n           4C 61 6E 67 75 61 67 65 3D 31 0D 0A
// A line is a section header when its first non-blank byte is "[" and it holds a "]"; a key
// line when it holds "=" after a non-empty name; every other line is kept but means nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::shell {

// ASCII letters compared without regard to case; every other byte must be equal.
bool IniNamesEqual(std::string_view a, std::string_view b);

// The value under section/key, trimmed and with one pair of enclosing quotes removed, but not
// cut to a length: callers cut it by their own unit (bytes or characters). Only the first
// section of that name is searched, and its first key of that name wins. An empty section or
// key name never matches.
std::optional<std::string_view> IniRawValue(std::string_view content, std::string_view section,
                                            std::string_view key);

// The key names of the first section of that name, in file order (duplicates kept).
std::vector<std::string> IniSectionKeys(std::string_view content, std::string_view section);

// One key line of a section: its name, its value as a lookup gives it (trimmed, enclosing
// quotes removed, not cut) and its line number, counting from 1.
struct IniEntry {
  std::string name;
  std::string value;
  std::size_t line = 0;
};
// The key lines of the first section of that name, in file order (duplicates kept); nullopt
// when there is no such section.
std::optional<std::vector<IniEntry>> IniSectionEntries(std::string_view content,
                                                       std::string_view section);

// The value as it must be stored so that reading gives it back unchanged: enclosed in double
// quotes when reading would otherwise trim blanks from it or take its own enclosing quotes
// away, unchanged otherwise.
std::string IniStoredValue(std::string_view value);

// Whether a value survives a write and a read unchanged: no line break or NUL byte, at most
// kIniMaxValueLength bytes.
bool IniCanStoreValue(std::string_view value);

}  // namespace kl::shell
