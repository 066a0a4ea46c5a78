// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/RecorderSettings.h"

#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"

namespace kl::logger {

namespace keys = shell::settings;

RecorderSettings DefaultSettings(const std::string& localeSeparator) {
  RecorderSettings s;
  s.fileName = keys::kLogFileNameDefault;
  s.rateIndex = keys::kAcquisitionSpeedDefault;
  s.din1Trigger = keys::kDin1TriggerDefault;
  s.columns = {keys::kSaveDateDefault, keys::kSaveTimeDefault, keys::kSaveDataCntDefault,
               keys::kSaveOutputsDefault};
  s.decimalSeparator = ParseDecimalSeparator(localeSeparator).value_or(".");
  return s;
}

void ApplySettingsFile(RecorderSettings& s, const shell::IniFile& file) {
  const char* o = keys::kSection;
  s.fileName = file.readString(o, keys::kLogFileName, s.fileName);
  // An index outside the list records like its first entry, as the window does.
  s.rateIndex = file.readInteger(o, keys::kAcquisitionSpeed, s.rateIndex);
  s.din1Trigger = file.readBool(o, keys::kDin1Trigger, s.din1Trigger);
  s.columns.date = file.readBool(o, keys::kSaveDate, s.columns.date);
  s.columns.time = file.readBool(o, keys::kSaveTime, s.columns.time);
  s.columns.recordNumber = file.readBool(o, keys::kSaveDataCnt, s.columns.recordNumber);
  s.columns.outputs = file.readBool(o, keys::kSaveOutputs, s.columns.outputs);
  const std::string separator =
      file.readString(kRecorderSection, kDecimalSeparatorKey, s.decimalSeparator);
  s.decimalSeparator = ParseDecimalSeparator(separator).value_or(s.decimalSeparator);
}

void ApplyOverrides(RecorderSettings& s, const SettingOverrides& o) {
  if (o.fileName) s.fileName = *o.fileName;
  if (o.rateIndex) s.rateIndex = *o.rateIndex;
  if (o.din1Trigger) s.din1Trigger = *o.din1Trigger;
  if (o.columns) s.columns = *o.columns;
  if (o.decimalSeparator) s.decimalSeparator = *o.decimalSeparator;
}

}  // namespace kl::logger
