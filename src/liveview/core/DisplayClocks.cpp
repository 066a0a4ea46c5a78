// SPDX-License-Identifier: GPL-3.0-or-later
#include "liveview/core/DisplayClocks.h"

#include <algorithm>

#include "device/protocol/Reports.h"

namespace kl::liveview {

std::uint32_t ClampBarPosition(std::uint32_t raw) {
  return std::min(raw, device::kBarMaximum);
}

bool DisplayClocks::tickClosePulse() {
  ++closeTickCount_;
  // Counts 1 to 51; only the 51st tick returns true, and it resets the count.
  if (closeTickCount_ <= kClosePulseTicks) return false;
  closeTickCount_ = 0;
  return true;
}

bool DisplayClocks::tickSaveLamp(bool lampLit, bool slowRate, bool din1Trigger) {
  const bool flashing = lampLit && (slowRate || din1Trigger);
  if (!flashing) return false;  // the count keeps its value and resumes later
  ++saveLampTickCount_;
  // Count 5 exceeds kSaveLampTicks, so the fifth flashing tick returns true and the count restarts
  // at 0.
  if (saveLampTickCount_ <= kSaveLampTicks) return false;
  saveLampTickCount_ = 0;
  return true;
}

}  // namespace kl::liveview
