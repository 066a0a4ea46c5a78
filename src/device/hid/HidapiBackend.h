// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real HID devices through hidapi (hidraw backend): library start and end, enumeration
// and the device object.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/hid/HidLayer.h"
#include "device/hid/ReadingDevice.h"

struct hid_device_;

namespace kl::hid {

// hid_init on the first use, hid_exit when the last controller and device let go of it.
class HidapiLibrary {
 public:
  static std::shared_ptr<HidapiLibrary> Acquire();
  ~HidapiLibrary();
  HidapiLibrary(const HidapiLibrary&) = delete;
  HidapiLibrary& operator=(const HidapiLibrary&) = delete;
  bool ready() const { return ready_; }

 private:
  HidapiLibrary();
  bool ready_ = false;
};

// One device node as the enumeration lists it.
struct HidapiEntry {
  std::string path;
  HidDeviceInfo info;
};

// The devices present, one entry per device node (hidapi lists one per top-level usage),
// in enumeration order. Owner thread only.
std::vector<HidapiEntry> EnumerateHidapi();

// hidapi allows one call at a time on a device besides the read. Reads and writes take turns
// here; a waiting write goes first, so it waits at most one read timeout.
class HidIoTurns {
 public:
  std::unique_lock<std::mutex> forRead();
  std::unique_lock<std::mutex> forWrite();

 private:
  std::mutex mutex_;
  std::atomic<int> writersWaiting_{0};
};

class HidapiDevice : public ReadingDevice {
 public:
  // Opens entry.path (a path from the enumeration, never another). When opening fails the
  // object still exists, without read-write access.
  HidapiDevice(std::shared_ptr<HidapiLibrary> library, HidapiEntry entry);
  ~HidapiDevice() override;

  const HidDeviceInfo& info() const override { return entry_.info; }
  bool hasReadWriteAccess() const override { return handle_ != nullptr; }
  std::optional<std::size_t> outputReportLength() override { return outputReportLength_; }
  bool write(std::span<const std::uint8_t> report) override;

 protected:
  ReportSource makeSource() override;
  bool usesReportIds() const override { return usesReportIds_; }

 private:
  std::shared_ptr<HidapiLibrary> library_;
  HidapiEntry entry_;
  hid_device_* handle_ = nullptr;
  std::optional<std::size_t> outputReportLength_;
  bool usesReportIds_ = false;
  HidIoTurns turns_;
};

}  // namespace kl::hid
