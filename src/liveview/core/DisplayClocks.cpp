#include "liveview/core/DisplayClocks.h"

#include <algorithm>

namespace kl::liveview {

std::uint32_t ClampBarPosition(std::uint32_t raw) {
  return std::min(raw, kBarMaximum);
}

bool DisplayClocks::tickClosePulse() {
  ++closeTickCount_;
  if (closeTickCount_ <= kClosePulseTicks) return false;
  closeTickCount_ = 0;
  return true;
}

bool DisplayClocks::tickSaveLamp(bool lampLit, int rateIndex, bool din1Trigger) {
  // An empty rate list (index -1) is below every slow index, so it counts as fast.
  const bool flashing = lampLit && (rateIndex > kLastFastRateIndex || din1Trigger);
  if (!flashing) return false;  // the count keeps its value and resumes later
  ++saveLampTickCount_;
  if (saveLampTickCount_ <= kSaveLampTicks) return false;
  saveLampTickCount_ = 0;
  return true;
}

}  // namespace kl::liveview
