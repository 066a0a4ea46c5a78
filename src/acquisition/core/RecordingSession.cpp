#include "acquisition/core/RecordingSession.h"

#include <cerrno>

namespace kl::acquisition {

std::string RecordingSession::buildRecord(const RecordContent& content) {
  lastRecordTime_ = clock_();
  return BuildLogRecord(content.columns, lastRecordTime_, scheduler_.recordCounter(), content.value,
                        content.decimalPlaces, content.separator, content.ioStatus);
}

bool RecordingSession::append(const std::string& fileName, std::string_view record) {
  errno = 0;
  const bool written = file_.append(fileName, record, closeRequest_);
  // The failed open or write is the last call that set errno: the calls that follow it
  // (taking a partial record back, closing) succeed and leave errno alone.
  if (!written) lastFileError_ = errno != 0 ? errno : EIO;
  return written;
}

RecordingSession::Outcome RecordingSession::onMeasurement(const SchedulerInput& in,
                                                          const RecordContent& content,
                                                          const std::string& fileName) {
  Outcome outcome;
  if (!isRecordDue(in)) return outcome;
  outcome.recorded = true;
  outcome.written = append(fileName, buildRecord(content));
  return outcome;
}

void RecordingSession::closeFile() {
  file_.close();
  closeRequest_ = false;
}

}  // namespace kl::acquisition
