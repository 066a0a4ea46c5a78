// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Noticing HID devices coming and going, and raising changed() from the event loop: what the
// system announces (udev on Linux, WM_DEVICECHANGE on Windows), else a comparison of
// enumerations at an interval.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kl::hid {

// How long the system's announcements are gathered into one change (one arrives per device
// node or interface).
inline constexpr int kAnnouncementCoalesceMs = 250;
// How often the enumeration is compared when the system announces nothing.
inline constexpr int kPollIntervalMs = 1500;

// Tells of HID devices arriving and leaving; a burst of them gives one changed().
class SystemChangeWatcher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void changed();
};

// The system's own announcements: udev's hidraw events on Linux (when a udev daemon runs),
// HID interface notifications on Windows. nullptr when the system offers none here.
std::unique_ptr<SystemChangeWatcher> CreateSystemChangeWatcher(QObject* parent = nullptr);

// What tells one plugging of a device from the next at the same enumeration path, for
// comparing enumerations (Linux: the hidraw node's identity; Windows: the path, which names
// the device instance).
std::string PluggingIdentity(const std::string& devicePath);

// Compares a listing of devices at every interval and raises changed() when the sorted list
// differs from the one before. Each entry names one plugging of a device, not only its path
// (PluggingIdentity): a device unplugged and plugged in again within one interval at the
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

}  // namespace kl::hid
