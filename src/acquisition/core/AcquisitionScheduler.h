// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decides, once per measurement report, whether the current measurement is recorded:
// every n-th report at the chosen rate, or at each rising edge of DIN1.

#include <cstdint>

#include "device/protocol/Reports.h"

namespace kl::acquisition {

struct SchedulerInput {
  bool recordingOn = false;  // the recording check box
  int rateIndex = 0;         // selected index of the rate list (-1: none)
  bool din1Trigger = false;  // DIN1 triggering check box
  device::IoStatus ioStatus = 0;
};

class AcquisitionScheduler {
 public:
  AcquisitionScheduler() = default;
  // Starts as if recordsWritten records had already been written in this run.
  explicit AcquisitionScheduler(std::int32_t recordsWritten) : recordCounter_(recordsWritten) {}

  // One measurement report. Returns true when a record is due; RecordCounter has then
  // already been incremented (the first record of a run carries 1).
  bool onMeasurement(const SchedulerInput& in);

  std::uint32_t acquisitionCounter() const { return acquisitionCounter_; }
  std::int32_t recordCounter() const { return recordCounter_; }
  bool previousDin1() const { return previousDin1_; }

 private:
  std::uint32_t acquisitionCounter_ = 0;
  std::int32_t recordCounter_ = 0;  // never reset; stops at INT32_MAX instead of wrapping
  bool previousDin1_ = false;
};

}  // namespace kl::acquisition
