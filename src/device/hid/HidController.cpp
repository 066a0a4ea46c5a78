// The controller base: one queued device-change notification at a time.

#include <QMetaObject>

#include "device/hid/HidLayer.h"

namespace kl::hid {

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

}  // namespace kl::hid
