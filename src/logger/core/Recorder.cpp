// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/Recorder.h"

#include <chrono>

#include "configuration/core/ValueFormat.h"
#include "liveview/core/DisplayClocks.h"

namespace kl::logger {

namespace {

// The window's close request comes on every (kClosePulseTicks + 1)-th display tick.
constexpr int kClosePulseMs =
    static_cast<int>(liveview::kClosePulseTicks + 1) * liveview::kDisplayTickMs;

// The indicator's reports are handed over in groups of up to this age: at 100 reports a
// second the recorder then wakes 5 times a second instead of 100. Each record still shows
// when its report was read; only its write comes up to this much later, which nobody reading
// the file can tell, and a stop records what was read first. The status line and MQTT see a
// record at most this late, well inside the status line's second.
constexpr std::chrono::milliseconds kReportDeliveryDelay{200};

}  // namespace

Recorder::Recorder(std::unique_ptr<hid::HidController> controller, RecorderSettings settings,
                   QObject* parent)
    : QObject(parent), settings_(std::move(settings)), session_(std::move(controller)) {
  // The devices are followed from start() on, and no longer once stopping.
  session_.setFollowingDevices(false);
  using session::Session;
  connect(&session_, &Session::connectionChanged, this,
          [this](bool connected) { connected ? this->connected() : notConnected(); });
  connect(&session_, &Session::configurationChanged, this, &Recorder::configurationReceived);
  connect(&session_, &Session::measurementChanged, this, &Recorder::measurementReceived);
  connect(&session_, &Session::reportsDropped, this, &Recorder::reportsLost);
  recording_.setSettings(settings_);
  recording_.setValueFormat(session_.decimalPlaces(), settings_.decimalSeparator);
  status_.rateIndex = settings_.rateIndex;
  status_.din1Trigger = settings_.din1Trigger;
  session_.link().setDeliveryDelay(kReportDeliveryDelay);
  closePulse_.setInterval(kClosePulseMs);
  connect(&closePulse_, &QTimer::timeout, this, [this] { recording_.requestClose(); });
  configurationWait_.setSingleShot(true);
  configurationWait_.setInterval(kConfigurationWait);
  connect(&configurationWait_, &QTimer::timeout, this, [this] {
    if (configurationKnown_ || stopping_) return;
    configurationWaitOver_ = true;
    emitEvent(true, "the indicator did not report its configuration within " +
                        std::to_string(kConfigurationWait.count() / 1000) + " s; recording with " +
                        std::to_string(session_.decimalPlaces()) + " decimal places until it does");
  });
}

Recorder::~Recorder() = default;  // the session releases the devices

void Recorder::setClock(acquisition::RecordingController::Clock clock) {
  recording_.setClock(std::move(clock));
}

void Recorder::setDevicePath(const std::string& path) {
  session_.link().setDeviceFilter(device::OnlyDeviceAt(path));
}

void Recorder::start() {
  if (started_) return;
  started_ = true;
  emitEvent(false, "recording to " + settings_.fileName + " at " +
                       RateText(settings_.rateIndex, settings_.din1Trigger) +
                       "; waiting for the indicator");
  session_.setFollowingDevices(true);
}

void Recorder::stop(const std::string& reason) {
  if (stopping_) return;
  session_.link().deliverPending();  // records for the reports read before the stop
  if (stopping_) return;             // one of them reached the record limit
  stopping_ = true;
  session_.setFollowingDevices(false);
  closePulse_.stop();
  configurationWait_.stop();
  recording_.closeFile();
  emitEvent(false, "stopped (" + reason + "), " + CountOfRecords(recording_.recordsWritten()) +
                       " written");
  // The devices are released from the event loop: stop() may run inside a report's handler.
  QMetaObject::invokeMethod(
      this,
      [this] {
        session_.releaseDevices();
        emit finished();
      },
      Qt::QueuedConnection);
}

RecorderStatus Recorder::status() const {
  RecorderStatus shown = status_;
  shown.recordsWritten = recording_.recordsWritten();
  shown.recordsFailed = recording_.recordsFailed();
  shown.fileFailing = recording_.failure().failing();
  if (lastRecorded_) {
    shown.lastValue = configuration::FormatValue(lastRecorded_->value, lastRecorded_->decimalPlaces,
                                                 settings_.decimalSeparator);
  }
  return shown;
}

void Recorder::emitEvent(bool warning, const std::string& text) {
  if (sink_) sink_(warning, text);
}

void Recorder::connected() {
  status_.link = LinkState::Connected;
  status_.firmware.clear();
  emitEvent(false, "indicator connected");
  if (!mayRecord() && !configurationWait_.isActive()) configurationWait_.start();
  if (const hid::HidDevice* device = session_.link().activeDevice()) {
    for (RecordObserver* o : observers_) o->indicatorConnected(device->info());
  }
}

void Recorder::notConnected() {
  const LinkState was = status_.link;
  // The indicator is listed but cannot be opened: its node's permissions.
  status_.link = session_.link().activeDevice() ? LinkState::NotAccessible : LinkState::Waiting;
  // Nothing is left open while no records can come.
  recording_.closeFile();
  followFileState();
  if (status_.link == was) return;
  if (status_.link == LinkState::NotAccessible) {
    emitEvent(true,
              "the indicator is present but cannot be opened for reading and writing "
              "(check the udev rule and the group of its hidraw node)");
  } else {
    emitEvent(false, "indicator disconnected; waiting for it");
  }
}

void Recorder::configurationReceived(const device::DeviceConfig& config) {
  for (RecordObserver* o : observers_) o->configurationReceived(config);
  configurationKnown_ = true;
  configurationWait_.stop();
  recording_.setValueFormat(session_.decimalPlaces(), settings_.decimalSeparator);
  const std::string firmware = configuration::FormatVersion(config.Version, ".");
  if (firmware == status_.firmware) return;
  status_.firmware = firmware;
  emitEvent(false, "indicator firmware " + firmware);
}

void Recorder::measurementReceived(const device::Measurement& report) {
  if (stopping_) return;
  device::Measurement m = report;
  if (m.readAt == std::chrono::system_clock::time_point{}) {
    m.readAt = std::chrono::system_clock::now();  // not from a reader (tests)
  }
  for (RecordObserver* o : observers_) o->measurementReceived(m);
  if (!mayRecord()) return;  // the decimal places are not known yet
  const auto outcome = recording_.onMeasurement(m);
  if (outcome.written && !observers_.empty()) {
    const std::string valueText =
        configuration::FormatValue(m.sample.Value, session_.decimalPlaces(), ".");
    for (RecordObserver* o : observers_) {
      o->recordWritten(recording_.lastRecordTime(), recording_.recordsCounted(), valueText, m);
    }
  }
  if (!outcome.recorded) return;
  if (outcome.written) lastRecorded_ = RecordedValue{m.sample.Value, session_.decimalPlaces()};
  fileOutcome(outcome);
  followFileState();
  if (recordLimit_ && recording_.recordsWritten() >= *recordLimit_) {
    stop(CountOfRecords(*recordLimit_) + " reached");
  }
}

void Recorder::reportsLost(const hid::DeliveredReportInfo& info) {
  // Counted over the whole run (the link counts per connection).
  status_.droppedReports += info.lostBefore;
  emitEvent(true, std::to_string(info.lostBefore) +
                      " input reports lost (the recorder did not take them in time); " +
                      std::to_string(status_.droppedReports) + " in this run");
}

void Recorder::fileOutcome(const acquisition::RecordingController::Outcome& outcome) {
  const std::string& file = settings_.fileName;
  if (outcome.failureEnded) {
    emitEvent(false, "writing to " + file + " again");
  } else if (outcome.firstWritten) {
    emitEvent(false, "log file " + file + " opened");
  }
  if (outcome.failureBegan) {  // told once per run of failures
    const acquisition::LogError& error = recording_.failure().error();
    emitEvent(true, acquisition::DescribeFault(error, file) + "; trying again at every record");
  }
}

void Recorder::followFileState() {
  // The close pulse runs only while the file is open: nothing wakes the recorder while idle.
  if (recording_.fileOpen() && !closePulse_.isActive()) closePulse_.start();
  if (!recording_.fileOpen() && closePulse_.isActive()) closePulse_.stop();
}

}  // namespace kl::logger
