// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless recorder: follows the indicator through the link the window uses, records every
// measurement report through the same recording controller, closes the log file on the window's
// rhythm (every 5.1 s while records flow), and tells what happens as events. Qt Core only.
//
// Unlike the window, which must show values at once, the recorder starts recording only when
// the indicator's first configuration report has told its decimal places, so that no record
// carries other decimals than the rest of the file. An indicator that does not report its
// configuration within kConfigurationWait is recorded all the same, with a warning, with 3
// decimal places until a report comes (as the window does).

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/core/RecordingController.h"
#include "device/link/IndicatorLink.h"
#include "logger/core/RecorderSettings.h"
#include "logger/core/StatusText.h"
#include "session/core/Session.h"

namespace kl::logger {

// What the recorder sees, for whoever passes it on (the MQTT output, the status page). Called
// on the recorder's thread, in the order it happens; each observer in the order it was added.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  virtual void indicatorConnected(const hid::HidDeviceInfo& /*device*/) {}
  virtual void configurationReceived(const device::DeviceConfig& /*config*/) {}
  // measurement.readAt: when its report was read (always set here).
  virtual void measurementReceived(const device::Measurement& /*measurement*/) {}
  // A record reached the log file: its time, number and value as the file shows them (the
  // value with "." as its decimal separator, whatever the file's).
  virtual void recordWritten(const acquisition::LocalTimestamp& /*when*/, std::int32_t /*number*/,
                             const std::string& /*valueText*/,
                             const device::Measurement& /*measurement*/) {}
};

class Recorder : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kConfigurationWait{3000};

  // warning: something the user must act on (the file cannot be written, the indicator
  // cannot be opened); shown also with --quiet.
  using EventSink = std::function<void(bool warning, const std::string& text)>;

  Recorder(std::unique_ptr<hid::HidController> controller, RecorderSettings settings,
           QObject* parent = nullptr);
  ~Recorder() override;

  // The clock of the records (tests fix it); empty, the default: each record shows when its
  // report was read.
  void setClock(acquisition::RecordingController::Clock clock);
  void setEventSink(EventSink sink) { sink_ = std::move(sink); }
  // Stop once this many records have been written.
  void setRecordLimit(std::optional<std::int32_t> records) { recordLimit_ = records; }
  // Take only this device node as the indicator (compared after resolving links).
  void setDevicePath(const std::string& path);
  // Take only the devices the filter takes (e.g. device::OnlySerialNumber).
  void setDeviceFilter(device::IndicatorLink::DeviceFilter filter) {
    session_.link().setDeviceFilter(std::move(filter));
  }
  void addRecordObserver(RecordObserver* observer) { observers_.push_back(observer); }
  // After this no observer hears of anything (the program is ending).
  void clearRecordObservers() { observers_.clear(); }

  // Starts following the indicator; the first device scan runs from the event loop.
  void start();
  // Ends recording: the reports read before are recorded first (from inside a report's
  // handler: the record being handled is finished), the file closed at once, the devices
  // released; finished() follows from the event loop. Later calls do nothing.
  void stop(const std::string& reason);
  bool stopping() const { return stopping_; }

  // The status as the status line shows it; formats the last value, so it is asked for only
  // when shown (once a second), not at every record.
  RecorderStatus status() const;
  std::int32_t recordsCounted() const { return recording_.recordsCounted(); }
  const RecorderSettings& settings() const { return settings_; }
  // The decimal places values are written with now.
  unsigned decimalPlaces() const { return session_.decimalPlaces(); }

 signals:
  void finished();

 private:
  // What the session tells.
  void connected();
  void notConnected();
  void configurationReceived(const device::DeviceConfig& config);
  void measurementReceived(const device::Measurement& measurement);
  void reportsLost(const hid::DeliveredReportInfo& info);

  void emitEvent(bool warning, const std::string& text);
  void fileOutcome(const acquisition::RecordingController::Outcome& outcome);
  void followFileState();
  bool mayRecord() const { return configurationKnown_ || configurationWaitOver_; }

  RecorderSettings settings_;
  acquisition::RecordingController recording_;
  session::Session session_;
  QTimer closePulse_;
  QTimer configurationWait_;  // runs from the first connection until a configuration report
  bool configurationKnown_ = false;
  bool configurationWaitOver_ = false;
  EventSink sink_;
  std::vector<RecordObserver*> observers_;
  RecorderStatus status_;  // all but lastValue, which status() fills in from lastRecorded_
  struct RecordedValue {
    float value = 0;
    unsigned decimalPlaces = 0;
  };
  std::optional<RecordedValue> lastRecorded_;
  std::optional<std::int32_t> recordLimit_;
  bool started_ = false;
  bool stopping_ = false;
};

}  // namespace kl::logger
