// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/Recorder.h"

#include <chrono>

#include "configuration/core/ValueFormat.h"
#include "liveview/core/DisplayClocks.h"

namespace kl::logger {

namespace {

// The window formats values with 3 decimals until the first configuration report; then with
// the entry its decimal-places list shows: the report's value when the list holds it (0 to 4),
// else the entry shown before, which is the list's first (0) until a report chose one.
constexpr unsigned kDecimalPlacesAtStart = 3;
constexpr int kLargestDecimalPlacesEntry = 4;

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
    : QObject(parent),
      settings_(std::move(settings)),
      link_(std::move(controller), *this),
      decimalPlaces_(kDecimalPlacesAtStart) {
  status_.rateIndex = settings_.rateIndex;
  status_.din1Trigger = settings_.din1Trigger;
  link_.setDeliveryDelay(kReportDeliveryDelay);
  closePulse_.setInterval(kClosePulseMs);
  connect(&closePulse_, &QTimer::timeout, this, [this] { session_.requestClose(); });
  configurationWait_.setSingleShot(true);
  configurationWait_.setInterval(kConfigurationWait);
  connect(&configurationWait_, &QTimer::timeout, this, [this] {
    if (configurationKnown_ || stopping_) return;
    configurationWaitOver_ = true;
    emitEvent(true, "the indicator did not report its configuration within " +
                        std::to_string(kConfigurationWait.count() / 1000) +
                        " s; recording with 3 decimal places until it does");
  });
}

Recorder::~Recorder() {
  link_.releaseDevices();
}

void Recorder::setClock(acquisition::RecordingSession::Clock clock) {
  session_.setClock(std::move(clock));
}

void Recorder::setDevicePath(const std::string& path) {
  link_.setDeviceFilter(device::OnlyDeviceAt(path));
}

void Recorder::start() {
  if (started_) return;
  started_ = true;
  emitEvent(false, "recording to " + settings_.fileName + " at " +
                       RateText(settings_.rateIndex, settings_.din1Trigger) +
                       "; waiting for the indicator");
  if (hid::HidController* controller = link_.controller()) {
    connect(controller, &hid::HidController::deviceChange, this, [this] {
      if (!stopping_) link_.onDeviceChange();
    });
  }
}

void Recorder::stop(const std::string& reason) {
  if (stopping_) return;
  link_.deliverPending();  // records for the reports read before the stop
  if (stopping_) return;   // one of them reached the record limit
  stopping_ = true;
  closePulse_.stop();
  configurationWait_.stop();
  session_.closeFile();
  emitEvent(false,
            "stopped (" + reason + "), " + CountOfRecords(status_.recordsWritten) + " written");
  // The devices are released from the event loop: stop() may run inside a report's handler.
  QMetaObject::invokeMethod(
      this,
      [this] {
        link_.releaseDevices();
        emit finished();
      },
      Qt::QueuedConnection);
}

RecorderStatus Recorder::status() const {
  RecorderStatus shown = status_;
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
  if (link_.activeDevice()) {
    for (RecordObserver* o : observers_) o->indicatorConnected(link_.activeDevice()->info());
  }
}

void Recorder::notConnected() {
  const LinkState was = status_.link;
  // The indicator is listed but cannot be opened: its node's permissions.
  status_.link = link_.activeDevice() ? LinkState::NotAccessible : LinkState::Waiting;
  // Nothing is left open while no records can come.
  session_.closeFile();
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
  // The field is a signed byte by design: a negative number of places is a value the
  // indicator may report, and is refused here (not a byte misread as signed).
  // NOLINTNEXTLINE(bugprone-signed-char-misuse)
  const int places = config.DecimalPlaces;
  if (places >= 0 && places <= kLargestDecimalPlacesEntry) decimalPlacesChoice_ = places;
  decimalPlaces_ = static_cast<unsigned>(decimalPlacesChoice_);
  const std::string firmware = configuration::FormatVersion(config.Version, ".");
  if (firmware == status_.firmware) return;
  status_.firmware = firmware;
  emitEvent(false, "indicator firmware " + firmware);
}

void Recorder::measurementReceived(const device::Measurement& m) {
  if (stopping_) return;
  const acquisition::SchedulerInput in{true, settings_.rateIndex, settings_.din1Trigger, m.io};
  acquisition::RecordContent content{settings_.columns, m.sample.Value, decimalPlaces_,
                                     settings_.decimalSeparator, m.io};
  content.measuredAt = hid::CurrentReportInfo().receivedAt;
  if (content.measuredAt == std::chrono::system_clock::time_point{}) {
    content.measuredAt = std::chrono::system_clock::now();  // not from a reader (tests)
  }
  for (RecordObserver* o : observers_) o->measurementReceived(m, content.measuredAt);
  if (!mayRecord()) return;  // the decimal places are not known yet
  const auto outcome = session_.onMeasurement(in, content, settings_.fileName);
  if (outcome.written && !observers_.empty()) {
    const std::string valueText = configuration::FormatValue(m.sample.Value, decimalPlaces_, ".");
    for (RecordObserver* o : observers_) {
      o->recordWritten(session_.lastRecordTime(), session_.recordsCounted(), valueText, m);
    }
  }
  if (!outcome.recorded) return;
  if (outcome.written) lastRecorded_ = RecordedValue{m.sample.Value, decimalPlaces_};
  fileOutcome(outcome);
  followFileState();
  if (recordLimit_ && status_.recordsWritten >= *recordLimit_) {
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

void Recorder::fileOutcome(const acquisition::RecordingSession::Outcome& outcome) {
  if (outcome.written) {
    ++status_.recordsWritten;
    if (!fileWrittenOnce_ || status_.fileFailing) {
      emitEvent(false, (status_.fileFailing ? "writing to " + settings_.fileName + " again"
                                            : "log file " + settings_.fileName + " opened"));
    }
    fileWrittenOnce_ = true;
    status_.fileFailing = false;
    return;
  }
  ++status_.recordsFailed;
  if (status_.fileFailing) return;  // told once per run of failures
  status_.fileFailing = true;
  const acquisition::LogError& error = session_.lastFileError();
  std::string what = error.fault == acquisition::LogFault::NotRegularFile
                         ? "cannot write " + settings_.fileName + ": not a regular file"
                     : error.fault == acquisition::LogFault::CannotOpen
                         ? "cannot open " + settings_.fileName
                         : "cannot write " + settings_.fileName;
  if (!error.systemText().empty()) what += ": " + error.systemText();
  emitEvent(true, what + "; trying again at every record");
}

void Recorder::followFileState() {
  // The close pulse runs only while the file is open: nothing wakes the recorder while idle.
  if (session_.fileOpen() && !closePulse_.isActive()) closePulse_.start();
  if (!session_.fileOpen() && closePulse_.isActive()) closePulse_.stop();
}

}  // namespace kl::logger
