// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Noticing HID devices coming and going, and raising deviceChange from the event loop.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/hid/HidLayer.h"

class QSocketNotifier;

namespace kl::hid {

// How long udev events are gathered into one change (one event arrives per device node).
inline constexpr int kUdevCoalesceMs = 250;
// How often the enumeration is compared when no udev daemon sends events.
inline constexpr int kPollIntervalMs = 1500;

// Compares a listing of devices at every interval and raises changed() when the sorted list
// differs from the one before. Each entry names one plugging of a device, not only its path
// (DeviceNodeIdentity): a device unplugged and plugged in again within one interval at the
// same path is a change.
class PollingChangeWatcher : public QObject {
  Q_OBJECT
 public:
  using ListDevices = std::function<std::vector<std::string>()>;
  PollingChangeWatcher(ListDevices listDevices, int intervalMs, QObject* parent = nullptr);

 signals:
  void changed();

 private:
  std::vector<std::string> sortedListing() const;
  void poll();

  ListDevices listDevices_;
  std::vector<std::string> last_;
  QTimer timer_;
};

// Listens to udev for hidraw nodes being added or removed; a burst of events gives one
// changed() after kUdevCoalesceMs.
class UdevChangeWatcher : public QObject {
  Q_OBJECT
 public:
  // nullptr when the monitor cannot be set up.
  static std::unique_ptr<UdevChangeWatcher> Create(QObject* parent = nullptr);
  ~UdevChangeWatcher() override;

 signals:
  void changed();

 private:
  struct Handles;
  UdevChangeWatcher(std::unique_ptr<Handles> handles, QObject* parent);
  void onReadable();

  std::unique_ptr<Handles> handles_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer coalesce_;
};

// True when a udev daemon runs on this machine (it then announces device changes).
bool UdevDaemonRunning();

}  // namespace kl::hid
