// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder writes byte for byte what the window writes from the same reports with the same
// settings and the same clock: both are fed one scripted report sequence by a virtual
// indicator each.

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "LoggerTestSupport.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "device/virtual/VirtualHid.h"
#include "logger/core/Recorder.h"
#include "shell/core/IniFile.h"
#include "shell/ui/TForm1.h"

namespace kl::logger {
namespace {

using test::ReadAll;
using test::WaitUntil;

// A clock that moves on by 7 ms at every reading, from the same instant for each side.
acquisition::RecordingController::Clock SteppingClock() {
  return [n = 0]() mutable {
    const int ms = 7 * n++;
    return acquisition::LocalTimestamp{2026,     3, 5, 23, 59 - (ms / 60000) % 60, (ms / 1000) % 60,
                                       ms % 1000};
  };
}

// Measurements with changing values, relays and DIN1, and configuration reports that change
// the decimal places (7 is not in the list: the places stay).
std::vector<std::vector<std::uint8_t>> ReportScript() {
  std::vector<std::vector<std::uint8_t>> script;
  device::DeviceConfig config = device::VirtualIndicatorModel::FactorySettings();
  for (int i = 0; i < 240; ++i) {
    if (i == 60 || i == 120 || i == 180) {
      config.DecimalPlaces = i == 60 ? 1 : i == 120 ? 7 : 4;
      script.push_back(device::EncodeConfigReport(config));
    }
    const std::uint8_t io =
        static_cast<std::uint8_t>((i % 3) | ((i / 7) % 2 ? 0x04 : 0) | ((i / 11) % 2 ? 0x08 : 0));
    script.push_back(
        test::Measurement(io, -50.0f + 0.731f * static_cast<float>(i) * (i % 2 ? 1 : -3)));
  }
  script.push_back({0x84, 1, 2});  // ignored by both
  return script;
}

struct Case {
  const char* name;
  const char* settings;  // lines of [Options]
};

// How many records the script gives: the scheduler's count, to know when both are done.
std::int32_t RecordsFor(const std::vector<std::vector<std::uint8_t>>& script,
                        const RecorderSettings& s) {
  acquisition::AcquisitionScheduler scheduler;
  for (const auto& report : script) {
    if (const auto m = device::DecodeMeasurementReport(report); m && report[0] == 0x20) {
      scheduler.onMeasurement({true, s.rateIndex, s.din1Trigger, m->io});
    }
  }
  return scheduler.recordCounter();
}

class SameBytesTest : public ::testing::TestWithParam<Case> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(SameBytesTest, RecorderAndWindowWriteTheSameFile) {
  const Case& c = GetParam();
  ASSERT_NE(c.settings, nullptr);
  const std::string windowLog = dir_.filePath("window.csv").toStdString();
  const std::string recorderLog = dir_.filePath("recorder.csv").toStdString();
  const std::string config = dir_.filePath("config.ini").toStdString();
  std::ofstream(config) << "[Options]\r\nCheckbox_DataAcquistion=1\r\n" << c.settings;
  const auto script = ReportScript();
  RecorderSettings settings = DefaultSettings(".");
  ApplySettingsFile(settings, ReadSettingsText(config, false).content);
  const std::int32_t records = RecordsFor(script, settings);

  // The window.
  auto windowIndicator = hid::VirtualHidDevice::Indicator(0);
  auto windowController = std::make_unique<hid::VirtualHidController>();
  windowController->plug(windowIndicator);
  TForm1 form({config, dir_.filePath("lang.ini").toStdString(), {}}, std::move(windowController));
  form.DisplayTimer->stop();  // no close pulse: the bytes do not depend on it
  form.GroupBox8->setClockHook(SteppingClock());
  form.GroupBox8->Edit_FileName->setText(QString::fromStdString(windowLog));
  ASSERT_TRUE(WaitUntil([&] { return form.session().link().deviceReady() == 0xFF; }));
  for (const auto& report : script) windowIndicator->injectReport(1, report);
  ASSERT_TRUE(
      WaitUntil([&] { return form.GroupBox8->Recording.scheduler().recordCounter() == records; }));

  // The recorder, with the same settings file and the window's decimal separator.
  settings.decimalSeparator = form.session().decimalSeparator();
  settings.fileName = recorderLog;
  auto recorderIndicator = hid::VirtualHidDevice::Indicator(0);
  auto recorderController = std::make_unique<hid::VirtualHidController>();
  recorderController->plug(recorderIndicator);
  Recorder recorder(std::move(recorderController), settings);
  recorder.setClock(SteppingClock());
  recorder.start();
  ASSERT_TRUE(WaitUntil([&] { return recorder.status().link == LinkState::Connected; }));
  for (const auto& report : script) recorderIndicator->injectReport(1, report);
  ASSERT_TRUE(WaitUntil([&] { return recorder.status().recordsWritten == records; }));

  const std::string expected = ReadAll(QString::fromStdString(windowLog));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(ReadAll(QString::fromStdString(recorderLog)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SameBytesTest,
    ::testing::Values(Case{"EveryReportAllColumns", ""},
                      // Every 2nd report, and the DIN1 edges between.
                      Case{"FiftyPerSecondNoColumns",
                           "DataAcquistionSpeed=1\r\nSaveDate=0\r\nSaveTime=0\r\nSaveDataCnt=0\r\n"
                           "SaveOutputs=0\r\n"},
                      Case{"Din1EdgesDateAndNumber",
                           "DIN1trigger=1\r\nSaveTime=0\r\nSaveOutputs=0\r\n"},
                      Case{"TenPerSecond", "DataAcquistionSpeed=3\r\n"},
                      // An index outside the list: both record like its first entry.
                      Case{"OutOfListRate", "DataAcquistionSpeed=-3\r\nSaveDate=0\r\n"}),
    [](const ::testing::TestParamInfo<Case>& testCase) {
      return std::string(testCase.param.name);
    });

}  // namespace
}  // namespace kl::logger
