// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/RecordingController.h"

namespace kl::acquisition {

void RecordingController::setValueFormat(unsigned decimalPlaces, std::string separator) {
  decimalPlaces_ = decimalPlaces;
  separator_ = std::move(separator);
}

bool RecordingController::setEnabled(bool on) {
  enabled_ = on;
  // Switching on touches nothing else: the file opens with the next due record, and no failure can
  // have ended.
  if (on) return false;
  file_.close();  // a pending close request is met
  // Read before clear(), without which the result would always be false.
  const bool wasFailing = failure_.failing();
  failure_.clear();
  return wasFailing;
}

LocalTimestamp RecordingController::recordTime(std::chrono::system_clock::time_point readAt) const {
  // A set clock overrides readAt.
  if (clock_) return clock_();
  // A default time_point, the epoch, stands for no read time given.
  const bool unset = readAt == std::chrono::system_clock::time_point{};
  return LocalTimeAt(unset ? std::chrono::system_clock::now() : readAt);
}

RecordingController::Outcome RecordingController::onMeasurement(
    const device::Measurement& m, std::chrono::system_clock::time_point readAt) {
  Outcome outcome;
  const SchedulerInput in{enabled_, settings_.rateIndex, settings_.din1Trigger, m.io};
  if (!scheduler_.onMeasurement(in)) return outcome;
  outcome.recorded = true;
  // Kept for noteOutcome, which dates a failure by this record's time.
  lastRecordTime_ = recordTime(readAt);
  lastRecord_ = BuildLogRecord(settings_.columns, lastRecordTime_, scheduler_.recordCounter(),
                               m.sample.Value, decimalPlaces_, separator_, m.io);
  outcome.written = file_.append(settings_.fileName, lastRecord_);
  noteOutcome(outcome);
  return outcome;
}

void RecordingController::noteOutcome(Outcome& outcome) {
  const bool wasFailing = failure_.failing();
  if (outcome.written) {
    // True only for the record that takes the count from 0 to 1.
    outcome.firstWritten = recordsWritten_ == 0;
    ++recordsWritten_;
    outcome.failureEnded = wasFailing;
    failure_.clear();
    return;
  }
  ++recordsFailed_;
  // Only the first failure of a run begins it; later ones still pass their time and error to
  // recordFailed.
  outcome.failureBegan = !wasFailing;
  failure_.recordFailed(lastRecordTime_, file_.lastError());
}

}  // namespace kl::acquisition
