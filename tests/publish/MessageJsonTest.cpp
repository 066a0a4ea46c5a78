// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/core/MessageJson.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace kl::publish {
namespace {

// The last field, 60, comes out as +01:00 in every expected string below, and -210 later gives
// -03:30, so it is the offset in minutes east of UTC.
const WallTime kMarch5{2026, 3, 5, 9, 5, 7, 42, 60};

TEST(MessageJson, RecordHasTheDocumentedFields) {
  // With empty log text, value is written from the float itself, so 7.25 appears as both value and
  // exact.
  const RecordMessage record{kMarch5, 12, 7.25f, true, false, ""};
  EXPECT_EQ(RecordJson(record),
            R"({"time":"2026-03-05T09:05:07.042+01:00","record":12,"value":7.25,"exact":7.25,)"
            R"("pk1":true,"pk2":false})");
}

// The value as the log file writes it (same decimal places), the measured float beside it.
TEST(MessageJson, RecordValueIsTheLogFilesText) {
  // value must copy the log file's text exactly, while exact shows the float. So -0.004, shown as
  // 0.00, keeps its sign only in exact, and 1234567 keeps the file's E notation. INF and NAN are
  // not JSON numbers, so both fields become null.
  const struct {
    float value;
    const char* text;
    const char* json;
  } cases[] = {
      {6.1381454f, "6.14", R"("value":6.14,"exact":6.1381454,)"},
      {5.0f, "5.000", R"("value":5.000,"exact":5,)"},
      {-0.004f, "0.00", R"("value":0.00,"exact":-0.004,)"},
      {1234567.0f, "1.23457E6", R"("value":1.23457E6,"exact":1234567,)"},
      {std::numeric_limits<float>::infinity(), "INF", R"("value":null,"exact":null,)"},
      {std::numeric_limits<float>::quiet_NaN(), "NAN", R"("value":null,"exact":null,)"},
  };
  for (const auto& c : cases) {
    const RecordMessage record{kMarch5, 1, c.value, false, false, c.text};
    EXPECT_NE(RecordJson(record).find(c.json), std::string::npos) << RecordJson(record);
  }
  // IsJsonNumber follows JSON's number grammar: no leading zero, digits on both sides of a point,
  // a digit after an exponent, no comma and no trailing text.
  for (const char* bad : {"", "-", "1.", ".5", "01", "1e", "1,5", "1.5x"}) {
    EXPECT_FALSE(IsJsonNumber(bad)) << bad;
  }
  for (const char* good : {"0", "-0.00", "12.345", "1.23457E6", "1e-7"}) {
    EXPECT_TRUE(IsJsonNumber(good)) << good;
  }
}

TEST(MessageJson, FloatsReadBackToTheSameSinglePrecisionValue) {
  const float values[] = {0.1f,    7.1f,    -3.3f,  1.0f / 3.0f, 16777216.0f, 123456.7f,
                          FLT_MAX, FLT_MIN, 1e-45f, 1e30f,       -0.0f,       0.0f};
  // Each value must read back through from_chars, using all of the text, to the same float with
  // the same sign, so -0.0 keeps its minus and the tiny 1e-45f survives.
  for (float value : values) {
    std::string text;
    AppendJsonNumber(text, value);
    float back = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    EXPECT_EQ(back, value) << text;
  }
  std::string shortest;
  AppendJsonNumber(shortest, 7.1f);
  EXPECT_EQ(shortest, "7.1") << "the shortest form, not the double expansion";
}

TEST(MessageJson, NotANumberAndInfinityAreNull) {
  LiveMessage live{kMarch5, {}};
  // Relay 2 and DIN1 are set, so pk2 and din1 must be true while pk1 and din2 stay false.
  live.measurement.io = device::kIoRelay2 | device::kIoDin1;
  // Value, min and max are NaN, minus infinity and infinity, which all become null; raw and bar
  // stay numbers.
  live.measurement.sample = {std::numeric_limits<float>::quiet_NaN(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::infinity(), 2.5f, 15530};
  EXPECT_EQ(LiveJson(live),
            R"({"time":"2026-03-05T09:05:07.042+01:00","value":null,"min":null,"max":null,)"
            R"("raw":2.5,"bar":15530,"pk1":false,"pk2":true,"din1":true,"din2":false})");
  RecordMessage record{kMarch5, 1, std::numeric_limits<float>::infinity(), false, false, ""};
  EXPECT_NE(RecordJson(record).find(R"("value":null)"), std::string::npos);
}

// Version 101 is written as 1.01, and InputMode true is named "0-20mA" while false gives "0-10V".
TEST(MessageJson, ConfigNamesEveryField) {
  device::DeviceConfig config;
  config.Version = 101;
  config.LedBrightness = 3;
  config.Beep = true;
  config.ModbusAddress = 17;
  config.BaudRateIndex = 1;
  config.DecimalPlaces = 2;
  config.Filter = 4;
  config.PkMode = 1;
  config.InputMode = true;
  config.UHi = 10;
  config.ULo = 0.5f;
  config.PHi = 100;
  config.PLo = -20;
  config.P1 = 50.5f;
  config.P2 = 75;
  config.P3H = 0.1f;
  EXPECT_EQ(ConfigJson(config),
            R"({"version":1.01,"ledBrightness":3,"beep":true,"modbusAddress":17,)"
            R"("baudRateIndex":1,"decimalPlaces":2,"filter":4,"pkMode":1,"inputMode":"0-20mA",)"
            R"("uHi":10,"uLo":0.5,"pHi":100,"pLo":-20,"p1":50.5,"p2":75,"p3h":0.1})");
  config.InputMode = false;
  // A ModbusAddress of -1 is written as a plain signed number.
  config.ModbusAddress = -1;
  EXPECT_NE(ConfigJson(config).find(R"("modbusAddress":-1,)"), std::string::npos);
  EXPECT_NE(ConfigJson(config).find(R"("inputMode":"0-10V")"), std::string::npos);
}

TEST(MessageJson, TimeCarriesMillisecondsAndTheOffset) {
  // A negative offset gets a minus sign and hours:minutes, and a year below 1000 is padded to four
  // digits.
  EXPECT_EQ(FormatIsoTime({2026, 12, 31, 23, 59, 59, 999, -210}), "2026-12-31T23:59:59.999-03:30");
  EXPECT_EQ(FormatIsoTime({987, 1, 2, 0, 0, 0, 0, 0}), "0987-01-02T00:00:00.000+00:00");
  // The fields {true, 30, 5} become state online with 30 dropped and 5 queued.
  EXPECT_EQ(StatusDetailsJson({true, 30, 5}), R"({"state":"online","dropped":30,"queued":5})");
}

}  // namespace
}  // namespace kl::publish
