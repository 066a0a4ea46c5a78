// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/DeviceChangeWatch.h"

#include <libudev.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

namespace kl::hid {

namespace {
// The control socket of a running udev daemon.
constexpr const char* kUdevControlSocket = "/run/udev/control";
}  // namespace

PollingChangeWatcher::PollingChangeWatcher(ListDevices listDevices, int intervalMs, QObject* parent)
    : QObject(parent), listDevices_(std::move(listDevices)), last_(sortedListing()) {
  connect(&timer_, &QTimer::timeout, this, &PollingChangeWatcher::poll);
  timer_.start(intervalMs);
}

std::vector<std::string> PollingChangeWatcher::sortedListing() const {
  auto paths = listDevices_();
  std::sort(paths.begin(), paths.end());
  return paths;
}

void PollingChangeWatcher::poll() {
  auto now = sortedListing();
  if (now == last_) return;
  last_ = std::move(now);
  emit changed();
}

struct UdevChangeWatcher::Handles {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  ~Handles() {
    if (monitor) udev_monitor_unref(monitor);
    if (context) udev_unref(context);
  }
};

bool UdevDaemonRunning() {
  std::error_code error;
  return std::filesystem::exists(kUdevControlSocket, error);
}

std::unique_ptr<UdevChangeWatcher> UdevChangeWatcher::Create(QObject* parent) {
  auto handles = std::make_unique<Handles>();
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
  return std::unique_ptr<UdevChangeWatcher>(new UdevChangeWatcher(std::move(handles), parent));
}

UdevChangeWatcher::UdevChangeWatcher(std::unique_ptr<Handles> handles, QObject* parent)
    : QObject(parent), handles_(std::move(handles)) {
  notifier_ =
      new QSocketNotifier(udev_monitor_get_fd(handles_->monitor), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UdevChangeWatcher::onReadable);
  coalesce_.setSingleShot(true);
  coalesce_.setInterval(kUdevCoalesceMs);
  connect(&coalesce_, &QTimer::timeout, this, &UdevChangeWatcher::changed);
}

UdevChangeWatcher::~UdevChangeWatcher() {
  delete notifier_;  // before the monitor's socket closes
  notifier_ = nullptr;
}

void UdevChangeWatcher::onReadable() {
  udev_device* device = udev_monitor_receive_device(handles_->monitor);
  if (!device) return;
  const std::string_view action =
      udev_device_get_action(device) ? udev_device_get_action(device) : "";
  if (action == "add" || action == "remove") coalesce_.start();  // a burst gives one change
  udev_device_unref(device);
}

}  // namespace kl::hid
