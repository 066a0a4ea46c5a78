// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: a hidden message-only window hears of HID interfaces arriving and leaving
// (WM_DEVICECHANGE after RegisterDeviceNotification). Its messages are dispatched by the event
// loop of the thread that made it, so the change is raised there.

#include <QTimer>
#include <utility>

#include "device/hid/DeviceChangeWatch.h"
#include "device/hid/HidNotificationsWindows.h"

namespace kl::hid {
namespace {

class WindowsChangeWatcher : public SystemChangeWatcher {
 public:
  explicit WindowsChangeWatcher(QObject* parent) : SystemChangeWatcher(parent) {
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(kAnnouncementCoalesceMs);
    connect(&coalesce_, &QTimer::timeout, this, &SystemChangeWatcher::changed);
  }

  // False when Windows refuses the window or the registration.
  bool listen() {
    // One notification per interface of a device: a burst gives one change.
    window_ = HidNotificationWindow::Create([this] { coalesce_.start(); });
    return window_ != nullptr;
  }

 private:
  QTimer coalesce_;
  std::unique_ptr<HidNotificationWindow> window_;  // destroyed before the timer
};

}  // namespace

std::unique_ptr<SystemChangeWatcher> CreateSystemChangeWatcher(QObject* parent) {
  auto watcher = std::make_unique<WindowsChangeWatcher>(parent);
  if (!watcher->listen()) return nullptr;
  return watcher;
}

std::string PluggingIdentity(const std::string& devicePath) {
  return devicePath;  // the path carries the device instance
}

}  // namespace kl::hid
