// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/AcquisitionScheduler.h"

#include <limits>

#include "acquisition/core/RateTable.h"

namespace kl::acquisition {

namespace {

// Both counters stop at their largest value instead of wrapping: a wrapped record number
// would turn negative in the file, and a wrapped report count would hold back the timed
// record that is already due.
template <typename T>
void IncrementSaturating(T& counter) {
  if (counter < std::numeric_limits<T>::max()) ++counter;
}

}  // namespace

bool AcquisitionScheduler::onMeasurement(const SchedulerInput& in) {
  if (!in.recordingOn) {
    acquisitionCounter_ = 0;  // PreviousDin1 keeps its value while recording is off
    return false;
  }
  IncrementSaturating(acquisitionCounter_);

  const bool din1 = (in.ioStatus & device::kIoDin1) != 0;
  bool recordDue = false;
  if (acquisitionCounter_ >= DivisorForRateIndex(in.rateIndex) && !in.din1Trigger) {
    // Timed record; the edge check is skipped, so PreviousDin1 is left as it was.
    acquisitionCounter_ = 0;
    recordDue = true;
  } else {
    recordDue = din1 && !previousDin1_;
    previousDin1_ = din1;
  }

  if (recordDue) IncrementSaturating(recordCounter_);
  return recordDue;
}

}  // namespace kl::acquisition
