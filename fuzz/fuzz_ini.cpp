// SPDX-License-Identifier: GPL-3.0-or-later
// INI text of any content: reading a key, writing a key and reading it back, and the integer
// rule, each against a check of its own.
//
// Input layout: section length (1 byte), key length (1 byte), value length (2 bytes, little-
// endian), then the section, key and value bytes, and the rest is the file content:
//   07 08 01 00 | Options | Language | 1 | [Options]\r\nLanguage=0\r\n

#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"

namespace {

using namespace kl::shell;

// The lines of a text, each with its line end ("\n" or "\r\n"; the last may have none).
std::vector<std::string_view> RawLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// A line without its line end.
std::string_view LineText(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Names the writer takes: not empty, no blank at either end (reading would trim it), no line
// break or NUL, and none of the characters that would end the name early when read back.
bool IsWritableName(std::string_view name, std::string_view forbidden) {
  if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
  return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         name.find_first_of(forbidden) == std::string_view::npos;
}

// The integer rule, written with std::from_chars: leading spaces and tabs, then "$", "0x" or
// "0X" and hex digits, or an optional "-" and decimal digits; the whole text, within int.
std::optional<int> ReferenceInteger(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
  int base = 10;
  if (text.starts_with('$')) {
    text.remove_prefix(1);
    base = 16;
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars takes a "-" in any base; only a decimal number may have one, and only one.
  const std::string_view digits = base == 10 && text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

void CheckLookup(std::string_view content, std::string_view section, std::string_view key) {
  const std::optional<std::string> value = IniLookup(content, section, key);
  const std::optional<std::string_view> raw = IniRawValue(content, section, key);
  FUZZ_CHECK(value.has_value() == raw.has_value());
  if (value) {
    FUZZ_CHECK(value->size() <= kIniMaxValueLength);
    FUZZ_CHECK(*value == raw->substr(0, kIniMaxValueLength));
  }
  // A key is found exactly when its section lists it.
  bool listed = false;
  for (const std::string& name : IniSectionKeys(content, section)) {
    listed = listed || IniNamesEqual(name, key);
  }
  FUZZ_CHECK(value.has_value() == (listed && !key.empty()));
  if (value) FUZZ_CHECK(IniParseInteger(*value) == ReferenceInteger(*value));
}

// Lines equal in both texts at the start and at the end; what lies between was edited.
struct Edit {
  std::size_t commonStart = 0, oldMiddle = 0, newMiddle = 0;
};

Edit FindEdit(const std::vector<std::string_view>& before,
              const std::vector<std::string_view>& after) {
  Edit e;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (e.commonStart < shorter &&
         LineText(before[e.commonStart]) == LineText(after[e.commonStart])) {
    ++e.commonStart;
  }
  std::size_t commonEnd = 0;
  while (commonEnd < shorter - e.commonStart && LineText(before[before.size() - 1 - commonEnd]) ==
                                                    LineText(after[after.size() - 1 - commonEnd])) {
    ++commonEnd;
  }
  e.oldMiddle = before.size() - e.commonStart - commonEnd;
  e.newMiddle = after.size() - e.commonStart - commonEnd;
  // Every untouched line keeps its line end too, except that a last line without one gets
  // one when something is added after it.
  for (std::size_t i = 0; i < e.commonStart; ++i) {
    const bool lastWithoutEnd = i + 1 == before.size() && !before[i].ends_with('\n');
    FUZZ_CHECK(before[i] == after[i] || lastWithoutEnd);
  }
  for (std::size_t i = 1; i <= commonEnd; ++i) {
    FUZZ_CHECK(before[before.size() - i] == after[after.size() - i]);
  }
  return e;
}

void CheckWrite(std::string_view content, std::string_view section, std::string_view key,
                std::string_view value) {
  const bool writable =
      IsWritableName(section, "]") && IsWritableName(key, "=[") && IniCanStoreValue(value);
  std::string written;
  try {
    written = IniWithKey(content, section, key, value);
  } catch (const std::invalid_argument&) {
    FUZZ_CHECK(!writable);
    return;
  }
  FUZZ_CHECK(writable);
  FUZZ_CHECK(IniLookup(written, section, key) == std::string(value));

  const bool existed = IniRawValue(content, section, key).has_value();
  const Edit e = FindEdit(RawLines(content), RawLines(written));
  if (existed) {
    // Replaced on its own line (unchanged when the same text was stored already).
    FUZZ_CHECK(e.oldMiddle == e.newMiddle && e.oldMiddle <= 1);
  } else {
    // One key line added, or a section header and the key line appended.
    FUZZ_CHECK(e.oldMiddle == 0 && (e.newMiddle == 1 || e.newMiddle == 2));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kl::fuzz::FuzzInput input(data, size);
  const std::size_t sectionLength = input.takeByte();
  const std::size_t keyLength = input.takeByte();
  const std::size_t valueLength = input.takeU16();
  const std::string_view section = input.take(sectionLength);
  const std::string_view key = input.take(keyLength);
  const std::string_view value = input.take(valueLength);
  const std::string_view content = input.rest();

  CheckLookup(content, section, key);
  CheckWrite(content, section, key, value);
  FUZZ_CHECK(IniParseInteger(value) == ReferenceInteger(value));
  return 0;
}
