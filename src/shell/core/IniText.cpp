// SPDX-License-Identifier: GPL-3.0-or-later
// INI text read and edited as bytes: lookups, in-place edits and the integer rule.
//
// Layout (lines end in CR LF or LF; the last line may lack its end):
//   [Options]\r\n             5B 4F 70 74 69 6F 6E 73 5D 0D 0A
//   FileName=" data.csv"\r\n  46 69 6C 65 4E 61 6D 65 3D 22 20 64 ... 22 0D 0A
// The value is everything after the first "=", blanks trimmed, one pair of enclosing quotes
// removed. Edits touch only the bytes of the one line they change or add.

#include <climits>
#include <cstdint>
#include <stdexcept>

#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"

namespace kl::shell {
namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool IsEnclosedInQuotes(std::string_view text) {
  return text.size() >= 2 && IsQuote(text.front()) && text.front() == text.back();
}

// One line of the content, by byte positions.
struct Line {
  enum class Kind { Section, Key, Other };
  std::size_t begin = 0;    // first byte of the line
  std::size_t textEnd = 0;  // end of its text, before the line end
  std::size_t next = 0;     // first byte of the next line (end of the line end)
  Kind kind = Kind::Other;
  std::string_view name;      // section or key name, trimmed
  std::string_view value;     // after the first "=", untrimmed (key lines)
  std::size_t nameBegin = 0;  // position of the key name (key lines)
};

Line Classify(std::string_view content, std::size_t begin) {
  Line line;
  line.begin = begin;
  const std::size_t newline = content.find('\n', begin);
  line.next = newline == std::string_view::npos ? content.size() : newline + 1;
  line.textEnd = newline == std::string_view::npos ? content.size() : newline;
  if (line.textEnd > begin && content[line.textEnd - 1] == '\r') --line.textEnd;

  std::size_t start = begin;
  if (begin == 0 && content.substr(0, kUtf8Bom.size()) == kUtf8Bom) start = kUtf8Bom.size();
  const std::string_view text = content.substr(start, line.textEnd - start);
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first < text.size() && text[first] == '[') {
    // A "[" line without "]" is damaged: it neither opens a section nor holds a key.
    const std::size_t close = text.find(']', first);
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::Section;
      line.name = Trim(text.substr(first + 1, close - first - 1));
    }
    return line;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  const std::string_view name = Trim(text.substr(0, equals));
  if (name.empty()) return line;
  line.kind = Line::Kind::Key;
  line.name = name;
  line.value = text.substr(equals + 1);
  line.nameBegin = start + static_cast<std::size_t>(name.data() - text.data());
  return line;
}

// Where a key lives, or would be added, inside the first section of a name.
struct KeyPlace {
  std::optional<Line> header;   // the section's header line
  std::optional<Line> key;      // the key's line
  std::optional<Line> lastKey;  // the section's last key line
};

KeyPlace FindKey(std::string_view content, std::string_view section, std::string_view key) {
  KeyPlace place;
  if (section.empty() || key.empty()) return place;
  for (std::size_t pos = 0; pos < content.size();) {
    const Line line = Classify(content, pos);
    pos = line.next;
    if (line.kind == Line::Kind::Section) {
      if (place.header) break;  // left the first matching section
      if (IniNamesEqual(line.name, section)) place.header = line;
    } else if (place.header && line.kind == Line::Kind::Key) {
      place.lastKey = line;
      if (IniNamesEqual(line.name, key)) {
        place.key = line;
        break;
      }
    }
  }
  return place;
}

std::string_view UnquotedValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  if (IsEnclosedInQuotes(value)) value = value.substr(1, value.size() - 2);
  return value;
}

// The bytes that end a line so that another line can follow it.
std::string_view CompletedLineEnd(std::string_view content, const Line& line) {
  const std::string_view end = content.substr(line.textEnd, line.next - line.textEnd);
  if (!end.empty() && end.back() == '\n') return end;
  return end == "\r" ? std::string_view("\r\n") : kNewLine;
}

