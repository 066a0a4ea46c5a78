// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/virtual/VirtualIndicatorModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/virtual/IndicatorSimulation.h"

namespace kl::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every padded output report here has this length, matching the 65 the virtual devices use.
constexpr std::size_t kReportLength = 65;

// What the program writes for a frame: report ID, frame, zeros.
Bytes Report(const CommandFrame& frame, std::size_t frameLength) {
  return BuildOutputReport(std::span(frame).first(frameLength), kReportLength);
}

Bytes ConfigRequest() {
  CommandFrame f{};
  // f is passed by reference, so Report sees the frame after the encoder has filled it, whatever
  // order the arguments are evaluated in.
  return Report(f, EncodeConfigRequest(f));
}

// The fixture owns one model. send drains every pending reply after each report, so a test sees
// only the replies to the report it just sent.
class ModelTest : public ::testing::Test {
 protected:
  // Sends a report and returns every reply it caused.
  std::vector<Bytes> send(const Bytes& report) {
    model.handleOutputReport(report);
    std::vector<Bytes> replies;
    while (model.hasPendingReply()) replies.push_back(model.takeReply());
    return replies;
  }

  // Expects exactly one reply, classified as a configuration report. If there is none, it returns
  // a default DeviceConfig so the test can go on past the failed expectation.
  DeviceConfig readConfig() {
    const std::vector<Bytes> replies = send(ConfigRequest());
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty()) return {};
    EXPECT_EQ(ClassifyReport(replies[0]), ReportKind::Configuration);
    return DecodeConfigReport(replies[0]).value_or(DeviceConfig{});
  }

  // Identity scaling, so the input is the value: 0..100 onto 0..100.
  void useIdentityScale() {
    DeviceConfig c = model.config();
    c.ULo = 0;
    c.UHi = 100;
    c.PLo = 0;
    c.PHi = 100;
    model.setConfig(c);
  }

  // value() throws if the report produced for input raw at time t does not decode as a
  // measurement.
  Measurement measure(double t, float raw) {
    return DecodeMeasurementReport(model.measurementWithInput(t, raw)).value();
  }

  VirtualIndicatorModel model;
};

TEST_F(ModelTest, StartsWithFactorySettingsAndAnswersTheConfigRequest) {
  const DeviceConfig c = readConfig();
  // Comparing encoded reports checks all encoded fields against the factory settings at once.
  EXPECT_EQ(EncodeConfigReport(c), EncodeConfigReport(VirtualIndicatorModel::FactorySettings()));
  EXPECT_EQ(c.Version, 101);
  // The request leaves no second reply pending.
  EXPECT_FALSE(model.hasPendingReply());
}

// Saving PK, measurement and RS-485 settings each produces one acknowledgement that starts with
// its own command code. A read of the configuration afterwards shows every saved value.
TEST_F(ModelTest, SavesAreAcknowledgedAndShowInTheNextConfigReport) {
  CommandFrame f{};
  {
    const std::vector<Bytes> r = send(Report(f, EncodeSavePk(f, 1.5f, -2.0f, 0.25f, 1)));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], CMD_SAVE_PK);
    EXPECT_EQ(ClassifyReport(r[0]), ReportKind::Acknowledgement);
  }
  {
    const std::vector<Bytes> r =
        send(Report(f, EncodeSaveMeasure(f, 1, 7, 3, 4.0f, 20.0f, -5.0f, 250.0f)));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], CMD_SAVE_MEASURE);
  }
  {
    const std::vector<Bytes> r = send(Report(f, EncodeSaveRs485(f, 4, 0xF7)));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], CMD_SAVE_RS485);
  }
  // Beeper and brightness are applied without an answer.
  EXPECT_TRUE(send(Report(f, EncodeSaveOthers(f, 0, 9))).empty());

  const DeviceConfig c = readConfig();
  EXPECT_EQ(c.P1, 1.5f);
  EXPECT_EQ(c.P2, -2.0f);
  EXPECT_EQ(c.P3H, 0.25f);
  EXPECT_EQ(c.PkMode, 1);
  // Set by the leading 1 passed to EncodeSaveMeasure.
  EXPECT_TRUE(c.InputMode);
  EXPECT_EQ(c.Filter, 7);
  EXPECT_EQ(c.DecimalPlaces, 3);
  EXPECT_EQ(c.ULo, 4.0f);
  EXPECT_EQ(c.UHi, 20.0f);
  EXPECT_EQ(c.PLo, -5.0f);
  EXPECT_EQ(c.PHi, 250.0f);
  EXPECT_EQ(c.BaudRateIndex, 4);
  // 0xF7 is 247, and 247 − 256 gives −9 when read back as a signed value.
  EXPECT_EQ(c.ModbusAddress, -9);  // stored as received: 0xF7
  EXPECT_FALSE(c.Beep);
  EXPECT_EQ(c.LedBrightness, 9);
  EXPECT_EQ(c.Version, 101);
}

