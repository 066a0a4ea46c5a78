// SPDX-License-Identifier: GPL-3.0-or-later
// The controller base: one queued device-change notification at a time.

#include <QMetaObject>
#include <QTimer>

#include "device/hid/HidLayer.h"

namespace kl::hid {

// The flag is cleared inside the queued call and before the emit, so a handler of deviceChange
// that schedules again queues a fresh notification rather than being dropped.
void HidController::scheduleDeviceChange() {
  if (changePending_) return;
  changePending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        changePending_ = false;
        emit deviceChange();
      },
      Qt::QueuedConnection);
}

void HidController::rescan() {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  const auto due = lastRescan_ + std::chrono::milliseconds(kRescanSpacingMs);
  if (lastRescan_ == Clock::time_point{} || now >= due) {
    lastRescan_ = now;
    scheduleDeviceChange();
    return;
  }
  // Claiming the slot at due spaces each later request from it: with rescans at 0, 100 and 200 ms,
  // the first runs at once, the second at 500 and the third at 1000.
  lastRescan_ = due;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
  QTimer::singleShot(wait, this, [this] { scheduleDeviceChange(); });
}

}  // namespace kl::hid
