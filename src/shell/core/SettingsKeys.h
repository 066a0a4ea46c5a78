// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names and defaults of config.ini, in one place.

namespace kl::shell::settings {

inline constexpr const char* kSection = "Options";
inline constexpr const char* kFileName = "config.ini";

inline constexpr const char* kNoScale = "Checkbox_NoScale";
inline constexpr const char* kDataAcquisition = "Checkbox_DataAcquistion";
inline constexpr const char* kLanguage = "Language";
inline constexpr const char* kAcquisitionSpeed = "DataAcquistionSpeed";
inline constexpr const char* kLogFileName = "FileName";
inline constexpr const char* kSaveDate = "SaveDate";
inline constexpr const char* kSaveTime = "SaveTime";
inline constexpr const char* kSaveDataCnt = "SaveDataCnt";
inline constexpr const char* kSaveOutputs = "SaveOutputs";
inline constexpr const char* kDin1Trigger = "DIN1trigger";
// The title of the measurement report, as last typed (written when a report is made).
inline constexpr const char* kReportTitle = "ReportTitle";

inline constexpr bool kNoScaleDefault = false;
inline constexpr bool kDataAcquisitionDefault = false;
inline constexpr int kLanguageDefault = 1;
inline constexpr int kAcquisitionSpeedDefault = 0;
inline constexpr const char* kLogFileNameDefault = "data.csv";
inline constexpr bool kSaveDateDefault = true;
inline constexpr bool kSaveTimeDefault = true;
inline constexpr bool kSaveDataCntDefault = true;
inline constexpr bool kSaveOutputsDefault = true;
inline constexpr bool kDin1TriggerDefault = false;

}  // namespace kl::shell::settings
