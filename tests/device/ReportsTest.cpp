// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/protocol/Reports.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kl::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns head with zeros zero bytes appended; head is taken by value, so the caller's vector
// stays as it was. The report test below uses it to build 15 bytes plus 49 zeros, 64 in all.
Bytes Concat(Bytes head, std::size_t zeros) {
  head.insert(head.end(), zeros, 0x00);
  return head;
}

// Copies the first length bytes of a frame so that an encoder's result can be compared as a
// vector; length comes from the encoder and must not exceed the frame's size, or the iterator runs
// past its end.
Bytes FrameBytes(const CommandFrame& frame, std::size_t length) {
  return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(length));
}

// --- Command frames and output reports -------------------------------------------------

TEST(CommandFrames, EncodeToTheDocumentedBytes) {
  // Each case pairs a captureless lambda, which converts to the plain function pointer encode,
  // with the bytes the encoder must write in front of the length it returns.
  struct Case {
    std::string name;
    std::size_t (*encode)(CommandFrame&);
    Bytes expected;
  };
  // Worked example for save PK: 1.5f has the bits 3FC00000 and goes out least significant byte
  // first as 00 00 C0 3F after the code 0x81, then -2.0f as 00 00 00 C0, 0.25f as 00 00 80 3E and
  // the last argument as one byte; save RS485 turns 17 into 0x11.
  const std::vector<Case> cases = {
      {"config request", [](CommandFrame& f) { return EncodeConfigRequest(f); }, {0x1E}},
      {"save PK",
       [](CommandFrame& f) { return EncodeSavePk(f, 1.5f, -2.0f, 0.25f, 1); },
       {0x81, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 0x01}},
      // Floats go out as U-LO, U-HI, P-LO, P-HI.
      {"save measure",
       [](CommandFrame& f) { return EncodeSaveMeasure(f, 1, 5, 2, 4.0f, 20.0f, 0.0f, 100.0f); },
       {0x82, 0x01, 0x05, 0x02, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00,
        0xA0, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42}},
      {"save RS485", [](CommandFrame& f) { return EncodeSaveRs485(f, 1, 17); }, {0x83, 0x01, 0x11}},
      {"save others",
       [](CommandFrame& f) { return EncodeSaveOthers(f, 1, 0xFF); },
       {0x84, 0x01, 0xFF}},
      {"reset min/max", [](CommandFrame& f) { return EncodeResetMinMax(f); }, {0x91}},
      {"factory", [](CommandFrame& f) { return EncodeFactory(f); }, {0x92}},
  };
  for (const Case& c : cases) {
    // Zeroed for each case; only the first length bytes are compared, so the rest of the frame
    // buffer plays no part here.
    CommandFrame frame{};
    const std::size_t length = c.encode(frame);
    EXPECT_EQ(FrameBytes(frame, length), c.expected) << c.name;
  }
}

TEST(OutputReport, SavePkToA64ByteReport) {
  CommandFrame frame{};
  const std::size_t n = EncodeSavePk(frame, 1.5f, -2.0f, 0.25f, 1);
  // Expected report: ID 0x01, then the 14 frame bytes, then 49 zeros, 1 + 14 + 49 = 64.
  const Bytes expected = Concat(
      {0x01, 0x81, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 0x01},
      49);
  EXPECT_EQ(BuildOutputReport(std::span(frame).first(n), 64), expected);
}

TEST(OutputReport, PadsWithZerosToExactlyTheStatedLength) {
  // A stale frame buffer: bytes past the frame length must not leak into the report.
  CommandFrame frame;
  // Filled with 0xEE before encoding, so any frame byte beyond n that leaked into the report would
  // show up as non-zero padding.
  frame.fill(0xEE);
  const std::size_t n = EncodeSavePk(frame, 1.5f, -2.0f, 0.25f, 1);
  ASSERT_EQ(n, 14u);
  // 65 = 1 ID byte + 14 frame bytes + 50 zeros, checked part by part below.
  const Bytes report = BuildOutputReport(std::span(frame).first(n), 65);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(report[0], kOutputReportId);
  EXPECT_EQ(Bytes(report.begin() + 1, report.begin() + 15), FrameBytes(frame, n));
  EXPECT_EQ(Bytes(report.begin() + 15, report.end()), Bytes(50, 0x00));
}

