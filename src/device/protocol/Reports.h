// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoded input reports and encoded command frames. Wire layouts are in Reports.cpp.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/protocol/Commands.h"

namespace kl::device {

struct DeviceConfig {
  std::int8_t Version = 0;  // hundredths: 101 is 1.01
  std::int8_t LedBrightness = 0;
  bool Beep = false;
  std::int8_t ModbusAddress = 0;
  std::int8_t BaudRateIndex = 0;
  std::int8_t DecimalPlaces = 0;
  std::int8_t Filter = 0;
  std::int8_t PkMode = 0;
  bool InputMode = false;  // false: 0-10 V, true: 0-20 mA
  float UHi = 0, ULo = 0, PHi = 0, PLo = 0, P1 = 0, P2 = 0, P3H = 0;
};

// The bar position of a full-scale reading; a report may carry a larger number.
inline constexpr std::uint32_t kBarMaximum = 15530;

struct LiveSample {
  float Value = 0;
  float Minimum = 0;
  float Maximum = 0;
  float RawValue = 0;
  std::uint32_t BarPosition = 0;  // 0 ... kBarMaximum
};

// Bit 0 relay PK1, bit 1 relay PK2, bit 2 DIN1, bit 3 DIN2; a set bit means on.
using IoStatus = std::uint8_t;
inline constexpr IoStatus kIoRelay1 = 0x01;
inline constexpr IoStatus kIoRelay2 = 0x02;
inline constexpr IoStatus kIoDin1 = 0x04;
inline constexpr IoStatus kIoDin2 = 0x08;

struct Measurement {
  IoStatus io = 0;
  LiveSample sample;
  // When its report was read from the device (not part of the report): the time a record of
  // it shows. Unset for a measurement that came from no reader.
  std::chrono::system_clock::time_point readAt{};
};

// The kind of an input report, by its code (data byte 0).
enum class ReportKind {
  Configuration,    // 0x1E
  Measurement,      // 0x20
  Acknowledgement,  // the code of a command that changes something: 0x81-0x84, 0x91, 0x92
  Ignored,          // anything else, and an empty report
};
ReportKind ClassifyReport(std::span<const std::uint8_t> data);

// Decoders take the data bytes after the report ID. A report shorter than its layout is
// ignored (nullopt): nothing is read past its end.
std::optional<DeviceConfig> DecodeConfigReport(std::span<const std::uint8_t> data);
std::optional<Measurement> DecodeMeasurementReport(std::span<const std::uint8_t> data);
// The acknowledged command's code; nullopt when the report is no acknowledgement.
std::optional<std::uint8_t> DecodeAcknowledgement(std::span<const std::uint8_t> data);

// A byte of a signed field (two's complement).
constexpr std::int8_t SignedByte(std::uint8_t b) {
  return static_cast<std::int8_t>(b);
}

// Little-endian helpers (no alignment needed).
float ReadFloatLE(const std::uint8_t* p);
std::uint32_t ReadU32LE(const std::uint8_t* p);
void WriteFloatLE(std::uint8_t* p, float value);

using CommandFrame = std::array<std::uint8_t, kCommandFrameSize>;

// Frame builders: fill `frame` from byte 0 and return the frame length.
std::size_t EncodeConfigRequest(CommandFrame& frame);
std::size_t EncodeSavePk(CommandFrame& frame, float p1, float p2, float p3h, std::uint8_t pkMode);
std::size_t EncodeSaveMeasure(CommandFrame& frame, std::uint8_t inputMode, std::uint8_t filter,
                              std::uint8_t decimalPlaces, float uLo, float uHi, float pLo,
                              float pHi);
std::size_t EncodeSaveRs485(CommandFrame& frame, std::uint8_t baudRateIndex,
                            std::uint8_t modbusAddress);
std::size_t EncodeSaveOthers(CommandFrame& frame, std::uint8_t beep, std::uint8_t ledBrightness);
std::size_t EncodeResetMinMax(CommandFrame& frame);
std::size_t EncodeFactory(CommandFrame& frame);

// The output report: report ID 0x01, the frame, zeros up to outputReportLength bytes.
// Empty (nothing to write) when the length is too short to hold the whole frame.
std::vector<std::uint8_t> BuildOutputReport(std::span<const std::uint8_t> frame,
                                            std::size_t outputReportLength);

// Encoders of input reports (the indicator's side), used by the virtual indicator.
std::vector<std::uint8_t> EncodeConfigReport(const DeviceConfig& config);
std::vector<std::uint8_t> EncodeMeasurementReport(const Measurement& measurement);
// The same into a caller's bytes, for a stream that allocates nothing per report.
void EncodeMeasurementReport(const Measurement& measurement,
                             std::span<std::uint8_t, kMeasurementReportLength> out);

}  // namespace kl::device
