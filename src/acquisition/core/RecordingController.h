// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recording, as the window and the headless recorder both run it: settings in, records out,
// and the state of a failing log file. At each measurement report the scheduler decides
// whether a record is due; the record is built from the clock, the record number and the
// measurement, and appended to the log file, which is closed after the first record that
// follows each close request (the display tick's pulse, every 5.1 s) and reopened by the next
// record. A record that does not reach the file starts, or continues, a run of failures; the
// next one that does ends it.
//
// Both programs hold one controller each and only wire it: the window to its controls, the
// recorder to its settings file and events. So both write the same bytes from the same
// reports by construction.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFailure.h"
#include "acquisition/core/LogFile.h"
#include "acquisition/core/LogRecord.h"
#include "device/protocol/Reports.h"
#include "shell/core/SettingsKeys.h"

namespace kl::acquisition {

// What is recorded, and where: the seven recording keys of the settings file, with the
// window's defaults.
struct RecordingSettings {
  std::string fileName = shell::settings::kLogFileNameDefault;
  // An index outside the rate list records like its first entry.
  int rateIndex = shell::settings::kAcquisitionSpeedDefault;
  bool din1Trigger = shell::settings::kDin1TriggerDefault;
  RecordColumns columns{shell::settings::kSaveDateDefault, shell::settings::kSaveTimeDefault,
                        shell::settings::kSaveDataCntDefault, shell::settings::kSaveOutputsDefault};
};

// Takes each recording key the settings hold over the value in `settings`. Reader has
// readString, readInteger and readBool(section, key, fallback), as shell::IniFile has.
template <typename Reader>
void ReadRecordingSettings(const Reader& file, RecordingSettings& s) {
  namespace keys = shell::settings;
  const char* o = keys::kSection;
  s.fileName = file.readString(o, keys::kLogFileName, s.fileName);
  s.rateIndex = file.readInteger(o, keys::kAcquisitionSpeed, s.rateIndex);
  s.din1Trigger = file.readBool(o, keys::kDin1Trigger, s.din1Trigger);
  s.columns.date = file.readBool(o, keys::kSaveDate, s.columns.date);
  s.columns.time = file.readBool(o, keys::kSaveTime, s.columns.time);
  s.columns.recordNumber = file.readBool(o, keys::kSaveDataCnt, s.columns.recordNumber);
  s.columns.outputs = file.readBool(o, keys::kSaveOutputs, s.columns.outputs);
}

// Stores every recording key but the file name, which is stored when it is chosen (a name
// typed into the window and never chosen is not kept). Writer has writeInteger and writeBool.
template <typename Writer>
void WriteRecordingChoices(Writer& file, const RecordingSettings& s) {
  namespace keys = shell::settings;
  const char* o = keys::kSection;
  file.writeInteger(o, keys::kAcquisitionSpeed, s.rateIndex);
  file.writeBool(o, keys::kSaveDate, s.columns.date);
  file.writeBool(o, keys::kSaveTime, s.columns.time);
  file.writeBool(o, keys::kSaveDataCnt, s.columns.recordNumber);
  file.writeBool(o, keys::kSaveOutputs, s.columns.outputs);
  file.writeBool(o, keys::kDin1Trigger, s.din1Trigger);
}

class RecordingController {
 public:
  using Clock = std::function<LocalTimestamp()>;

  struct Outcome {
    bool recorded = false;      // a record was due and handed to the log file
    bool written = false;       // ... and the file took it whole
    bool failureBegan = false;  // it is the first of a run of failed records
    bool failureEnded = false;  // it is the first written after a run of failed records
    bool firstWritten = false;  // it is the first record this controller wrote
    // The failure state or its reason may have changed: whoever shows it shows it again.
    bool failureChanged() const { return recorded && (!written || failureEnded); }
  };

  // Replaces the time of the records (tests, and the window's clock hook); empty: the local
  // time at which each measurement's report was read.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  void setSettings(RecordingSettings settings) { settings_ = std::move(settings); }
  const RecordingSettings& settings() const { return settings_; }
  // How values are written: decimal places and separator.
  void setValueFormat(unsigned decimalPlaces, std::string separator);

  // Recording on (the default) or off. Switching it off closes the file at once and ends a
  // run of failures (no record can fail while nothing is recorded); true when a failure
  // shown has thereby ended.
  bool setEnabled(bool on);
  bool enabled() const { return enabled_; }

  // One measurement report, read at readAt (unset: now).
  Outcome onMeasurement(const device::Measurement& m,
                        std::chrono::system_clock::time_point readAt = {});

  // The close pulse: the file is closed after the next record.
  void requestClose() { file_.requestClose(); }
  // Recording ends or pauses: the file is closed at once and a pending request dropped.
  void closeFile() { file_.close(); }
  // Numbers the records on from an earlier run's count (the scheduler starts afresh).
  void continueNumbering(std::int32_t recordsWritten) {
    scheduler_ = AcquisitionScheduler(recordsWritten);
  }

  const AcquisitionScheduler& scheduler() const { return scheduler_; }
  std::int32_t recordsCounted() const { return scheduler_.recordCounter(); }
  std::int64_t recordsWritten() const { return recordsWritten_; }
  std::int64_t recordsFailed() const { return recordsFailed_; }
  // The text and clock reading of the record built last.
  const std::string& lastRecord() const { return lastRecord_; }
  const LocalTimestamp& lastRecordTime() const { return lastRecordTime_; }
  bool closeRequested() const { return file_.closeRequested(); }
  bool fileOpen() const { return file_.isOpen(); }
  LogFile& file() { return file_; }
  // Whether records are failing now, since when and why.
  const LogFailure& failure() const { return failure_; }

 private:
  LocalTimestamp recordTime(std::chrono::system_clock::time_point readAt) const;
  void noteOutcome(Outcome& outcome);

  RecordingSettings settings_;
  unsigned decimalPlaces_ = 3;
  std::string separator_ = ".";
  bool enabled_ = true;
  AcquisitionScheduler scheduler_;
  LogFile file_;
  LogFailure failure_;
  std::string lastRecord_;
  LocalTimestamp lastRecordTime_;
  std::int64_t recordsWritten_ = 0;
  std::int64_t recordsFailed_ = 0;
  Clock clock_;  // empty: the measurement's own time
};

}  // namespace kl::acquisition