TEST(OutputReport, LengthThatWouldCutTheFrameWritesNothing) {
  const Bytes frame(20, 0x82);
  struct Case {
    std::size_t length;
    std::size_t expectedSize;
  };
  // The frame has 20 bytes, so any length under 21 (ID plus frame) and any length above
  // kMaxReportLength give an empty report, never a cut one; lengths in between give exactly that
  // size.
  const Case cases[] = {
      {0, 0},
      {1, 0},
      {20, 0},  // too short for ID + frame
      {21, 21},
      {22, 22},    // exactly enough, and more
      {300, 300},  // beyond the 256-byte command buffer is fine
      {kMaxReportLength, kMaxReportLength},
      {kMaxReportLength + 1, 0},  // no HID device has such a report
      {std::numeric_limits<std::size_t>::max(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildOutputReport(frame, c.length).size(), c.expectedSize) << "L=" << c.length;
  }
}

TEST(OutputReport, EmptyFrameStillCarriesTheReportId) {
  // An empty frame needs only the ID byte: length 3 gives 01 00 00, while length 0 cannot hold the
  // ID and gives nothing.
  EXPECT_EQ(BuildOutputReport({}, 3), (Bytes{0x01, 0x00, 0x00}));
  EXPECT_TRUE(BuildOutputReport({}, 0).empty());
}

// --- Little-endian helpers ----------------------------------------------------------------

TEST(LittleEndian, FloatsAtAnyOffset) {
  // 1.5f = 3F C0 00 00; placed at every offset of a buffer, odd ones included.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    // Twelve bytes of 0xAB leave room for offset 7 plus four bytes plus the checked neighbour at
    // index 11; the odd offsets show that no alignment is needed.
    Bytes buffer(12, 0xAB);
    WriteFloatLE(&buffer[offset], 1.5f);
    EXPECT_EQ(Bytes(buffer.begin() + offset, buffer.begin() + offset + 4),
              (Bytes{0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(ReadFloatLE(&buffer[offset]), 1.5f) << offset;
    // Neighbouring bytes are untouched.
    if (offset > 0) {
      EXPECT_EQ(buffer[offset - 1], 0xAB);
    }
    EXPECT_EQ(buffer[offset + 4], 0xAB);
  }
}

TEST(LittleEndian, NonFiniteFloatsPassThroughBitForBit) {
  const std::uint32_t patterns[] = {
      0x7FC00000u,  // quiet NaN
      0x7FA12345u,  // NaN with payload
      0xFFC00001u,  // negative NaN
      0x7F800000u,  // +inf
      0xFF800000u,  // -inf
      0x80000000u,  // -0
      0x00000001u,  // smallest subnormal
  };
  // Compared through bit_cast rather than as floats, because a NaN never equals itself and -0
  // equals +0, so a changed payload or sign would slip past a float comparison.
  for (const std::uint32_t bits : patterns) {
    // The wire bytes are built least significant first, so 0x7FC00000 becomes 00 00 C0 7F.
    const Bytes wire = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                        static_cast<std::uint8_t>(bits >> 16),
                        static_cast<std::uint8_t>(bits >> 24)};
    const float value = ReadFloatLE(wire.data());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), bits);
    Bytes back(4);
    WriteFloatLE(back.data(), value);
    EXPECT_EQ(back, wire);
  }
}

TEST(LittleEndian, U32) {
  const Bytes a = {0x01, 0xAA, 0x3C, 0x00, 0x00};
  // Read from offset 1: AA 3C 00 00 is 0x3CAA, 60 * 256 + 170 = 15530.
  EXPECT_EQ(ReadU32LE(a.data() + 1), 15530u);
  const Bytes b = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadU32LE(b.data()), 4294967295u);
  const Bytes c = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(ReadU32LE(c.data()), 0x12345678u);
}