bool IsStorableName(std::string_view name, std::string_view forbidden) {
  if (name.empty() || Trim(name).size() != name.size()) return false;
  for (char c : name) {
    if (c == '\n' || c == '\r' || c == '\0' || forbidden.find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::optional<int> ParseDigits(std::string_view digits, int base, bool negative) {
  if (digits.empty()) return std::nullopt;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string_view> IniRawValue(std::string_view content, std::string_view section,
                                            std::string_view key) {
  const KeyPlace place = FindKey(content, section, key);
  if (!place.key) return std::nullopt;
  return UnquotedValue(place.key->value);
}

std::vector<std::string> IniSectionKeys(std::string_view content, std::string_view section) {
  std::vector<std::string> keys;
  bool inSection = false;
  for (std::size_t pos = 0; pos < content.size();) {
    const Line line = Classify(content, pos);
    pos = line.next;
    if (line.kind == Line::Kind::Section) {
      if (inSection) break;
      inSection = !section.empty() && IniNamesEqual(line.name, section);
    } else if (inSection && line.kind == Line::Kind::Key) {
      keys.emplace_back(line.name);
    }
  }
  return keys;
}

std::optional<std::vector<IniEntry>> IniSectionEntries(std::string_view content,
                                                       std::string_view section) {
  std::optional<std::vector<IniEntry>> entries;
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < content.size();) {
    const Line line = Classify(content, pos);
    pos = line.next;
    ++number;
    if (line.kind == Line::Kind::Section) {
      if (entries) break;
      if (!section.empty() && IniNamesEqual(line.name, section)) entries.emplace();
    } else if (entries && line.kind == Line::Kind::Key) {
      entries->push_back({std::string(line.name), std::string(UnquotedValue(line.value)), number});
    }
  }
  return entries;
}

std::string IniStoredValue(std::string_view value) {
  const bool changedByReading = Trim(value).size() != value.size() || IsEnclosedInQuotes(value);
  if (!changedByReading) return std::string(value);
  return '"' + std::string(value) + '"';
}

bool IniCanStoreValue(std::string_view value) {
  return value.size() <= kIniMaxValueLength &&
         value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> IniLookup(std::string_view content, std::string_view section,
                                     std::string_view key) {
  const std::optional<std::string_view> value = IniRawValue(content, section, key);
  if (!value) return std::nullopt;
  return std::string(value->substr(0, kIniMaxValueLength));
}

std::string IniWithKey(std::string_view content, std::string_view section, std::string_view key,
                       std::string_view value) {
  if (!IsStorableName(section, "]") || !IsStorableName(key, "=[") || !IniCanStoreValue(value)) {
    throw std::invalid_argument("INI section, key or value cannot be stored");
  }
  const std::string keyLine = std::string(key) + '=' + IniStoredValue(value);
  const KeyPlace place = FindKey(content, section, key);
  std::string result;
  result.reserve(content.size() + keyLine.size() + section.size() + 8);

  if (place.key) {
    // Keep the line's indentation, the key's own spelling and its line end.
    const Line& line = *place.key;
    result.append(content.substr(0, line.nameBegin));
    result.append(line.name);
    result += '=';
    result.append(IniStoredValue(value));
    result.append(content.substr(line.textEnd));
    return result;
  }
  if (place.header) {
    const Line& after = place.lastKey ? *place.lastKey : *place.header;
    result.append(content.substr(0, after.textEnd));
    result.append(CompletedLineEnd(content, after));
    result.append(keyLine);
    result.append(kNewLine);
    result.append(content.substr(after.next));
    return result;
  }
  result.append(content);
  if (!content.empty() && content.back() != '\n')
    result.append(content.back() == '\r' ? "\n" : kNewLine);
  result += '[';
  result.append(section);
  result += ']';
  result.append(kNewLine);
  result.append(keyLine);
  result.append(kNewLine);
  return result;
}

std::optional<int> IniParseInteger(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.starts_with('$')) return ParseDigits(text.substr(1), 16, false);
  if (text.starts_with("0x") || text.starts_with("0X")) {
    return ParseDigits(text.substr(2), 16, false);
  }
  if (text.starts_with('-')) return ParseDigits(text.substr(1), 10, true);
  return ParseDigits(text, 10, false);
}

}  // namespace kl::shell