// An indicator that will not take a value answers as usual and keeps its own; the "others"
// group stays unanswered as always.
TEST_F(ModelTest, AnIgnoredCommandIsAnsweredButNotApplied) {
  CommandFrame f{};
  for (const std::uint8_t ignored : {CMD_SAVE_PK, CMD_SAVE_OTHERS}) {
    // The model is reset to factory settings on each pass so that the previous ignored command
    // leaves no values behind.
    model.setConfig(VirtualIndicatorModel::FactorySettings());
    model.setIgnoredCommand(ignored);
    const std::vector<Bytes> pk = send(Report(f, EncodeSavePk(f, 1.5f, -2.0f, 0.25f, 1)));
    ASSERT_EQ(pk.size(), 1u);
    EXPECT_EQ(pk[0][0], CMD_SAVE_PK);
    EXPECT_TRUE(send(Report(f, EncodeSaveOthers(f, 0, 9))).empty());
    const DeviceConfig c = readConfig();
    // P1 keeps its factory 60 only while PK saves are ignored, and brightness keeps its factory 5
    // only while the "others" save is ignored.
    EXPECT_EQ(c.P1, ignored == CMD_SAVE_PK ? 60.0f : 1.5f);
    EXPECT_EQ(c.LedBrightness, ignored == CMD_SAVE_OTHERS ? 5 : 9);
  }
}

// Virtual indicators started together differ by their shift: the same signal, further on.
TEST(SimulatedSignal, AShiftedModelRunsAhead) {
  VirtualIndicatorModel plain;
  VirtualIndicatorModel ahead;
  // Shifting by a third of a period makes the shifted model's value at 2.0 equal the plain model's
  // value at 2.0 plus a third of a period, while differing from the plain value at 2.0 itself by
  // more than 10.
  ahead.setSignalShift(kSignalPeriodSeconds / 3);
  const float now = ahead.stepTo(2.0).sample.Value;
  EXPECT_GT(std::fabs(now - plain.stepTo(2.0).sample.Value), 10.0f);
  EXPECT_EQ(now, plain.stepTo(2.0 + kSignalPeriodSeconds / 3).sample.Value);
}

TEST_F(ModelTest, FactoryRestoresTheSettings) {
  CommandFrame f{};
  // The settings are changed first so the factory command has something to undo.
  send(Report(f, EncodeSavePk(f, 1, 2, 3, 1)));
  send(Report(f, EncodeSaveOthers(f, 0, 1)));
  const std::vector<Bytes> r = send(Report(f, EncodeFactory(f)));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0], CMD_FACTORY);
  EXPECT_EQ(ClassifyReport(r[0]), ReportKind::Acknowledgement);
  EXPECT_EQ(EncodeConfigReport(readConfig()),
            EncodeConfigReport(VirtualIndicatorModel::FactorySettings()));
}

