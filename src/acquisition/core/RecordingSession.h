// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of recording, as the window and the headless recorder both do it: the scheduler
// decides at each measurement report whether a record is due, the record is built from the
// clock, the record number and the measurement, and appended to the log file, which is closed
// after the first record that follows each close request (the display tick's pulse, every
// 5.1 s) and reopened by the next record.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFile.h"
#include "acquisition/core/LogRecord.h"

namespace kl::acquisition {

// What a record shows besides its number and the clock.
struct RecordContent {
  RecordColumns columns;
  float value = 0;
  unsigned decimalPlaces = 3;
  std::string_view separator = ".";
  std::uint8_t ioStatus = 0;
  // When the measurement's report was read: the record's date and time, so that a report
  // handled a little later is still dated when it came. Unset: the moment of building.
  std::chrono::system_clock::time_point measuredAt{};
};

class RecordingSession {
 public:
  using Clock = std::function<LocalTimestamp()>;

  RecordingSession() = default;
  // Replaces the time of the records (tests, and the window's clock hook); empty: the local
  // time of each measurement's measuredAt.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // The scheduler's step for one measurement report: true when a record is due (the record
  // number has then been counted).
  bool isRecordDue(const SchedulerInput& in) { return scheduler_.onMeasurement(in); }
  // The record of the current measurement under the current record number, dated by the clock.
  std::string buildRecord(const RecordContent& content);
  // The clock reading of the record built last.
  const LocalTimestamp& lastRecordTime() const { return lastRecordTime_; }
  // Appends the record to fileName (opening it when needed) and closes the file when a close
  // request is pending. True when the record reached the file.
  bool append(const std::string& fileName, std::string_view record);

  struct Outcome {
    bool recorded = false;  // a record was due and handed to the log file
    bool written = false;   // ... and the file took it whole
  };
  // All three steps for one measurement report.
  Outcome onMeasurement(const SchedulerInput& in, const RecordContent& content,
                        const std::string& fileName);

  // Numbers the records on from an earlier run's count (the scheduler starts afresh).
  void continueNumbering(std::int32_t recordsWritten) {
    scheduler_ = AcquisitionScheduler(recordsWritten);
  }

  // The close pulse: the file is closed after the next record.
  void requestClose() { file_.requestClose(); }
  // Recording ends or pauses: the file is closed at once and a pending request dropped.
  void closeFile();

  const AcquisitionScheduler& scheduler() const { return scheduler_; }
  std::int32_t recordsCounted() const { return scheduler_.recordCounter(); }
  bool closeRequested() const { return file_.closeRequested(); }
  bool fileOpen() const { return file_.isOpen(); }
  LogFile& file() { return file_; }
  // Why the last record did not reach the log file.
  const LogError& lastFileError() const { return file_.lastError(); }

 private:
  AcquisitionScheduler scheduler_;
  LogFile file_;
  LocalTimestamp lastRecordTime_;
  Clock clock_;  // empty: the measurement's own time
};

}  // namespace kl::acquisition
