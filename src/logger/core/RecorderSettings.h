// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the recorder records, and where: its built-in defaults, then the settings file, then
// the command line, each overriding the one before.
//
// The settings file is the window's config.ini format (section [Options], the window's keys
// FileName, DataAcquistionSpeed, DIN1trigger, SaveDate, SaveTime, SaveDataCnt, SaveOutputs),
// plus one key of the recorder's own: [Recorder] DecimalSeparator=. or ,. The file is only
// read, and read once: every setting, [MQTT] included, comes from the same bytes. A missing or
// damaged key keeps the value before it, as in the window. The window's recording switch
// (Checkbox_DataAcquistion) is not read: the recorder always records.
//
// A settings file of the recorder's own (--config, such as the service's log.ini) may hold
// comments: lines whose first non-blank character is ";" or "#". The window's config.ini is
// read by the window's rules, where such a line is a key like any other.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/core/RecordingController.h"
#include "logger/core/LoggerOptions.h"

namespace kl::logger {

inline constexpr const char* kRecorderSection = "Recorder";
inline constexpr const char* kDecimalSeparatorKey = "DecimalSeparator";

// The window's recording settings, and the decimal separator, which the window takes from the
// user's locale.
struct RecorderSettings : acquisition::RecordingSettings {
  std::string decimalSeparator;
};

// The window's defaults; the decimal separator is the locale's, as in the window.
RecorderSettings DefaultSettings(const std::string& localeSeparator);
// The text of a settings file with its comment lines emptied (line numbers stay).
std::string WithoutCommentLines(std::string_view content);

// The settings text to read, or the reason it cannot be read. named: the file given with
// --config, which must be a readable regular file and may hold comments; otherwise the
// window's config.ini, where a missing or unreadable file is a file without keys. Checks what
// the name is before opening it and never blocks (a FIFO is refused, not opened for reading).
struct SettingsText {
  std::string content;
  std::optional<std::string> error;  // named file only: why it cannot be read
};
SettingsText ReadSettingsText(const std::filesystem::path& file, bool named);

// Takes each key the settings text holds over the value before it.
void ApplySettingsFile(RecorderSettings& settings, std::string_view content);
void ApplyOverrides(RecorderSettings& settings, const SettingOverrides& overrides);

}  // namespace kl::logger