// With identity scaling, inputs 30, 90 and 10 leave minimum 10 and maximum 90.
TEST_F(ModelTest, MinMaxFollowTheValueAndRestartAfterReset) {
  useIdentityScale();
  measure(0.0, 30);
  measure(0.1, 90);
  const Measurement m = measure(0.2, 10);
  EXPECT_EQ(m.sample.Minimum, 10.0f);
  EXPECT_EQ(m.sample.Maximum, 90.0f);

  CommandFrame f{};
  // After the reset, the last measurement shows both extremes as its own value, 10. The next
  // input, 40, restarts them from 40, and 45 then raises only the maximum.
  const std::vector<Bytes> r = send(Report(f, EncodeResetMinMax(f)));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(ClassifyReport(r[0]), ReportKind::Acknowledgement);
  EXPECT_EQ(model.lastMeasurement().sample.Minimum, 10.0f);
  EXPECT_EQ(model.lastMeasurement().sample.Maximum, 10.0f);

  const Measurement after = measure(0.3, 40);
  EXPECT_EQ(after.sample.Minimum, 40.0f);
  EXPECT_EQ(after.sample.Maximum, 40.0f);
  EXPECT_EQ(measure(0.4, 45).sample.Maximum, 45.0f);
  EXPECT_EQ(model.lastMeasurement().sample.Minimum, 40.0f);
}

