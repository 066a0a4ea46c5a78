// SPDX-License-Identifier: GPL-3.0-or-later
// Byte layouts of every report exchanged with the indicator. All multi-byte fields are
// little-endian; floats are IEEE 754 binary32 at any offset (odd ones too).
//
// Output report (program -> indicator), L bytes, L from the device's capabilities:
//   [0] report ID 0x01  [1..n] command frame  [n+1..L-1] 0x00
//   CMD_SAVE_PK, P1 1.5, P2 -2, P3H 0.25, mode 1, L = 64:
//     01 | 81 | 00 00 C0 3F | 00 00 00 C0 | 00 00 80 3E | 01 | 00 x 49
//
// Command frames (frame positions; code first):
//   CMD_CONFIG        1E
//   CMD_SAVE_PK       81 | P1 f32 | P2 f32 | P3H f32 | mode u8                     (14 bytes)
//   CMD_SAVE_MEASURE  82 | input u8 | filter u8 | dp u8 | U-LO | U-HI | P-LO | P-HI (20 bytes)
//     0-20 mA, filter 5, 2 dp, 4, 20, 0, 100:
//     82 01 05 02 00 00 80 40 00 00 A0 41 00 00 00 00 00 00 C8 42
//   CMD_SAVE_RS485    83 | baud index u8 | Modbus address u8     e.g. 83 01 11
//   CMD_SAVE_OTHERS   84 | beep 0/1 | brightness u8
//   CMD_RESET_MINMAX  91        CMD_FACTORY  92
//
// Configuration report (data bytes after the report ID), 38 bytes:
//   [0] 1E [1] version i8 [2] brightness i8 [3] beep flag [4] Modbus i8 [5] baud i8
//   [6] dp i8 [7] filter i8 [8] relay mode i8 [9] input flag
//   [10] U-HI [14] U-LO [18] P-HI [22] P-LO [26] P1 [30] P2 [34] P3H   (f32 each)
//   e.g. 1E 65 05 01 01 00 02 05 00 07 ... -> version 1.01, 0-20 mA input
//
// Measurement report (data bytes), 22 bytes:
//   [0] 20 [1] IoStatus [2] value [6] minimum [10] maximum [14] raw (f32) [18] bar u32
//   e.g. 20 05 .. .. AA 3C 00 00 -> PK1 and DIN1 on, bar 15530
//
// Acknowledgement: [0] the acknowledged command's code; nothing else is examined.

#include "device/protocol/Reports.h"

#include <algorithm>
#include <cstring>

