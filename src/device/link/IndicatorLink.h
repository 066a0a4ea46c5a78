// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link to the indicator, shared by the window and the headless recorder: at every device
// change it lists the HID devices present, takes each for use, makes the one whose product
// string is "KL709-R" the active device, subscribes to its input reports and asks it for its
// configuration; it sends commands and sorts every input report by its code.
//
// Qt Core only; everything runs on the thread that owns the controller. What the owner shows
// or records comes out through IndicatorLinkObserver, in the order the steps happen.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/hid/HidLayer.h"
#include "device/hid/ReportChannel.h"
#include "device/link/Acknowledgements.h"
#include "device/protocol/Reports.h"

namespace kl::device {

class IndicatorLinkObserver {
 public:
  virtual ~IndicatorLinkObserver() = default;
  // One device listed by the enumeration (its product string, or "Device VID=... PID=...").
  virtual void deviceListed(const std::string& /*entryText*/) {}
  // The indicator was opened for reading and writing and subscribed (before CMD_CONFIG goes).
  virtual void connected() {}
  // No indicator, or one that cannot be opened for reading and writing.
  virtual void notConnected() {}
  virtual void configurationReceived(const DeviceConfig& /*config*/) {}
  virtual void measurementReceived(const Measurement& /*measurement*/) {}
  // An acknowledgement the program answers, before the configuration request it may trigger.
  virtual void acknowledgementReceived(const AckResponse& /*response*/) {}
  // Reports were dropped before this one (the owner did not take them in time); the link's
  // lostReports() already counts them. Called before the report is handled.
  virtual void reportsLost(const hid::DeliveredReportInfo& /*info*/) {}
};

// The entry text of a device in the device list.
std::string DeviceEntryText(const hid::HidDeviceInfo& device);
// Whether the enumeration shows this device as the indicator (its product string).
bool IsIndicator(const hid::HidDeviceInfo& device);

// Sorts one input report's data bytes (code first) by its code and tells the observer.
// Returns true when the indicator is to be asked for its configuration now (after an
// acknowledgement of a changed setting, so that what the indicator now holds is shown).
// A measurement carries readAt, the time its report was read from the device.
bool SortReport(std::span<const std::uint8_t> data, IndicatorLinkObserver& observer,
                std::chrono::system_clock::time_point readAt);
// Writes one command frame to the device as an output report of its length. Nothing is
// written when that length is unknown: a report of the wrong length would reach the
// indicator cut or not at all. A failed write shows only as a missing acknowledgement.
void WriteCommand(hid::HidDevice& device, std::span<const std::uint8_t> frame);

class IndicatorLink {
 public:
  // Which devices take part at all; devices it refuses are neither listed nor opened.
  using DeviceFilter = std::function<bool(const hid::HidDeviceInfo&)>;
  // Receives every input report of the subscribed indicator; the default calls dispatch().
  // The window puts its exception guard around the dispatch here.
  using ReportSink =
      std::function<void(hid::HidDevice*, std::uint8_t reportId, std::span<const std::uint8_t>)>;

  // The link owns the controller (which may be null: no devices at all). The owner connects
  // the controller's deviceChange to onDeviceChange().
  IndicatorLink(std::unique_ptr<hid::HidController> controller, IndicatorLinkObserver& observer);
  ~IndicatorLink();  // releases every device: no report is handled afterwards
  IndicatorLink(const IndicatorLink&) = delete;
  IndicatorLink& operator=(const IndicatorLink&) = delete;

  hid::HidController* controller() const { return controller_.get(); }
  void setDeviceFilter(DeviceFilter filter) { filter_ = std::move(filter); }
  void setReportSink(ReportSink sink) { sink_ = std::move(sink); }
  // How long the indicator's reports may wait to be handled together (HidDevice::
  // setDeliveryDelay); applies from the next connection. Zero, the default: each at once.
  void setDeliveryDelay(std::chrono::milliseconds delay) { deliveryDelay_ = delay; }
  // Handles at once the reports that wait for a delayed delivery (not from inside a handler).
  void deliverPending();

  // The handler of the controller's device-change notification: the state is decided anew.
  void onDeviceChange();
  // Sends one command frame when the indicator is connected; otherwise does nothing.
  void sendCommand(const std::uint8_t* frame, std::size_t length);
  void requestConfiguration();
  // Handles one input report's data bytes (code first), as delivered by the active device. A
  // measurement carries the time its report was read (unset outside a delivery).
  void dispatch(std::span<const std::uint8_t> data);
  // Releases every device taken for use; the active device becomes none.
  void releaseDevices();

  // 0xFF while the active device is the indicator, opened and subscribed; 0 otherwise.
  const std::uint8_t& deviceReady() const { return deviceReady_; }
  hid::HidDevice* const& activeDevice() const { return activeDevice_; }
  const std::vector<std::unique_ptr<hid::HidDevice>>& deviceObjects() const { return devices_; }
  const std::vector<std::string>& entries() const { return entries_; }
  // Input reports dropped since the last device change, because their owner stalled.
  std::uint64_t lostReports() const { return lostReports_; }

 private:
  void subscribe(hid::HidDevice* device);
  void setNotConnected();

  std::unique_ptr<hid::HidController> controller_;
  IndicatorLinkObserver& observer_;
  DeviceFilter filter_;
  ReportSink sink_;
  // The time the report being delivered was read; unset between deliveries.
  std::chrono::system_clock::time_point deliveredReadAt_{};
  std::vector<std::string> entries_;
  std::vector<std::unique_ptr<hid::HidDevice>> devices_;
  hid::HidDevice* activeDevice_ = nullptr;
  std::uint8_t deviceReady_ = 0;
  std::uint64_t lostReports_ = 0;
  std::chrono::milliseconds deliveryDelay_{0};
  CommandFrame frame_{};
};

// A device filter that takes only the device at this node (e.g. /dev/hidraw3), compared after
// resolving symbolic links on both sides.
IndicatorLink::DeviceFilter OnlyDeviceAt(const std::string& path);
// A device filter that takes only the indicator with this USB serial number, wherever it is
// plugged in. An indicator that reports no serial number cannot be told apart: it is left
// out, and withoutSerial (when set) hears of it at every enumeration.
IndicatorLink::DeviceFilter OnlySerialNumber(
    std::string serial, std::function<void(const hid::HidDeviceInfo&)> withoutSerial = {});

}  // namespace kl::device
