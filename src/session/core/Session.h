// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session with the indicator, as every page of the window sees it: the link, the latest
// configuration and measurement (with the wall-clock time its report was read), whether
// measurements flow, and the number format (decimal places, separator) values are shown in.
// What changes comes out as signals, in the order the link reports it.
//
// Qt Core only; everything runs on the thread that owns the controller.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "configuration/core/DecimalPlaces.h"
#include "device/hid/HidLayer.h"
#include "device/link/IndicatorLink.h"
#include "device/protocol/Reports.h"

namespace kl::session {

// The decimal places shown before the indicator has reported its own.
inline constexpr auto kStartDecimalPlaces =
    static_cast<std::uint8_t>(configuration::DecimalPlaces::kAtStart);

class Session : public QObject, private device::IndicatorLinkObserver {
  Q_OBJECT

 public:
  // Runs one handler; the window shows an exception that escapes it and goes on.
  using Guard = std::function<void(const std::function<void()>&)>;

  // The session owns the controller (null: no devices at all) and follows its device changes.
  explicit Session(std::unique_ptr<hid::HidController> controller, QObject* parent = nullptr);
  ~Session() override;  // releases every device: no report is handled afterwards

  void setGuard(Guard guard) { guard_ = std::move(guard); }
  device::IndicatorLink& link() { return link_; }
  const device::IndicatorLink& link() const { return link_; }

  // Decides the device state anew (the controller's device change calls it too, while the
  // session follows the devices: from the start unless told otherwise).
  void deviceChange();
  void setFollowingDevices(bool following) { followingDevices_ = following; }
  void sendCommand(const std::uint8_t* frame, std::size_t length);
  void requestConfiguration();
  void releaseDevices() { link_.releaseDevices(); }

  // True while the indicator is opened and subscribed.
  bool isConnected() const { return link_.deviceReady() == 0xFF; }
  // Whether measurements flow: set by each measurement, cleared when the indicator is gone.
  bool linkActive() const { return linkActive_; }
  void setLinkActive(bool active) { linkActive_ = active; }
  // What the indicator reported last on this connection.
  const std::optional<device::DeviceConfig>& configuration() const { return config_; }
  // The firmware version of the latest configuration report (0 before any).
  float firmwareVersion() const { return firmwareVersion_; }
  const device::LiveSample& sample() const { return measurement_.sample; }
  device::IoStatus io() const { return measurement_.io; }
  std::chrono::system_clock::time_point readAt() const { return measurement_.readAt; }
  const device::Measurement& measurement() const { return measurement_; }
  // Sets the latest measurement as if a report had brought it (not linkActive).
  void setMeasurement(const device::Measurement& measurement) { measurement_ = measurement; }

  std::uint8_t decimalPlaces() const { return decimalPlaces_; }
  void setDecimalPlaces(std::uint8_t places) { decimalPlaces_ = places; }
  // The decimal separator of the user's locale, used by every number read or written.
  const std::string& decimalSeparator() const { return decimalSeparator_; }
  void setDecimalSeparator(std::string separator);
  // A value in the session's number format; decimals < 0: the session's decimal places.
  QString formatValue(double value, int decimals = -1) const;

  // Input reports whose handling has finished since the session was created.
  std::uint64_t reportsHandled() const { return reportsHandled_; }

 signals:
  // Before the device state is decided anew: what belonged to the old device ends here.
  void deviceChanging();
  // After it; the count of lost reports starts afresh.
  void deviceChanged();
  void deviceAdded(const QString& entryText);
  void connectionChanged(bool connected);
  void configurationChanged(const kl::device::DeviceConfig& config);
  // After the session holds it (sample(), io(), readAt()).
  void measurementChanged(const kl::device::Measurement& measurement);
  void acknowledged(const kl::device::AckResponse& response);
  void reportsDropped(const kl::hid::DeliveredReportInfo& info);
  // Every input report after its handling above (the profile writer follows the raw bytes).
  void reportHandled(std::span<const std::uint8_t> report);

 private:
  void guarded(const std::function<void()>& handler) const;
  void deviceListed(const std::string& entryText) override;
  void connected() override;
  void notConnected() override;
  void configurationReceived(const device::DeviceConfig& config) override;
  void measurementReceived(const device::Measurement& measurement) override;
  void acknowledgementReceived(const device::AckResponse& response) override;
  void reportsLost(const hid::DeliveredReportInfo& info) override;

  device::IndicatorLink link_;
  Guard guard_;
  std::optional<device::DeviceConfig> config_;
  float firmwareVersion_ = 0.0f;
  device::Measurement measurement_;
  bool linkActive_ = false;
  bool followingDevices_ = true;
  configuration::DecimalPlaces decimalPlacesRule_;  // which places a report leads to
  std::uint8_t decimalPlaces_ = kStartDecimalPlaces;
  std::string decimalSeparator_ = ".";
  std::uint64_t reportsHandled_ = 0;
};

}  // namespace kl::session
