// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HID devices in software behind the same interface as the real ones: a virtual KL709R that
// behaves like the instrument, and plain devices (a keyboard, a device without a product
// string) for tests. Input reports go through the same reader thread and queued delivery as
// the hidapi backend. Every method here is thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/hid/HidLayer.h"
#include "device/virtual/VirtualIndicatorModel.h"

namespace kl::hid {

struct VirtualDeviceOptions {
  HidDeviceInfo info;
  bool openable = true;                                // false: read-write access refused
  std::optional<std::size_t> outputReportLength = 65;  // nullopt: capabilities unknown
  bool answersCommands = false;                        // true: behaves as a KL709R
  double measurementsPerSecond = 0;                    // 0: no stream; < 0: as fast as read
};

// One device in software. Shared between the controller, the device objects taken for use
// and the test or demo that drives it.
class VirtualHidDevice {
 public:
  explicit VirtualHidDevice(VirtualDeviceOptions options);
  ~VirtualHidDevice();

  // A KL709R streaming at `measurementsPerSecond` (100 like the instrument by default).
  static std::shared_ptr<VirtualHidDevice> Indicator(double measurementsPerSecond = 100);
  // A device that is not the indicator.
  static std::shared_ptr<VirtualHidDevice> Plain(std::string productName, std::uint16_t vid,
                                                 std::uint16_t pid);

  // The options as last set. Read it on the thread that changes them; currentOptions() is
  // the copy to use from anywhere else.
  const VirtualDeviceOptions& options() const { return options_; }
  VirtualDeviceOptions currentOptions() const;
  void setOpenable(bool openable);
  // What the enumeration shows from now on: a re-plug may bring another device node.
  void setPath(std::string path);
  void setSerialNumber(std::string serialNumber);
  void setOutputReportLength(std::optional<std::size_t> length);
  void setFailWrites(bool fail);
  void setMeasurementsPerSecond(double rate);

  // Queues an input report as if the device had sent it (report ID, then data bytes).
  void injectReport(std::uint8_t reportId, std::vector<std::uint8_t> data);
  // Every output report written to the device so far, oldest first.
  std::vector<std::vector<std::uint8_t>> writtenReports() const;
  void clearWrittenReports();
  // Input reports handed out by read() so far (injected, replies and measurements).
  std::uint64_t reportsRead() const;
  // Input reports queued and not yet read.
  std::size_t reportsQueued() const;

  // The simulated instrument (settings, last measurement). Lock with modelMutex(), and call
  // no other method of this device while holding it.
  device::VirtualIndicatorModel& model() { return model_; }
  std::mutex& modelMutex() const { return mutex_; }

  // Reads and writes from the device objects; implementation detail of the backend.
  // Blocks up to timeoutMs for the next input report (report ID first); 0 on timeout,
  // -1 once the device is gone and its queued reports are read.
  // A report longer than capacity is cut to capacity bytes, as a hidraw read does.
  int read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs);
  bool write(std::span<const std::uint8_t> report);
  // Marks the device present or gone (called by the controller). Plugging a gone device in
  // again starts a new connection: reports queued for the old one are dropped.
  void setPresent(bool present);
  bool isPresent() const;

  // The connection a device object opened; its reads and writes fail once it has ended
  // (the device was unplugged and plugged in again), as with a real device node.
  std::uint64_t connection() const;
  int readOn(std::uint64_t connection, std::uint8_t* buffer, std::size_t capacity, int timeoutMs);
  bool writeOn(std::uint64_t connection, std::span<const std::uint8_t> report);

 private:
  struct State;
  static constexpr std::uint64_t kAnyConnection = ~std::uint64_t{0};
  // Caller holds mutex_: copies the next report to hand out (report ID first) into buffer,
  // cut to capacity, and returns its length; nullopt when none is due yet.
  std::optional<std::size_t> takeReportLocked(std::uint8_t* buffer, std::size_t capacity);
  void queueRepliesLocked();

  VirtualDeviceOptions options_;
  device::VirtualIndicatorModel model_;
  mutable std::mutex mutex_;
  std::unique_ptr<State> state_;
};

// A HID controller over virtual devices. plug/unplug raise deviceChange from the event loop.
class VirtualHidController : public HidController {
  Q_OBJECT
 public:
  explicit VirtualHidController(QObject* parent = nullptr);
  ~VirtualHidController() override;

  void plug(std::shared_ptr<VirtualHidDevice> device);
  void unplug(const std::shared_ptr<VirtualHidDevice>& device);

  void enumerate(const std::function<bool(const HidDeviceInfo&, int)>& visit) override;
  std::unique_ptr<HidDevice> checkOutByIndex(int index) override;

 private:
  std::vector<std::shared_ptr<VirtualHidDevice>> devices_;
  std::vector<std::shared_ptr<VirtualHidDevice>> lastListing_;  // as of the last enumerate
};

}  // namespace kl::hid
