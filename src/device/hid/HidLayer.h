// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HID layer the program talks to: what it needs of a HID library and nothing more.
// All calls come from the thread that owns the controller (the UI thread); input reports
// are read on a thread of the device's own and handed back to that thread, in order.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kl::hid {

// What the enumeration shows of a device before it is taken for use.
struct HidDeviceInfo {
  std::string productName;  // UTF-8; empty when the device has none
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string path;          // the device node (e.g. /dev/hidraw3); empty for a virtual device
  std::string serialNumber;  // the USB serial number, UTF-8; empty when the device has none
};

// Receives one input report: its report ID (0 when the device uses none) and the data bytes
// that follow it. Runs on the owner's thread, one report at a time, in arrival order.
using ReportHandler =
    std::function<void(std::uint8_t reportId, std::span<const std::uint8_t> data)>;

// A device taken for use. Destroying it releases it: when the destructor returns, its
// reader has stopped and no further report of it reaches a handler.
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  virtual const HidDeviceInfo& info() const = 0;
  // True when the device could be opened for reading and writing.
  virtual bool hasReadWriteAccess() const = 0;
  // Subscribes handler to the input reports, or unsubscribes with an empty handler. After an
  // unsubscribe returns, no report reaches the old handler.
  virtual void setDataEvent(ReportHandler handler) = 0;
  // Runs handler once, on the owner's thread and after the last report delivered, when a read
  // of the subscribed device fails (it was unplugged, or its node belongs to another plugging
  // now). Empty: nothing runs. Set it before subscribing.
  virtual void setGoneEvent(std::function<void()> handler) = 0;
  // How long input reports may wait to be handed to the handler together (zero, the default:
  // each at once). A steady stream then wakes the owner's thread once per delay rather than
  // once per report; CurrentReportInfo() still tells when each report was read. When the
  // stream pauses, what waits is handed over after at most one read timeout.
  virtual void setDeliveryDelay(std::chrono::milliseconds delay) = 0;
  // Hands the reports waiting for a delayed delivery to the handler now; does nothing when
  // called from inside a handler of this device.
  virtual void deliverPending() = 0;
  // The output report length in bytes, report-ID byte included; nullopt when unknown.
  virtual std::optional<std::size_t> outputReportLength() = 0;
  // Writes one output report; false when the write failed.
  virtual bool write(std::span<const std::uint8_t> report) = 0;
};

// Lists the HID devices present and announces arrivals and removals.
class HidController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~HidController() override = default;

  // Calls visit once per device present, in the layer's order, with the device and its index;
  // stops early when visit returns false.
  virtual void enumerate(const std::function<bool(const HidDeviceInfo&, int index)>& visit) = 0;
  // Takes the device listed at index by the current enumeration for use (opening it when it
  // can be opened); nullptr when the index is no longer valid.
  virtual std::unique_ptr<HidDevice> checkOutByIndex(int index) = 0;
  // Raises deviceChange from the event loop, as an arrival or removal does: for a device
  // taken for use that turned out to be gone. A request sooner than kRescanSpacingMs after
  // the last one waits for that time, so that a device whose every read fails does not keep
  // the scan running.
  void rescan();

 signals:
  // Raised on the owner's thread once shortly after creation (from the event loop, never
  // from the constructor) and after every arrival or removal of a HID device.
  void deviceChange();

 protected:
  // Queues one deviceChange from the event loop, unless one is queued already: several
  // changes before the loop runs give one notification.
  void scheduleDeviceChange();

 private:
  bool changePending_ = false;
  std::chrono::steady_clock::time_point lastRescan_{};
};

inline constexpr int kRescanSpacingMs = 500;

// The real HID devices of this machine: hidapi, with arrivals and removals as the system
// announces them (udev, WM_DEVICECHANGE) or as polling finds them.
std::unique_ptr<HidController> CreateSystemHidController(QObject* parent = nullptr);

}  // namespace kl::hid
