// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/RecordingSession.h"

namespace kl::acquisition {

std::string RecordingSession::buildRecord(const RecordContent& content) {
  // A set clock wins; otherwise an unset measuredAt dates the record at the moment of building.
  if (clock_) {
    lastRecordTime_ = clock_();
  } else {
    const bool unset = content.measuredAt == std::chrono::system_clock::time_point{};
    lastRecordTime_ = LocalTimeAt(unset ? std::chrono::system_clock::now() : content.measuredAt);
  }
  // In onMeasurement this follows isRecordDue, so the counter already holds this record's number.
  return BuildLogRecord(content.columns, lastRecordTime_, scheduler_.recordCounter(), content.value,
                        content.decimalPlaces, content.separator, content.ioStatus);
}

bool RecordingSession::append(const std::string& fileName, std::string_view record) {
  return file_.append(fileName, record);
}

RecordingSession::Outcome RecordingSession::onMeasurement(const SchedulerInput& in,
                                                          const RecordContent& content,
                                                          const std::string& fileName) {
  Outcome outcome;
  // No record due: nothing is built or appended, so the file stays as it is and a pending close
  // waits for the next due record.
  if (!isRecordDue(in)) return outcome;
  outcome.recorded = true;
  outcome.written = append(fileName, buildRecord(content));
  return outcome;
}

void RecordingSession::closeFile() {
  file_.close();  // a pending close request is met
}

}  // namespace kl::acquisition
