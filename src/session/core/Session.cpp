// SPDX-License-Identifier: GPL-3.0-or-later
// The session: the link's observer, keeping what the indicator reported last.

#include "session/core/Session.h"

#include "configuration/core/ValueFormat.h"

namespace kl::session {

// Keeps what the indicator reported last: configuration, measurement, connection state and the
// number format, and turns the link's observer calls into Qt signals. Each incoming report is
// dispatched through guarded, which runs it through guard_ when one is set, and is then followed
// by reportHandled and a count. Device changes from the controller are acted on only while
// followingDevices_ is set. deviceChange clears the stored configuration before the link lists and
// reopens devices, between deviceChanging and deviceChanged.
Session::Session(std::unique_ptr<hid::HidController> controller, QObject* parent)
    : QObject(parent), link_(std::move(controller), *this) {
  link_.setReportSink([this](hid::HidDevice*, std::uint8_t, std::span<const std::uint8_t> report) {
    guarded([&] {
      link_.dispatch(report);
      emit reportHandled(report);  // after the handling, which may ask for the config
    });
    // The count is raised after the guarded call returns, whatever the guard did with the handler.
    ++reportsHandled_;
  });
  if (hid::HidController* devices = link_.controller()) {
    // Detaching the controller from its Qt parent keeps that parent's destruction from deleting it
    // as well.
    devices->setParent(nullptr);  // the link owns it
    connect(devices, &hid::HidController::deviceChange, this, [this] {
      if (followingDevices_) guarded([this] { deviceChange(); });
    });
  }
}

Session::~Session() {
  // Devices are released while the link and the other members still exist.
  link_.releaseDevices();
}

void Session::guarded(const std::function<void()>& handler) const {
  if (guard_) {
    guard_(handler);
  } else {
    handler();
  }
}

void Session::deviceChange() {
  emit deviceChanging();
  // Clearing the configuration means none from the previous device is kept while the new one is
  // opened.
  config_.reset();
  link_.onDeviceChange();  // lists, opens and subscribes through the observer calls below
  emit deviceChanged();
}

void Session::sendCommand(const std::uint8_t* frame, std::size_t length) {
  link_.sendCommand(frame, length);
}

void Session::requestConfiguration() {
  link_.requestConfiguration();
}

void Session::setDecimalSeparator(std::string separator) {
  // An empty separator becomes ".".
  decimalSeparator_ = separator.empty() ? std::string(".") : std::move(separator);
}

QString Session::formatValue(double value, int decimals) const {
  // Negative decimals use the places from the last configuration; 0 or more is used as given.
  const unsigned places = decimals < 0 ? decimalPlaces_ : static_cast<unsigned>(decimals);
  return QString::fromStdString(configuration::FormatValue(value, places, decimalSeparator_));
}

void Session::deviceListed(const std::string& entryText) {
  emit deviceAdded(QString::fromStdString(entryText));
}

void Session::connected() {
  emit connectionChanged(true);
}

void Session::notConnected() {
  // This is cleared on loss and set again by the next measurement.
  linkActive_ = false;
  emit connectionChanged(false);
}

void Session::configurationReceived(const device::DeviceConfig& config) {
  config_ = config;
  firmwareVersion_ = configuration::FirmwareVersionValue(config.Version);
  // The configured places pass through decimalPlacesRule_ before being stored.
  decimalPlaces_ =
      static_cast<std::uint8_t>(decimalPlacesRule_.configurationReceived(config.DecimalPlaces));
  emit configurationChanged(config);
}

void Session::measurementReceived(const device::Measurement& measurement) {
  measurement_ = measurement;
  linkActive_ = true;
  emit measurementChanged(measurement);
}

void Session::acknowledgementReceived(const device::AckResponse& response) {
  emit acknowledged(response);
}

void Session::reportsLost(const hid::DeliveredReportInfo& info) {
  emit reportsDropped(info);
}

}  // namespace kl::session
