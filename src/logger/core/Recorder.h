// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless recorder: follows the indicator through the link the window uses, records every
// measurement report through the same recording session, closes the log file on the window's
// rhythm (every 5.1 s while records flow), and tells what happens as events. Qt Core only.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/core/RecordingSession.h"
#include "device/link/IndicatorLink.h"
#include "logger/core/RecorderSettings.h"
#include "logger/core/StatusText.h"

namespace kl::logger {

// What the recorder sees, for whoever passes it on (the MQTT output). Called on the recorder's
// thread, in the order it happens.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  virtual void indicatorConnected(const hid::HidDeviceInfo& /*device*/) {}
  virtual void configurationReceived(const device::DeviceConfig& /*config*/) {}
  virtual void measurementReceived(const device::Measurement& /*measurement*/) {}
  // A record reached the log file: its time and number as the file shows them.
  virtual void recordWritten(const acquisition::LocalTimestamp& /*when*/, std::int32_t /*number*/,
                             const device::Measurement& /*measurement*/) {}
};

class Recorder : public QObject, private device::IndicatorLinkObserver {
  Q_OBJECT

 public:
  // warning: something the user must act on (the file cannot be written, the indicator
  // cannot be opened); shown also with --quiet.
  using EventSink = std::function<void(bool warning, const std::string& text)>;

  Recorder(std::unique_ptr<hid::HidController> controller, RecorderSettings settings,
           QObject* parent = nullptr);
  ~Recorder() override;

  // The clock of the records (tests fix it); empty, the default: each record shows when its
  // report was read.
  void setClock(acquisition::RecordingSession::Clock clock);
  void setEventSink(EventSink sink) { sink_ = std::move(sink); }
  // Stop once this many records have been written.
  void setRecordLimit(std::optional<std::int32_t> records) { recordLimit_ = records; }
  // Take only this device node as the indicator (compared after resolving links).
  void setDevicePath(const std::string& path);
  void setRecordObserver(RecordObserver* observer) { observer_ = observer; }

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
  std::int32_t recordsCounted() const { return session_.recordsCounted(); }
  const RecorderSettings& settings() const { return settings_; }
  // The decimal places values are written with now.
  unsigned decimalPlaces() const { return decimalPlaces_; }

 signals:
  void finished();

 private:
  void deviceListed(const std::string&) override {}
  void connected() override;
  void notConnected() override;
  void configurationReceived(const device::DeviceConfig& config) override;
  void measurementReceived(const device::Measurement& measurement) override;
  void reportsLost(const hid::DeliveredReportInfo& info) override;

  void emitEvent(bool warning, const std::string& text);
  void fileOutcome(const acquisition::RecordingSession::Outcome& outcome);
  void followFileState();

  RecorderSettings settings_;
  acquisition::RecordingSession session_;
  device::IndicatorLink link_;
  QTimer closePulse_;
  EventSink sink_;
  RecordObserver* observer_ = nullptr;
  RecorderStatus status_;  // all but lastValue, which status() fills in from lastRecorded_
  struct RecordedValue {
    float value = 0;
    unsigned decimalPlaces = 0;
  };
  std::optional<RecordedValue> lastRecorded_;
  std::optional<std::int32_t> recordLimit_;
  unsigned decimalPlaces_;
  int decimalPlacesChoice_ = 0;
  bool fileWrittenOnce_ = false;
  bool started_ = false;
  bool stopping_ = false;
};

}  // namespace kl::logger
