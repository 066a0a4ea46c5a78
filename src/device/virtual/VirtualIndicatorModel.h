// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A KL709R in software: it keeps settings, answers commands with the reports the instrument
// sends, and produces measurement reports from a slowly varying input signal. No threads, no
// clock: the caller says how much time has passed.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "device/protocol/Reports.h"

namespace kl::device {

class VirtualIndicatorModel {
 public:
  VirtualIndicatorModel();

  // The settings as the indicator holds them; version 1.01.
  const DeviceConfig& config() const { return config_; }
  void setConfig(const DeviceConfig& config) { config_ = config; }
  static DeviceConfig FactorySettings();

  // One output report as written by the program (report ID first). Applies the command and
  // queues the indicator's answer (configuration report or acknowledgement), if any.
  void handleOutputReport(std::span<const std::uint8_t> report);

  // Answers waiting to be read, oldest first; each is the data bytes (code first).
  bool hasPendingReply() const { return !replies_.empty(); }
  std::vector<std::uint8_t> takeReply();

  // The measurement report at time `seconds` since start: advances the simulated input,
  // relays (thresholds with hysteresis, mode 0 or 1), min/max, bar, and DIN1/DIN2 toggling.
  std::vector<std::uint8_t> measurementAt(double seconds);
  // The same with the unscaled input given (volts or milliamperes), for scripted signals.
  std::vector<std::uint8_t> measurementWithInput(double seconds, float rawInput);
  // measurementAt without building the report: the measurement as decoded.
  const Measurement& stepTo(double seconds);

  // The decoded form of the last measurement produced.
  const Measurement& lastMeasurement() const { return last_; }

  // Runs the simulated signal this many seconds ahead, so that several virtual indicators
  // started together show different readings.
  void setSignalShift(double seconds) { signalShift_ = seconds; }
  // Answers the command with this code as usual but keeps the values it carried, as an
  // indicator does with a value it will not take (not for CMD_CONFIG); -1: every command is
  // applied.
  void setIgnoredCommand(int code) { ignoredCommand_ = code; }

 private:
  const Measurement& stepWithInput(double seconds, float rawInput);

  DeviceConfig config_;
  Measurement last_;
  bool minMaxValid_ = false;
  // Threshold states of PK1 and PK2 before the relay mode is applied.
  bool pk1Above_ = false;
  bool pk2Above_ = false;
  double signalShift_ = 0;
  int ignoredCommand_ = -1;
  std::deque<std::vector<std::uint8_t>> replies_;
};

}  // namespace kl::device
