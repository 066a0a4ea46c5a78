// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/IndicatorLink.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "device/protocol/Commands.h"

namespace kl::device {

// Prefers the product string; otherwise four uppercase hex digits each, e.g. vendor 0x1A2B,
// product 0xC give "Device VID=1A2B PID=000C".
std::string DeviceEntryText(const hid::HidDeviceInfo& device) {
  if (!device.productName.empty()) return device.productName;
  char text[32];
  std::snprintf(text, sizeof text, "Device VID=%04X PID=%04X", unsigned{device.vendorId},
                unsigned{device.productId});
  return text;
}

bool IsIndicator(const hid::HidDeviceInfo& device) {
  return device.productName == kIndicatorProductName;
}

// Only an acknowledgement that FindAckResponse finds, and whose response asks for the
// configuration, returns true; a configuration or measurement report too short to decode never
// reaches the observer.
bool SortReport(std::span<const std::uint8_t> data, IndicatorLinkObserver& observer,
                std::chrono::system_clock::time_point readAt) {
  switch (ClassifyReport(data)) {
    case ReportKind::Configuration:
      if (const std::optional<DeviceConfig> config = DecodeConfigReport(data)) {
        observer.configurationReceived(*config);
      }
      return false;  // a report shorter than its layout is ignored
    case ReportKind::Measurement:
      if (std::optional<Measurement> m = DecodeMeasurementReport(data)) {
        // The decoder leaves readAt unset, so the delivery time is stamped here before the
        // observer sees it.
        m->readAt = readAt;
        observer.measurementReceived(*m);
      }
      return false;
    case ReportKind::Acknowledgement:
      if (const AckResponse* response = FindAckResponse(data)) {
        observer.acknowledgementReceived(*response);
        return response->requestsConfiguration;
      }
      return false;
    case ReportKind::Ignored:
      return false;
  }
  return false;
}

void WriteCommand(hid::HidDevice& device, std::span<const std::uint8_t> frame) {
  // The output report length is asked for at every command.
  const std::optional<std::size_t> reportLength = device.outputReportLength();
  if (!reportLength) return;
  const std::vector<std::uint8_t> report = BuildOutputReport(frame, *reportLength);
  // Empty when the length is zero, above kMaxReportLength or below the frame plus the report-ID
  // byte: a 20-byte frame needs at least 21.
  if (report.empty()) return;
  device.write(report);
}

namespace {

// When resolving fails the path is kept as given, so the filter falls back to comparing the raw
// text.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const auto resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace

IndicatorLink::DeviceFilter OnlyDeviceAt(const std::string& path) {
  return [wanted = Canonical(path)](const hid::HidDeviceInfo& device) {
    // The wanted path is resolved once, when the filter is built; each device path is resolved at
    // every call.
    return !device.path.empty() && Canonical(device.path) == wanted;
  };
}

IndicatorLink::DeviceFilter OnlySerialNumber(
    std::string serial, std::function<void(const hid::HidDeviceInfo&)> withoutSerial) {
  return [serial = std::move(serial),
          withoutSerial = std::move(withoutSerial)](const hid::HidDeviceInfo& device) {
    // Non-indicators are refused first, so withoutSerial hears only of indicators without a serial
    // number.
    if (!IsIndicator(device)) return false;
    if (device.serialNumber.empty() && withoutSerial) withoutSerial(device);
    return device.serialNumber == serial;
  };
}

IndicatorLink::IndicatorLink(std::unique_ptr<hid::HidController> controller,
                             IndicatorLinkObserver& observer)
    : controller_(std::move(controller)), observer_(observer) {}

IndicatorLink::~IndicatorLink() {
  releaseDevices();
}

void IndicatorLink::releaseDevices() {
  // Cleared first so activeDevice_ never points at a destroyed object.
  activeDevice_ = nullptr;
  // Destroying a device object stops its reader; no report of it is handled afterwards.
  for (auto& device : devices_) device.reset();
  devices_.clear();
  entries_.clear();
}

void IndicatorLink::setNotConnected() {
  observer_.notConnected();
  // With deviceReady_ at 0, sendCommand and deliverPending do nothing until a later connection.
  deviceReady_ = 0;
}

void IndicatorLink::subscribe(hid::HidDevice* device) {
  // A failed read means the indicator is gone, or was unplugged and plugged in again so
  // quickly that no change was noticed: look for devices again at once.
  device->setGoneEvent([this] {
    if (controller_) controller_->rescan();
  });
  device->setDeliveryDelay(deliveryDelay_);
  device->setDataEvent([this, device](std::uint8_t reportId, std::span<const std::uint8_t> data) {
    const hid::DeliveredReportInfo info = hid::CurrentReportInfo();
    if (info.lostBefore > 0) {
      lostReports_ += info.lostBefore;
      observer_.reportsLost(info);
    }
    // Restored afterwards: a handler may deliver the reports behind this one.
    const auto outer = std::exchange(deliveredReadAt_, info.receivedAt);
    if (sink_) {
      sink_(device, reportId, data);
    } else {
      dispatch(data);
    }
    deliveredReadAt_ = outer;
  });
}

void IndicatorLink::deliverPending() {
  // Only while the active device is connected and subscribed.
  if (activeDevice_ && deviceReady_ == 0xFF) activeDevice_->deliverPending();
}

void IndicatorLink::onDeviceChange() {
  releaseDevices();
  lostReports_ = 0;  // counted per connection
  if (!controller_) {
    setNotConnected();
    return;
  }
  controller_->enumerate([this](const hid::HidDeviceInfo& device, int index) {
    if (filter_ && !filter_(device)) return true;
    entries_.push_back(DeviceEntryText(device));
    observer_.deviceListed(entries_.back());
    // Each accepted device goes to entries_ and devices_ at the same index; a null object is
    // skipped below.
    devices_.push_back(controller_->checkOutByIndex(index));
    deviceReady_ = 0;
    return true;
  });
  bool matched = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    hid::HidDevice* device = devices_[i].get();
    // Matches only a product string exactly equal to the indicator's; the fallback text starts
    // with "Device".
    if (entries_[i] != kIndicatorProductName || !device) continue;
    // Every matching entry is treated in turn: the last one decides.
    if (activeDevice_) activeDevice_->setDataEvent({});
    matched = true;
    activeDevice_ = device;
    if (device->hasReadWriteAccess()) {
      subscribe(device);
      observer_.connected();
      deviceReady_ = 0xFF;
      // Sent after deviceReady_ becomes 0xFF, since sendCommand drops frames before that.
      requestConfiguration();
    } else {
      device->setDataEvent({});
      // activeDevice_ stays on this device, but no command goes out; a last match without access
      // ends not connected even after an earlier one connected.
      setNotConnected();
    }
  }
  if (!matched) setNotConnected();
}

void IndicatorLink::sendCommand(const std::uint8_t* frame, std::size_t length) {
  if (deviceReady_ != 0xFF || !activeDevice_) return;
  WriteCommand(*activeDevice_, std::span<const std::uint8_t>(frame, length));
}

void IndicatorLink::requestConfiguration() {
  // Uses the shared frame_ buffer; only byte 0 is written and the length is 1.
  const std::size_t length = EncodeConfigRequest(frame_);
  sendCommand(frame_.data(), length);
}

void IndicatorLink::dispatch(std::span<const std::uint8_t> data) {
  // deliveredReadAt_ is set only inside a delivery; when this is called from outside one,
  // measurements carry an unset time.
  if (SortReport(data, observer_, deliveredReadAt_)) requestConfiguration();
}

}  // namespace kl::device
