// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the recorder records, and where: its built-in defaults, then the settings file, then
// the command line, each overriding the one before.
//
// The settings file is the window's config.ini format (section [Options], the window's keys
// FileName, DataAcquistionSpeed, DIN1trigger, SaveDate, SaveTime, SaveDataCnt, SaveOutputs),
// plus one key of the recorder's own: [Recorder] DecimalSeparator=. or ,. The file is only
// read. A missing or damaged key keeps the value before it, as in the window. The window's
// recording switch (Checkbox_DataAcquistion) is not read: the recorder always records.

#include <string>

#include "acquisition/core/LogRecord.h"
#include "logger/core/LoggerOptions.h"

namespace kl::shell {
class IniFile;
}

namespace kl::logger {

inline constexpr const char* kRecorderSection = "Recorder";
inline constexpr const char* kDecimalSeparatorKey = "DecimalSeparator";

struct RecorderSettings {
  std::string fileName;
  int rateIndex = 0;
  bool din1Trigger = false;
  acquisition::RecordColumns columns;
  std::string decimalSeparator;
};

// The window's defaults; the decimal separator is the locale's, as in the window.
RecorderSettings DefaultSettings(const std::string& localeSeparator);
// Takes each key the file holds over the value before it.
void ApplySettingsFile(RecorderSettings& settings, const shell::IniFile& file);
void ApplyOverrides(RecorderSettings& settings, const SettingOverrides& overrides);

}  // namespace kl::logger
