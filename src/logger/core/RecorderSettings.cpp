// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/RecorderSettings.h"

#include <cerrno>
#include <cstring>

#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"

namespace kl::logger {

namespace {

// The reading rules of the window's IniFile, on text read once.
class SettingsReader {
 public:
  // Holds only a view, so the text passed in must outlive the reader.
  explicit SettingsReader(std::string_view content) : content_(content) {}
  // Returns the key's text as the file holds it, or the fallback when the section or key is
  // absent.
  std::string readString(std::string_view section, std::string_view key,
                         const std::string& fallback) const {
    return shell::IniLookup(content_, section, key).value_or(fallback);
  }
  int readInteger(std::string_view section, std::string_view key, int fallback) const {
    const std::optional<std::string> text = shell::IniLookup(content_, section, key);
    // A key that is present but that IniParseInteger does not take yields the fallback, just as an
    // absent key does.
    return (text ? shell::IniParseInteger(*text) : std::nullopt).value_or(fallback);
  }
  bool readBool(std::string_view section, std::string_view key, bool fallback) const {
    const std::optional<std::string> text = shell::IniLookup(content_, section, key);
    const std::optional<int> value = text ? shell::IniParseInteger(*text) : std::nullopt;
    // Any integer other than zero is true, so "2" gives true and "0" false; a value that does not
    // parse as an integer keeps the fallback.
    return value ? *value != 0 : fallback;
  }

 private:
  std::string_view content_;
};

// Leading spaces and tabs are skipped; a line that is empty or holds only blanks has no first
// character, so it is not a comment and stays as it is.
bool IsCommentLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

}  // namespace

// Each comment line is replaced by its own line ending alone, so the number of lines stays the
// same: "; x\r\nA=1\n" becomes "\r\nA=1\n".
std::string WithoutCommentLines(std::string_view content) {
  std::string text;
  text.reserve(content.size());
  std::size_t begin = 0;
  while (begin < content.size()) {
    const std::size_t newline = content.find('\n', begin);
    // The line includes its newline; a last line without one runs to the end of the content.
    const std::size_t end = newline == std::string_view::npos ? content.size() : newline + 1;
    std::string_view line = content.substr(begin, end - begin);
    // A UTF-8 byte order mark before a first comment line does not make it a key.
    std::string_view body = line;
    // The mark is looked for only on the very first line; a first line that is not a comment is
    // kept whole, mark included.
    if (begin == 0 && body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    if (IsCommentLine(body)) {
      if (line.ends_with("\r\n")) {
        text += "\r\n";
      } else if (line.ends_with('\n')) {
        text += '\n';
      }
    } else {
      text += line;
    }
    begin = end;
  }
  return text;
}

SettingsText ReadSettingsText(const std::filesystem::path& file, bool named) {
  shell::FileBytes bytes = shell::ReadWholeFile(file);
  SettingsText result;
  // The window's config.ini: any failure to read gives empty content and no error, and comment
  // lines are kept, as the window's rules treat them as keys.
  if (!named) {
    if (bytes.status == shell::FileBytes::Status::Read) result.content = std::move(bytes.bytes);
    return result;
  }
  if (bytes.status == shell::FileBytes::Status::Read) {
    result.content = WithoutCommentLines(bytes.bytes);
    return result;
  }
  // A missing file gives the ENOENT message, another failure its system error code; with no code,
  // the name is taken to be something other than a regular file.
  result.error = bytes.status == shell::FileBytes::Status::Missing ? std::strerror(ENOENT)
                 : bytes.code != 0                                 ? std::strerror(bytes.code)
                                                                   : "not a regular file";
  return result;
}

RecorderSettings DefaultSettings(const std::string& localeSeparator) {
  RecorderSettings s;  // the window's defaults
  // A locale separator that ParseDecimalSeparator refuses falls back to ".".
  s.decimalSeparator = ParseDecimalSeparator(localeSeparator).value_or(".");
  return s;
}

void ApplySettingsFile(RecorderSettings& s, std::string_view content) {
  const SettingsReader file(content);
  acquisition::ReadRecordingSettings(file, s);
  const std::string separator =
      file.readString(kRecorderSection, kDecimalSeparatorKey, s.decimalSeparator);
  // The current separator serves both as the fallback for a missing key and as the value kept when
  // the file's value is refused.
  s.decimalSeparator = ParseDecimalSeparator(separator).value_or(s.decimalSeparator);
}

void ApplyOverrides(RecorderSettings& s, const SettingOverrides& o) {
  // Only the options actually given replace a setting; applied after the file, they win over it.
  if (o.fileName) s.fileName = *o.fileName;
  if (o.rateIndex) s.rateIndex = *o.rateIndex;
  if (o.din1Trigger) s.din1Trigger = *o.din1Trigger;
  if (o.columns) s.columns = *o.columns;
  if (o.decimalSeparator) s.decimalSeparator = *o.decimalSeparator;
}

}  // namespace kl::logger