// Each command is cut at every length below its own, and the full frame is sent under report ID
// 0x02. Every one of these must get no reply and leave the configuration unchanged.
TEST_F(ModelTest, ShortWrongAndUnknownReportsAreIgnored) {
  using Encoder = std::size_t (*)(CommandFrame&);
  const Encoder encoders[] = {
      [](CommandFrame& f) { return EncodeConfigRequest(f); },
      [](CommandFrame& f) { return EncodeSavePk(f, 1, 2, 3, 1); },
      [](CommandFrame& f) { return EncodeSaveMeasure(f, 1, 2, 3, 4, 5, 6, 7); },
      [](CommandFrame& f) { return EncodeSaveRs485(f, 2, 3); },
      [](CommandFrame& f) { return EncodeSaveOthers(f, 0, 2); },
      [](CommandFrame& f) { return EncodeResetMinMax(f); },
      [](CommandFrame& f) { return EncodeFactory(f); },
  };
  const Bytes before = EncodeConfigReport(model.config());
  for (const Encoder encode : encoders) {
    CommandFrame frame{};
    const std::size_t length = encode(frame);
    // Report ID plus every frame length short of the command's, in exactly sized buffers.
    for (std::size_t n = 0; n < length; ++n) {
      Bytes report = {kOutputReportId};
      report.insert(report.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
      // The streamed command code and length name the case that failed.
      EXPECT_TRUE(send(report).empty()) << std::hex << int{frame[0]} << " " << n;
    }
    // The whole frame under another report ID.
    Bytes otherId = Report(frame, length);
    otherId[0] = 0x02;
    EXPECT_TRUE(send(otherId).empty()) << std::hex << int{frame[0]};
  }
  EXPECT_EQ(EncodeConfigReport(model.config()), before);

  // These codes, each followed by payload bytes, get no reply. An empty report is ignored too, and
  // the configuration stays as before.
  for (const std::uint8_t code : {0x00, 0x20, 0x85, 0x90, 0x93, 0xFF}) {
    EXPECT_TRUE(send({kOutputReportId, code, 1, 2, 3, 4}).empty()) << int{code};
  }
  EXPECT_TRUE(send({}).empty());
  EXPECT_EQ(EncodeConfigReport(model.config()), before);
}

TEST_F(ModelTest, ExactlySizedReportsAreEnough) {
  // The program may write a report exactly as long as ID + frame.
  CommandFrame f{};
  // The report carries the ID plus exactly n frame bytes with no padding, and the save still
  // applies address 33.
  const std::size_t n = EncodeSaveRs485(f, 2, 33);
  Bytes report = {kOutputReportId};
  report.insert(report.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
  EXPECT_EQ(send(report).size(), 1u);
  EXPECT_EQ(model.config().ModbusAddress, 33);
}

TEST_F(ModelTest, RelaysSwitchWithHysteresisInBothModes) {
  useIdentityScale();
  DeviceConfig c = model.config();
  c.P1 = 50;
  c.P2 = 70;
  c.P3H = 5;  // PK1 on above 55, off below 45; PK2 on above 75, off below 65
  struct Step {
    float value;
    bool pk1;
    bool pk2;
  };
  // The path crosses both thresholds in each direction. In mode 1 the expected relay states are
  // inverted.
  const Step path[] = {
      {40, false, false}, {55, false, false},  // reaching the edge is not passing it
      {56, true, false},  {50, true, false},  {45, true, false}, {44.9f, false, false},
      {50, false, false}, {76, true, true},   {70, true, true},  {65, true, true},
      {64, true, false},  {30, false, false}, {100, true, true},
  };
  for (const std::int8_t mode : {std::int8_t{0}, std::int8_t{1}}) {
    c.PkMode = mode;
    // A fresh model for each mode keeps relay state from the first pass out of the second. Within
    // a pass, each step's state depends on the steps before it, since time stays at 0.0.
    VirtualIndicatorModel fresh;
    fresh.setConfig(c);
    for (std::size_t i = 0; i < std::size(path); ++i) {
      const Step& s = path[i];
      const Measurement m =
          DecodeMeasurementReport(fresh.measurementWithInput(0.0, s.value)).value();
      const bool pk1 = (m.io & kIoRelay1) != 0;
      const bool pk2 = (m.io & kIoRelay2) != 0;
      EXPECT_EQ(pk1, mode == 0 ? s.pk1 : !s.pk1) << "mode " << int{mode} << " step " << i;
      EXPECT_EQ(pk2, mode == 0 ? s.pk2 : !s.pk2) << "mode " << int{mode} << " step " << i;
    }
  }
}

// Mapping 4..20 onto 0..100: 12 gives (12−4)/16·100 = 50, and 0 gives −4/16·100 = −25. On the
// falling scale 100..−100, 16 gives 100 + (12/16)·(−200) = −50. An empty input range gives PLo,
// here 100.
TEST(Scaling, LinearWithAGuardForAnEmptyRange) {
  DeviceConfig c;
  c.ULo = 4;
  c.UHi = 20;
  c.PLo = 0;
  c.PHi = 100;
  EXPECT_FLOAT_EQ(ScaleToDisplay(4, c), 0);
  EXPECT_FLOAT_EQ(ScaleToDisplay(12, c), 50);
  EXPECT_FLOAT_EQ(ScaleToDisplay(20, c), 100);
  EXPECT_FLOAT_EQ(ScaleToDisplay(0, c), -25);  // below the range: extrapolated like the input
  c.PLo = 100;
  c.PHi = -100;  // falling scale
  EXPECT_FLOAT_EQ(ScaleToDisplay(16, c), -50);
  c.UHi = c.ULo;
  EXPECT_EQ(ScaleToDisplay(12, c), 100);  // P-LO, no division by zero
}

// The full bar is 15530, so 12 in 4..20 (half the range) gives 7765. Inputs below the range, NaN
// and −inf clamp to 0; inputs above it, 1e30 and +inf clamp to 15530. An empty range or a NaN
// bound gives 0.
TEST(Bar, ProportionalAndClamped) {
  DeviceConfig c;
  c.ULo = 4;
  c.UHi = 20;
  struct Case {
    float raw;
    std::uint32_t bar;
  };
  const Case cases[] = {{-1000, 0},  {2, 0},         {4, 0},   {12, 7765},        {20, 15530},
                        {25, 15530}, {1e30f, 15530}, {NAN, 0}, {INFINITY, 15530}, {-INFINITY, 0}};
  for (const Case& k : cases) EXPECT_EQ(BarPositionFor(k.raw, c), k.bar) << k.raw;
  c.UHi = c.ULo;
  EXPECT_EQ(BarPositionFor(12, c), 0u);
  c.ULo = 20;
  // With ULo 20 and UHi 4, raw 20 is at fraction 0 and raw 4 at fraction 1.
  c.UHi = 4;  // reversed range: the bar still follows the fraction of the range
  EXPECT_EQ(BarPositionFor(20, c), 0u);
  EXPECT_EQ(BarPositionFor(4, c), 15530u);
  c.UHi = NAN;
  EXPECT_EQ(BarPositionFor(12, c), 0u);
}

// For both voltage and current inputs, 3001 samples 10 ms apart stay within 0..full scale and span
// more than 80 % of it.
TEST(SimulatedSignal, StaysInTheInputRangeAndSweepsIt) {
  for (const bool current : {false, true}) {
    const float full = current ? kCurrentInputFullScale : kVoltageInputFullScale;
    float lo = full;
    float hi = 0;
    for (int i = 0; i <= 3000; ++i) {  // 30 s at 100 reports a second
      const float v = SimulatedInput(i * 0.01, current);
      lo = std::fmin(lo, v);
      hi = std::fmax(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, full);
    EXPECT_GT(hi - lo, 0.8f * full) << "the signal sweeps most of the range";
    // Slowly varying: 10 ms apart, the reading moves by well under 1 % of full scale.
    EXPECT_LT(std::fabs(SimulatedInput(7.01, current) - SimulatedInput(7.0, current)),
              0.01f * full);
  }
  // NaN and negative times give the same value as time 0, and a very large time still gives a
  // finite value.
  EXPECT_EQ(SimulatedInput(NAN, false), SimulatedInput(0, false));
  EXPECT_EQ(SimulatedInput(-5, false), SimulatedInput(0, false));
  EXPECT_TRUE(std::isfinite(SimulatedInput(1e300, true)));
}

TEST(DigitalInputs, ToggleEveryThreeAndFiveSeconds) {
  struct Case {
    double t;
    bool din1;
    bool din2;
  };
  // DIN1 toggles every 3 s and DIN2 every 5 s. At 6.0, 6/3 = 2 toggles leave DIN1 off; at 9.5,
  // three have passed, so it is on. At 10.0, 10/5 = 2 leaves DIN2 off. NaN gives both off, and the
  // relay bits stay clear in every case.
  const Case cases[] = {{0, false, false},   {2.99, false, false}, {3.0, true, false},
                        {5.0, true, true},   {6.0, false, true},   {9.5, true, true},
                        {10.0, true, false}, {12.0, false, false}, {NAN, false, false}};
  for (const Case& c : cases) {
    const IoStatus io = DigitalInputsAt(c.t);
    EXPECT_EQ((io & kIoDin1) != 0, c.din1) << c.t;
    EXPECT_EQ((io & kIoDin2) != 0, c.din2) << c.t;
    EXPECT_EQ(io & (kIoRelay1 | kIoRelay2), 0);
  }
}

// Two fresh models give byte-identical reports at the same times. Re-encoding lastMeasurement
// reproduces each report, the extremes bracket the value, and the bar stays within 15530.
TEST(MeasurementStream, DeterministicAndConsistent) {
  VirtualIndicatorModel a;
  VirtualIndicatorModel b;
  for (int i = 0; i < 500; ++i) {
    // Times run 0.07 s apart, covering 35 s.
    const double t = i * 0.07;
    const Bytes report = a.measurementAt(t);
    ASSERT_EQ(report, b.measurementAt(t)) << t;
    ASSERT_EQ(report.size(), kMeasurementReportLength);
    ASSERT_EQ(ClassifyReport(report), ReportKind::Measurement);
    const Measurement m = DecodeMeasurementReport(report).value();
    EXPECT_EQ(EncodeMeasurementReport(a.lastMeasurement()), report);
    // Factory scaling 0..10 V onto 0..100.
    EXPECT_NEAR(m.sample.Value, m.sample.RawValue * 10, 1e-3);
    EXPECT_LE(m.sample.Minimum, m.sample.Value);
    EXPECT_GE(m.sample.Maximum, m.sample.Value);
    EXPECT_LE(m.sample.BarPosition, 15530u);
  }
}

}  // namespace
}  // namespace kl::device