// --- Classification -----------------------------------------------------------------------

TEST(ClassifyReport, EveryCode) {
  // Walks all 256 codes; only 0x1E, 0x20 and the six acknowledgement codes get a kind other than
  // Ignored.
  for (int code = 0; code <= 0xFF; ++code) {
    ReportKind expected = ReportKind::Ignored;
    switch (code) {
      case 0x1E:
        expected = ReportKind::Configuration;
        break;
      case 0x20:
        expected = ReportKind::Measurement;
        break;
      case 0x81:
      case 0x82:
      case 0x83:
      case 0x84:
      case 0x91:
      case 0x92:
        expected = ReportKind::Acknowledgement;
        break;
    }
    // The code alone decides: trailing bytes, zero or not, change nothing.
    const Bytes plain = {static_cast<std::uint8_t>(code)};
    const Bytes withJunk = {static_cast<std::uint8_t>(code), 0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_EQ(ClassifyReport(plain), expected) << "code " << code;
    EXPECT_EQ(ClassifyReport(withJunk), expected) << "code " << code;
    // DecodeAcknowledgement must agree with the classification: it gives a value exactly for
    // acknowledgement codes, and that value is the code byte itself.
    const std::optional<std::uint8_t> acknowledged = DecodeAcknowledgement(withJunk);
    EXPECT_EQ(acknowledged.has_value(), expected == ReportKind::Acknowledgement) << code;
    if (acknowledged) {
      EXPECT_EQ(*acknowledged, code);
    }
  }
  // An empty report has no code byte: it is Ignored and acknowledges nothing.
  EXPECT_EQ(ClassifyReport({}), ReportKind::Ignored);
  EXPECT_EQ(DecodeAcknowledgement({}), std::nullopt);
}

// --- Configuration report -----------------------------------------------------------------

// 1E, version 0x65, brightness 0x80, beep 0x02, Modbus 0xFF, baud 0x04, dp 0x7F, filter 0x00,
// mode 0x01, input 0x07, then U-HI 20, U-LO 4, P-HI 100, P-LO -5, P1 60, P2 -2, P3H 0.25.
Bytes SampleConfigReport() {
  // Ten single bytes at offsets 0 to 9, then seven 4-byte floats from offset 10, 10 + 28 = 38
  // bytes, which the assertion below ties to kConfigReportLength.
  Bytes d = {0x1E, 0x65, 0x80, 0x02, 0xFF, 0x04, 0x7F, 0x00, 0x01, 0x07};
  const Bytes floats = {
      0x00, 0x00, 0xA0, 0x41,  // 20
      0x00, 0x00, 0x80, 0x40,  // 4
      0x00, 0x00, 0xC8, 0x42,  // 100
      0x00, 0x00, 0xA0, 0xC0,  // -5
      0x00, 0x00, 0x70, 0x42,  // 60
      0x00, 0x00, 0x00, 0xC0,  // -2
      0x00, 0x00, 0x80, 0x3E,  // 0.25
  };
  d.insert(d.end(), floats.begin(), floats.end());
  return d;
}

TEST(ConfigReport, DecodesEveryField) {
  const Bytes d = SampleConfigReport();
  ASSERT_EQ(d.size(), kConfigReportLength);
  const std::optional<DeviceConfig> c = DecodeConfigReport(d);
  ASSERT_TRUE(c);
  // Single bytes decode as signed: 0x65 gives 101, 0x80 gives -128, 0xFF gives -1, 0x7F gives 127.
  EXPECT_EQ(c->Version, 101);
  EXPECT_EQ(c->LedBrightness, -128);
  EXPECT_TRUE(c->Beep);
  EXPECT_EQ(c->ModbusAddress, -1);
  EXPECT_EQ(c->BaudRateIndex, 4);
  EXPECT_EQ(c->DecimalPlaces, 127);
  EXPECT_EQ(c->Filter, 0);
  EXPECT_EQ(c->PkMode, 1);
  EXPECT_TRUE(c->InputMode);  // 0x07: any non-zero byte selects 0-20 mA
  EXPECT_EQ(c->UHi, 20.0f);
  EXPECT_EQ(c->ULo, 4.0f);
  EXPECT_EQ(c->PHi, 100.0f);
  EXPECT_EQ(c->PLo, -5.0f);
  EXPECT_EQ(c->P1, 60.0f);
  EXPECT_EQ(c->P2, -2.0f);
  EXPECT_EQ(c->P3H, 0.25f);
}

TEST(ConfigReport, SignedBytesAndFlags) {
  for (int b = 0; b <= 0xFF; ++b) {
    Bytes d = SampleConfigReport();
    // Bytes 1, 3 and 9 are Version, Beep and InputMode; for every value 0 to 255, Version is the
    // byte read as signed (0x80 gives -128, 0xFF gives -1) and both flags are true for any
    // non-zero byte.
    d[1] = d[3] = d[9] = static_cast<std::uint8_t>(b);
    const std::optional<DeviceConfig> c = DecodeConfigReport(d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Version, b < 0x80 ? b : b - 256);
    EXPECT_EQ(c->Beep, b != 0);
    EXPECT_EQ(c->InputMode, b != 0);
  }
}

TEST(ConfigReport, NonFiniteFloatsAreKept) {
  Bytes d = SampleConfigReport();
  const Bytes nan = {0x00, 0x00, 0xC0, 0x7F};
  const Bytes inf = {0x00, 0x00, 0x80, 0xFF};
  // Offset 10 is the first float, UHi; offset 34 = 10 + 6 * 4 is the seventh, P3H. A quiet NaN and
  // -infinity must come through unchanged.
  std::copy(nan.begin(), nan.end(), d.begin() + 10);
  std::copy(inf.begin(), inf.end(), d.begin() + 34);
  const std::optional<DeviceConfig> c = DecodeConfigReport(d);
  ASSERT_TRUE(c);
  EXPECT_TRUE(std::isnan(c->UHi));
  EXPECT_EQ(c->P3H, -std::numeric_limits<float>::infinity());
}

// --- Measurement report -------------------------------------------------------------------

Bytes SampleMeasurementReport() {
  // Code 0x20 and the io byte, then four floats from offset 2 and a 4-byte unsigned bar position
  // from offset 18: 22 bytes.
  return {0x20, 0x0D,               // PK1, DIN1, DIN2
          0x00, 0x00, 0x48, 0x42,   // value 50
          0x00, 0x00, 0x20, 0xC1,   // minimum -10
          0x00, 0x00, 0xC8, 0x42,   // maximum 100
          0x00, 0x00, 0x40, 0x41,   // raw 12
          0xAA, 0x3C, 0x00, 0x00};  // bar 15530
}

TEST(MeasurementReport, DecodesEveryField) {
  const std::optional<Measurement> m = DecodeMeasurementReport(SampleMeasurementReport());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->io, 0x0D);
  EXPECT_EQ(m->sample.Value, 50.0f);
  EXPECT_EQ(m->sample.Minimum, -10.0f);
  EXPECT_EQ(m->sample.Maximum, 100.0f);
  EXPECT_EQ(m->sample.RawValue, 12.0f);
  EXPECT_EQ(m->sample.BarPosition, 15530u);
}

