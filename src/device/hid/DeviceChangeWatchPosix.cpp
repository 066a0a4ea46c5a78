// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: udev announces hidraw nodes being added and removed. Without a running udev daemon
// (containers, CI machines) nothing is announced and the caller compares enumerations.

#include <libudev.h>

#include <QSocketNotifier>
#include <filesystem>
#include <string_view>
#include <utility>

#include "device/hid/DeviceChangeWatch.h"
#include "device/hid/HidrawSysfs.h"

namespace kl::hid {
namespace {

// The control socket of a running udev daemon.
constexpr const char* kUdevControlSocket = "/run/udev/control";

bool UdevDaemonRunning() {
  std::error_code error;
  return std::filesystem::exists(kUdevControlSocket, error);
}

struct UdevHandles {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  ~UdevHandles() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

// nullptr when the monitor cannot be set up.
std::unique_ptr<UdevHandles> OpenHidrawMonitor() {
  auto handles = std::make_unique<UdevHandles>();
  handles->context = udev_new();
  if (!handles->context) return nullptr;
  // Events from "udev" (not "kernel") come after the rules have set the node's permissions.
  handles->monitor = udev_monitor_new_from_netlink(handles->context, "udev");
  if (!handles->monitor) return nullptr;
  if (udev_monitor_filter_add_match_subsystem_devtype(handles->monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(handles->monitor) < 0 ||
      udev_monitor_get_fd(handles->monitor) < 0) {
    return nullptr;
  }
  return handles;
}

// Listens to udev for hidraw nodes being added or removed.
class UdevChangeWatcher : public SystemChangeWatcher {
 public:
  UdevChangeWatcher(std::unique_ptr<UdevHandles> handles, QObject* parent)
      : SystemChangeWatcher(parent), handles_(std::move(handles)) {
    notifier_ =
        new QSocketNotifier(udev_monitor_get_fd(handles_->monitor), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevChangeWatcher::onReadable);
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(kAnnouncementCoalesceMs);
    connect(&coalesce_, &QTimer::timeout, this, &SystemChangeWatcher::changed);
  }

  ~UdevChangeWatcher() override {
    delete notifier_;  // before the monitor's socket closes
  }

 private:
  void onReadable() {
    udev_device* device = udev_monitor_receive_device(handles_->monitor);
    if (!device) return;
    const std::string_view action =
        udev_device_get_action(device) ? udev_device_get_action(device) : "";
    if (action == "add" || action == "remove") coalesce_.start();  // a burst gives one change
    udev_device_unref(device);
  }

  std::unique_ptr<UdevHandles> handles_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer coalesce_;
};

}  // namespace

std::unique_ptr<SystemChangeWatcher> CreateSystemChangeWatcher(QObject* parent) {
  if (!UdevDaemonRunning()) return nullptr;
  auto handles = OpenHidrawMonitor();
  if (!handles) return nullptr;
  return std::make_unique<UdevChangeWatcher>(std::move(handles), parent);
}

std::string PluggingIdentity(const std::string& devicePath) {
  return DeviceNodeIdentity(devicePath);
}

}  // namespace kl::hid