namespace kl::device {
namespace {

// Configuration report positions (data bytes).
constexpr std::size_t kCfgVersion = 1;
constexpr std::size_t kCfgBrightness = 2;
constexpr std::size_t kCfgBeep = 3;
constexpr std::size_t kCfgModbus = 4;
constexpr std::size_t kCfgBaud = 5;
constexpr std::size_t kCfgDecimals = 6;
constexpr std::size_t kCfgFilter = 7;
constexpr std::size_t kCfgPkMode = 8;
constexpr std::size_t kCfgInputMode = 9;
constexpr std::size_t kCfgUHi = 10;
constexpr std::size_t kCfgULo = 14;
constexpr std::size_t kCfgPHi = 18;
constexpr std::size_t kCfgPLo = 22;
constexpr std::size_t kCfgP1 = 26;
constexpr std::size_t kCfgP2 = 30;
constexpr std::size_t kCfgP3H = 34;

// Measurement report positions (data bytes).
constexpr std::size_t kMeasIo = 1;
constexpr std::size_t kMeasValue = 2;
constexpr std::size_t kMeasMinimum = 6;
constexpr std::size_t kMeasMaximum = 10;
constexpr std::size_t kMeasRaw = 14;
constexpr std::size_t kMeasBar = 18;

std::uint8_t LowByte(std::int8_t v) {
  return static_cast<std::uint8_t>(v);
}

void WriteU32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

float ReadFloatLE(const std::uint8_t* p) {
  const std::uint32_t bits = ReadU32LE(p);
  float value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t ReadU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteFloatLE(std::uint8_t* p, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteU32LE(p, bits);
}

ReportKind ClassifyReport(std::span<const std::uint8_t> data) {
  if (data.empty()) return ReportKind::Ignored;
  switch (data[0]) {
    case CMD_CONFIG:
      return ReportKind::Configuration;
    case CMD_MEASURE:
      return ReportKind::Measurement;
    case CMD_SAVE_PK:
    case CMD_SAVE_MEASURE:
    case CMD_SAVE_RS485:
    case CMD_SAVE_OTHERS:
    case CMD_RESET_MINMAX:
    case CMD_FACTORY:
      return ReportKind::Acknowledgement;
    default:
      return ReportKind::Ignored;
  }
}

std::optional<DeviceConfig> DecodeConfigReport(std::span<const std::uint8_t> data) {
  if (data.size() < kConfigReportLength) return std::nullopt;
  const std::uint8_t* d = data.data();
  DeviceConfig c;
  c.Version = SignedByte(d[kCfgVersion]);
  c.LedBrightness = SignedByte(d[kCfgBrightness]);
  c.Beep = d[kCfgBeep] != 0;
  c.ModbusAddress = SignedByte(d[kCfgModbus]);
  c.BaudRateIndex = SignedByte(d[kCfgBaud]);
  c.DecimalPlaces = SignedByte(d[kCfgDecimals]);
  c.Filter = SignedByte(d[kCfgFilter]);
  c.PkMode = SignedByte(d[kCfgPkMode]);
  c.InputMode = d[kCfgInputMode] != 0;
  c.UHi = ReadFloatLE(d + kCfgUHi);
  c.ULo = ReadFloatLE(d + kCfgULo);
  c.PHi = ReadFloatLE(d + kCfgPHi);
  c.PLo = ReadFloatLE(d + kCfgPLo);
  c.P1 = ReadFloatLE(d + kCfgP1);
  c.P2 = ReadFloatLE(d + kCfgP2);
  c.P3H = ReadFloatLE(d + kCfgP3H);
  return c;
}

std::optional<Measurement> DecodeMeasurementReport(std::span<const std::uint8_t> data) {
  if (data.size() < kMeasurementReportLength) return std::nullopt;
  const std::uint8_t* d = data.data();
  Measurement m;
  m.io = d[kMeasIo];
  m.sample.Value = ReadFloatLE(d + kMeasValue);
  m.sample.Minimum = ReadFloatLE(d + kMeasMinimum);
  m.sample.Maximum = ReadFloatLE(d + kMeasMaximum);
  m.sample.RawValue = ReadFloatLE(d + kMeasRaw);
  m.sample.BarPosition = ReadU32LE(d + kMeasBar);
  return m;
}

std::optional<std::uint8_t> DecodeAcknowledgement(std::span<const std::uint8_t> data) {
  if (ClassifyReport(data) != ReportKind::Acknowledgement) return std::nullopt;
  return data[0];
}

std::size_t EncodeConfigRequest(CommandFrame& frame) {
  frame[0] = CMD_CONFIG;
  return kConfigRequestLength;
}

std::size_t EncodeSavePk(CommandFrame& frame, float p1, float p2, float p3h, std::uint8_t pkMode) {
  frame[0] = CMD_SAVE_PK;
  WriteFloatLE(&frame[field::kPkP1], p1);
  WriteFloatLE(&frame[field::kPkP2], p2);
  WriteFloatLE(&frame[field::kPkP3H], p3h);
  frame[field::kPkMode] = pkMode;
  return kSavePkLength;
}

std::size_t EncodeSaveMeasure(CommandFrame& frame, std::uint8_t inputMode, std::uint8_t filter,
                              std::uint8_t decimalPlaces, float uLo, float uHi, float pLo,
                              float pHi) {
  frame[0] = CMD_SAVE_MEASURE;
  frame[field::kMeasInputMode] = inputMode;
  frame[field::kMeasFilter] = filter;
  frame[field::kMeasDecimals] = decimalPlaces;
  WriteFloatLE(&frame[field::kMeasULo], uLo);
  WriteFloatLE(&frame[field::kMeasUHi], uHi);
  WriteFloatLE(&frame[field::kMeasPLo], pLo);
  WriteFloatLE(&frame[field::kMeasPHi], pHi);
  return kSaveMeasureLength;
}

std::size_t EncodeSaveRs485(CommandFrame& frame, std::uint8_t baudRateIndex,
                            std::uint8_t modbusAddress) {
  frame[0] = CMD_SAVE_RS485;
  frame[field::kRs485Baud] = baudRateIndex;
  frame[field::kRs485Address] = modbusAddress;
  return kSaveRs485Length;
}

std::size_t EncodeSaveOthers(CommandFrame& frame, std::uint8_t beep, std::uint8_t ledBrightness) {
  frame[0] = CMD_SAVE_OTHERS;
  frame[field::kOthersBeep] = beep;
  frame[field::kOthersBrightness] = ledBrightness;
  return kSaveOthersLength;
}

std::size_t EncodeResetMinMax(CommandFrame& frame) {
  frame[0] = CMD_RESET_MINMAX;
  return kResetMinMaxLength;
}

std::size_t EncodeFactory(CommandFrame& frame) {
  frame[0] = CMD_FACTORY;
  return kFactoryLength;
}

std::vector<std::uint8_t> BuildOutputReport(std::span<const std::uint8_t> frame,
                                            std::size_t outputReportLength) {
  // A report that cannot hold the report-ID byte and the whole frame would deliver a cut
  // command; one beyond the largest report a HID device can have is not a real length.
  if (outputReportLength == 0 || outputReportLength < frame.size() + 1 ||
      outputReportLength > kMaxReportLength) {
    return {};
  }
  std::vector<std::uint8_t> report(outputReportLength, 0);
  report[0] = kOutputReportId;
  std::copy(frame.begin(), frame.end(), report.begin() + 1);
  return report;
}

std::vector<std::uint8_t> EncodeConfigReport(const DeviceConfig& c) {
  std::vector<std::uint8_t> d(kConfigReportLength, 0);
  d[0] = CMD_CONFIG;
  d[kCfgVersion] = LowByte(c.Version);
  d[kCfgBrightness] = LowByte(c.LedBrightness);
  d[kCfgBeep] = c.Beep ? 1 : 0;
  d[kCfgModbus] = LowByte(c.ModbusAddress);
  d[kCfgBaud] = LowByte(c.BaudRateIndex);
  d[kCfgDecimals] = LowByte(c.DecimalPlaces);
  d[kCfgFilter] = LowByte(c.Filter);
  d[kCfgPkMode] = LowByte(c.PkMode);
  d[kCfgInputMode] = c.InputMode ? 1 : 0;
  WriteFloatLE(&d[kCfgUHi], c.UHi);
  WriteFloatLE(&d[kCfgULo], c.ULo);
  WriteFloatLE(&d[kCfgPHi], c.PHi);
  WriteFloatLE(&d[kCfgPLo], c.PLo);
  WriteFloatLE(&d[kCfgP1], c.P1);
  WriteFloatLE(&d[kCfgP2], c.P2);
  WriteFloatLE(&d[kCfgP3H], c.P3H);
  return d;
}

void EncodeMeasurementReport(const Measurement& m,
                             std::span<std::uint8_t, kMeasurementReportLength> d) {
  std::fill(d.begin(), d.end(), std::uint8_t{0});
  d[0] = CMD_MEASURE;
  d[kMeasIo] = m.io;
  WriteFloatLE(&d[kMeasValue], m.sample.Value);
  WriteFloatLE(&d[kMeasMinimum], m.sample.Minimum);
  WriteFloatLE(&d[kMeasMaximum], m.sample.Maximum);
  WriteFloatLE(&d[kMeasRaw], m.sample.RawValue);
  WriteU32LE(&d[kMeasBar], m.sample.BarPosition);
}

std::vector<std::uint8_t> EncodeMeasurementReport(const Measurement& m) {
  std::vector<std::uint8_t> d(kMeasurementReportLength);
  EncodeMeasurementReport(m, std::span<std::uint8_t, kMeasurementReportLength>(d));
  return d;
}

}  // namespace kl::device