TEST(MeasurementReport, BarIsUnsignedAndUnlimited) {
  Bytes d = SampleMeasurementReport();
  // All four bar bytes set to 0xFF must read as 4294967295, the largest 32-bit value, with no sign
  // or range limit applied.
  std::fill(d.begin() + 18, d.end(), 0xFF);
  const std::optional<Measurement> m = DecodeMeasurementReport(d);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sample.BarPosition, 4294967295u);
}

// --- Short and long reports ---------------------------------------------------------------

TEST(ShortReports, EveryLengthBelowTheLayoutIsIgnored) {
  const Bytes config = SampleConfigReport();
  // Every prefix shorter than the layout, down to the empty report, must decode to nothing.
  for (std::size_t n = 0; n < kConfigReportLength; ++n) {
    // Copy into an exactly sized buffer so that a read past the end is caught by sanitizers.
    const Bytes cut(config.begin(), config.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(DecodeConfigReport(cut)) << n;
  }
  const Bytes measurement = SampleMeasurementReport();
  for (std::size_t n = 0; n < kMeasurementReportLength; ++n) {
    const Bytes cut(measurement.begin(), measurement.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(DecodeMeasurementReport(cut)) << n;
  }
}

TEST(LongReports, BytesAfterTheLayoutAreNotExamined) {
  const Bytes config = SampleConfigReport();
  const Bytes measurement = SampleMeasurementReport();
  Bytes longConfig = config;
  // 26 bytes of 0x5A after the config and 42 of 0xFF after the measurement; decoding and
  // re-encoding gives the same bytes as for the plain reports, so nothing past the layout reached
  // a field.
  longConfig.insert(longConfig.end(), 26, 0x5A);
  Bytes longMeasurement = measurement;
  longMeasurement.insert(longMeasurement.end(), 42, 0xFF);
  EXPECT_EQ(EncodeConfigReport(*DecodeConfigReport(longConfig)),
            EncodeConfigReport(*DecodeConfigReport(config)));
  EXPECT_EQ(EncodeMeasurementReport(*DecodeMeasurementReport(longMeasurement)), measurement);
}

// --- Indicator-side encoders --------------------------------------------------------------

TEST(InputReportEncoders, RoundTrip) {
  // Values at the edges of their ranges (-1 and -128 for signed bytes, infinity and a very small
  // float) so that the round trip covers signs and special values.
  DeviceConfig c;
  c.Version = -1;
  c.LedBrightness = -128;
  c.Beep = true;
  c.ModbusAddress = 127;
  c.BaudRateIndex = 3;
  c.DecimalPlaces = 2;
  c.Filter = 9;
  c.PkMode = 1;
  c.InputMode = true;
  c.UHi = 20.5f;
  c.ULo = -0.125f;
  c.PHi = 999999.0f;
  c.PLo = -99999.0f;
  c.P1 = std::numeric_limits<float>::infinity();
  c.P2 = 1e-30f;
  c.P3H = 3.25f;
  // The config encoder writes the full layout with CMD_CONFIG first, which ClassifyReport takes as
  // a configuration report.
  const Bytes configWire = EncodeConfigReport(c);
  ASSERT_EQ(configWire.size(), kConfigReportLength);
  EXPECT_EQ(configWire[0], CMD_CONFIG);
  EXPECT_EQ(ClassifyReport(configWire), ReportKind::Configuration);
  // Re-encoding the decoded record gives the same bytes: every field survived.
  EXPECT_EQ(EncodeConfigReport(*DecodeConfigReport(configWire)), configWire);
  EXPECT_EQ(DecodeConfigReport(configWire)->UHi, 20.5f);
  EXPECT_EQ(DecodeConfigReport(configWire)->Version, -1);

  // A decoded sample report re-encodes to itself, and the encoder fills every field.
  const Bytes measurementWire = SampleMeasurementReport();
  const std::optional<Measurement> m = DecodeMeasurementReport(measurementWire);
  ASSERT_TRUE(m);
  // Equality with the sample bytes shows the measurement encoder writes each of the 22 bytes the
  // decoder reads.
  EXPECT_EQ(EncodeMeasurementReport(*m), measurementWire);
  EXPECT_EQ(EncodeConfigReport(*DecodeConfigReport(SampleConfigReport())).size(),
            kConfigReportLength);
}

}  // namespace
}  // namespace kl::device
