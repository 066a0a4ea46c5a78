// SPDX-License-Identifier: GPL-3.0-or-later
// Input reports as the window's report handler takes them apart, and output reports built
// around arbitrary command frames.
//
// The whole input is the data of one input report (the bytes after the report ID):
//   20 05 00 00 48 41 ...      measurement report: PK1 and DIN1 on, value 12.5
//   1E 65 05 01 01 00 02 ...   configuration report: version 1.01
//   81                         acknowledgement of CMD_SAVE_PK
// The same input also builds an output report: bytes 0-1 are the requested report length
// (little-endian), the following bytes (at most one command buffer) are the frame:
//   40 00 | 81 00 00 C0 3F ... -> a 64-byte report 01 81 00 00 C0 3F ... 00

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "FormatCheck.h"
#include "FuzzSupport.h"
#include "configuration/core/ValueFormat.h"
#include "device/protocol/Reports.h"

namespace {

using namespace kl::device;
using Bytes = std::span<const std::uint8_t>;

constexpr unsigned kDisplayDecimals = 3;  // what the window starts with
constexpr const char* kSeparator = ".";

ReportKind ExpectedKind(Bytes data) {
  if (data.empty()) return ReportKind::Ignored;
  const std::uint8_t code = data[0];
  if (code == CMD_CONFIG) return ReportKind::Configuration;
  if (code == CMD_MEASURE) return ReportKind::Measurement;
  if (code == CMD_SAVE_PK || code == CMD_SAVE_MEASURE || code == CMD_SAVE_RS485 ||
      code == CMD_SAVE_OTHERS || code == CMD_RESET_MINMAX || code == CMD_FACTORY) {
    return ReportKind::Acknowledgement;
  }
  return ReportKind::Ignored;
}

// Encoding what was decoded gives the layout's bytes back; flag bytes come back as 0 or 1
// and the code byte is the layout's own.
void CheckReencodes(Bytes data, const std::vector<std::uint8_t>& encoded, std::uint8_t code,
                    std::initializer_list<std::size_t> flagPositions) {
  FUZZ_CHECK(encoded.size() <= data.size());
  std::vector<std::uint8_t> expected(data.begin(), data.begin() + encoded.size());
  expected[0] = code;
  for (const std::size_t p : flagPositions) expected[p] = expected[p] != 0 ? 1 : 0;
  FUZZ_CHECK(encoded == expected);
}

void CheckConfiguration(Bytes data) {
  const std::optional<DeviceConfig> config = DecodeConfigReport(data);
  FUZZ_CHECK(config.has_value() == (data.size() >= kConfigReportLength));
  if (!config) return;
  CheckReencodes(data, EncodeConfigReport(*config), CMD_CONFIG, {3, 9});
  // What the handler shows: the version text and every float with the report's decimals.
  // The version text has 3 significant digits and reads back as a number.
  const std::string version = kl::configuration::FormatVersion(config->Version, kSeparator);
  const std::optional<float> versionRead =
      kl::configuration::ParseParameterText(version, kSeparator);
  const float hundredths = float(config->Version) * 0.01f;
  FUZZ_CHECK(versionRead && std::fabs(*versionRead - hundredths) <= 0.005f * std::fabs(hundredths));
  const auto decimals = static_cast<std::uint8_t>(config->DecimalPlaces);
  for (const float v :
       {config->UHi, config->ULo, config->PHi, config->PLo, config->P1, config->P2, config->P3H}) {
    kl::fuzz::CheckFormatValue(v, decimals, kSeparator);
  }
}

void CheckMeasurement(Bytes data) {
  const std::optional<Measurement> m = DecodeMeasurementReport(data);
  FUZZ_CHECK(m.has_value() == (data.size() >= kMeasurementReportLength));
  if (!m) return;
  CheckReencodes(data, EncodeMeasurementReport(*m), CMD_MEASURE, {});
  for (const float v :
       {m->sample.Value, m->sample.Minimum, m->sample.Maximum, m->sample.RawValue}) {
    kl::fuzz::CheckFormatValue(v, kDisplayDecimals, kSeparator);
  }
}

void CheckOutputReport(Bytes data) {
  kl::fuzz::FuzzInput input(data.data(), data.size());
  const std::size_t length = input.takeU16();
  const std::string_view frameText = input.take(kCommandFrameSize - 1);
  const Bytes frame(reinterpret_cast<const std::uint8_t*>(frameText.data()), frameText.size());

  const std::vector<std::uint8_t> report = BuildOutputReport(frame, length);
  const bool fits = length >= frame.size() + 1 && length <= kMaxReportLength;
  FUZZ_CHECK(report.empty() != fits);
  if (!fits) return;
  FUZZ_CHECK(report.size() == length);
  FUZZ_CHECK(report[0] == kOutputReportId);
  FUZZ_CHECK(std::equal(frame.begin(), frame.end(), report.begin() + 1));
  FUZZ_CHECK(std::all_of(report.begin() + 1 + static_cast<std::ptrdiff_t>(frame.size()),
                         report.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes report(data, size);
  FUZZ_CHECK(ClassifyReport(report) == ExpectedKind(report));
  // Both decoders on every input: they must not trust the code byte to size the report.
  CheckConfiguration(report);
  CheckMeasurement(report);
  CheckOutputReport(report);
  return 0;
}
