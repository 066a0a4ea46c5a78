// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/virtual/VirtualIndicatorModel.h"

#include <cmath>
#include <optional>

#include "device/virtual/IndicatorSimulation.h"

namespace kl::device {
namespace {

// The indicator answers in fixed-size input reports: an acknowledgement is its code followed
// by zeros, as long as the configuration report.
constexpr std::size_t kAcknowledgementLength = kConfigReportLength;

// Frame length (code included) each command needs; nullopt for codes the indicator ignores.
std::optional<std::size_t> RequiredFrameLength(std::uint8_t code) {
  switch (code) {
    case CMD_CONFIG:
      return kConfigRequestLength;
    case CMD_SAVE_PK:
      return kSavePkLength;
    case CMD_SAVE_MEASURE:
      return kSaveMeasureLength;
    case CMD_SAVE_RS485:
      return kSaveRs485Length;
    case CMD_SAVE_OTHERS:
      return kSaveOthersLength;
    case CMD_RESET_MINMAX:
      return kResetMinMaxLength;
    case CMD_FACTORY:
      return kFactoryLength;
    default:
      return std::nullopt;
  }
}

std::vector<std::uint8_t> Acknowledgement(std::uint8_t code) {
  std::vector<std::uint8_t> ack(kAcknowledgementLength, 0);
  ack[0] = code;
  return ack;
}

// Keeps NaN from sticking: a held NaN is replaced by the next number.
void TrackMinMax(LiveSample& s, float value) {
  // A NaN value never replaces a number, because both comparisons are false for it. A held NaN
  // minimum becomes 3 when the next value is 3.
  if (std::isnan(s.Minimum) || value < s.Minimum) s.Minimum = value;
  if (std::isnan(s.Maximum) || value > s.Maximum) s.Maximum = value;
}

}  // namespace

// Starts with factory settings, as after CMD_FACTORY.
VirtualIndicatorModel::VirtualIndicatorModel() : config_(FactorySettings()) {}

DeviceConfig VirtualIndicatorModel::FactorySettings() {
  DeviceConfig c;
  c.Version = 101;
  c.LedBrightness = 5;
  c.Beep = true;
  c.ModbusAddress = 1;
  c.BaudRateIndex = 0;
  c.DecimalPlaces = 2;
  c.Filter = 5;
  c.PkMode = 0;
  c.InputMode = false;
  c.ULo = 0;
  c.UHi = 10;
  c.PLo = 0;
  c.PHi = 100;
  c.P1 = 60;
  c.P2 = 80;
  c.P3H = 2;
  return c;
}

void VirtualIndicatorModel::handleOutputReport(std::span<const std::uint8_t> report) {
  // Anything shorter than the report ID plus a code byte, or with another report ID, is dropped
  // without an answer.
  if (report.size() < 2 || report[0] != kOutputReportId) return;
  // f starts at the command code, so field offsets count from the code byte.
  const std::span<const std::uint8_t> f = report.subspan(1);
  const std::uint8_t code = f[0];
  const std::optional<std::size_t> needed = RequiredFrameLength(code);
  // Unknown codes and frames shorter than the command needs are dropped unanswered before any
  // field is read.
  if (!needed || f.size() < *needed) return;
  // ignoredCommand_ is an int, so -1 never equals a byte code. A configuration request is answered
  // normally even when its code is set as ignored.
  if (code == ignoredCommand_ && code != CMD_CONFIG) {
    // Answered as if applied; the "others" group is never answered.
    if (code != CMD_SAVE_OTHERS) replies_.push_back(Acknowledgement(code));
    return;
  }

  switch (code) {
    case CMD_CONFIG:
      // Answered with the current settings instead of an acknowledgement.
      replies_.push_back(EncodeConfigReport(config_));
      return;
    case CMD_SAVE_PK:
      config_.P1 = ReadFloatLE(&f[field::kPkP1]);
      config_.P2 = ReadFloatLE(&f[field::kPkP2]);
      config_.P3H = ReadFloatLE(&f[field::kPkP3H]);
      config_.PkMode = SignedByte(f[field::kPkMode]);
      break;
    case CMD_SAVE_MEASURE:
      config_.InputMode = f[field::kMeasInputMode] != 0;
      config_.Filter = SignedByte(f[field::kMeasFilter]);
      config_.DecimalPlaces = SignedByte(f[field::kMeasDecimals]);
      config_.ULo = ReadFloatLE(&f[field::kMeasULo]);
      config_.UHi = ReadFloatLE(&f[field::kMeasUHi]);
      config_.PLo = ReadFloatLE(&f[field::kMeasPLo]);
      config_.PHi = ReadFloatLE(&f[field::kMeasPHi]);
      break;
    case CMD_SAVE_RS485:
      config_.BaudRateIndex = SignedByte(f[field::kRs485Baud]);
      config_.ModbusAddress = SignedByte(f[field::kRs485Address]);
      break;
    case CMD_SAVE_OTHERS:
      // Applied silently: the program does not handle an answer to this one.
      config_.Beep = f[field::kOthersBeep] != 0;
      config_.LedBrightness = SignedByte(f[field::kOthersBrightness]);
      return;
    case CMD_RESET_MINMAX:
      // Minimum and maximum start again from the current reading.
      last_.sample.Minimum = last_.sample.Value;
      last_.sample.Maximum = last_.sample.Value;
      minMaxValid_ = false;
      break;
    case CMD_FACTORY:
      config_ = FactorySettings();
      break;
  }
  // Reached by the PK, measurement, RS485, min/max reset and factory commands; the configuration
  // request and the others group returned earlier.
  replies_.push_back(Acknowledgement(code));
}

std::vector<std::uint8_t> VirtualIndicatorModel::takeReply() {
  // When no reply is pending, the result is an empty vector.
  if (replies_.empty()) return {};
  std::vector<std::uint8_t> reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

std::vector<std::uint8_t> VirtualIndicatorModel::measurementAt(double seconds) {
  return EncodeMeasurementReport(stepTo(seconds));
}

std::vector<std::uint8_t> VirtualIndicatorModel::measurementWithInput(double seconds,
                                                                      float rawInput) {
  return EncodeMeasurementReport(stepWithInput(seconds, rawInput));
}

const Measurement& VirtualIndicatorModel::stepTo(double seconds) {
  // The simulated input is taken signalShift_ seconds ahead, in the configured input mode, and
  // then follows the same path as a scripted input.
  return stepWithInput(seconds, SimulatedInput(seconds + signalShift_, config_.InputMode));
}

const Measurement& VirtualIndicatorModel::stepWithInput(double seconds, float rawInput) {
  // Scaled first, so both thresholds compare the displayed value. Their states carry over between
  // calls, with P3H passed as the hysteresis.
  const float value = ScaleToDisplay(rawInput, config_);
  pk1Above_ = StepThreshold(pk1Above_, value, config_.P1, config_.P3H);
  pk2Above_ = StepThreshold(pk2Above_, value, config_.P2, config_.P3H);

  Measurement m;
  // The digital input bits depend only on time. The relay bits are ORed in after the relay mode is
  // applied to each threshold state.
  m.io = DigitalInputsAt(seconds);
  if (RelayOn(pk1Above_, config_.PkMode)) m.io |= kIoRelay1;
  if (RelayOn(pk2Above_, config_.PkMode)) m.io |= kIoRelay2;
  m.sample.Value = value;
  m.sample.RawValue = rawInput;
  m.sample.BarPosition = BarPositionFor(rawInput, config_);
  // At the first step or after a reset, minimum and maximum both start from this value; after that
  // they extend from the last ones.
  if (minMaxValid_) {
    m.sample.Minimum = last_.sample.Minimum;
    m.sample.Maximum = last_.sample.Maximum;
    TrackMinMax(m.sample, value);
  } else {
    m.sample.Minimum = value;
    m.sample.Maximum = value;
    minMaxValid_ = true;
  }
  // The returned reference is to last_, so it changes with the next step.
  last_ = m;
  return last_;
}

}  // namespace kl::device
