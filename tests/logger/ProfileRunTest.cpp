// SPDX-License-Identifier: GPL-3.0-or-later
// Profile operations through the link against virtual indicators: the exact frames of a load
// that writes only the groups that differ, a missing acknowledgement that stops the sequence,
// an unplug while writing, and no indicator at all.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "LoggerTestSupport.h"
#include "device/protocol/Commands.h"
#include "device/virtual/VirtualHid.h"
#include "logger/core/ProfileRun.h"

namespace kl::logger {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = profile::ProfileCommand::Kind;
using device::VirtualIndicatorModel;
using test::WaitUntil;

constexpr std::size_t kReportLength = 65;

// The output report that carries the frame.
Bytes Report(const Bytes& frame) {
  Bytes report(kReportLength, 0);
  report[0] = device::kOutputReportId;
  std::copy(frame.begin(), frame.end(), report.begin() + 1);
  return report;
}

class ProfileRunTest : public ::testing::Test {
 protected:
  // A profile of the factory settings with the changes made.
  std::filesystem::path profileWith(const std::function<void(device::DeviceConfig&)>& change) {
    device::DeviceConfig config = VirtualIndicatorModel::FactorySettings();
    change(config);
    const std::filesystem::path file = dir_.filePath("profile.ini").toStdString();
    EXPECT_TRUE(profile::WriteProfileFile(
        file,
        profile::ProfileText(profile::ValuesOf(config), "1.01", "2026-03-05T09:05:07+01:00", "")));
    return file;
  }

  // An indicator whose answers the test gives (serve()), so that it can stay silent or go.
  void useScriptedIndicator() {
    hid::VirtualDeviceOptions options = indicator_->options();
    options.answersCommands = false;
    indicator_ = std::make_shared<hid::VirtualHidDevice>(options);
  }
  // Answers each command written since the last call as the indicator would, except that a
  // command with the code silentOn gets no answer and unplugOn unplugs the indicator.
  void serve() {
    const std::vector<Bytes> written = indicator_->writtenReports();
    for (; served_ < written.size(); ++served_) {
      const std::uint8_t code = written[served_][1];
      if (code == unplugOn_) controller_->unplug(indicator_);
      if (code == silentOn_ || code == unplugOn_) continue;
      model_.handleOutputReport(written[served_]);
      while (model_.hasPendingReply()) indicator_->injectReport(1, model_.takeReply());
    }
  }

  void run(Kind kind, const std::filesystem::path& file,
           std::chrono::milliseconds searchTime = ProfileRun::kDefaultSearchTime) {
    auto controller = std::make_unique<hid::VirtualHidController>();
    controller_ = controller.get();
    if (indicator_) controller_->plug(indicator_);
    run_ = std::make_unique<ProfileRun>(kind, file);
    run_->setSearchTime(searchTime);
    ASSERT_TRUE(run_->checkProfile()) << run_->errors();
    bool finished = false;
    QObject::connect(run_.get(), &ProfileRun::finished, [&finished] { finished = true; });
    run_->start(std::move(controller));
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (indicator_ && !indicator_->options().answersCommands) serve();
          return finished;
        },
        10000));
  }
  std::vector<std::uint8_t> codesWritten() const {
    std::vector<std::uint8_t> codes;
    for (const Bytes& report : indicator_->writtenReports()) codes.push_back(report[1]);
    return codes;
  }

  QTemporaryDir dir_;
  std::shared_ptr<hid::VirtualHidDevice> indicator_ = hid::VirtualHidDevice::Indicator(0);
  hid::VirtualHidController* controller_ = nullptr;
  VirtualIndicatorModel model_;
  std::size_t served_ = 0;
  int silentOn_ = -1;
  int unplugOn_ = -1;
  std::unique_ptr<ProfileRun> run_;
};

TEST_F(ProfileRunTest, LoadSendsOnlyTheGroupsThatDifferEachAfterTheAnswerBefore) {
  run(Kind::Load, profileWith([](device::DeviceConfig& c) {
        c.P1 = 0.1f;
        c.LedBrightness = 3;
      }));
  EXPECT_EQ(run_->exitCode(), 0) << run_->errors();
  EXPECT_EQ(run_->output(), "written: relay, other; all 15 parameters match\n");
  const std::vector<Bytes> expected{
      Report({0x1E}),  // asked for on connecting
      // P1 0.1, P2 80, P3H 2 (binary32, little-endian), relay mode 0
      Report({0x81, 0xCD, 0xCC, 0xCC, 0x3D, 0x00, 0x00, 0xA0, 0x42, 0x00, 0x00, 0x00, 0x40, 0x00}),
      Report({0x1E}),              // read back after the acknowledgement
      Report({0x84, 0x01, 0x03}),  // beep on, LED 3: no acknowledgement follows ...
      Report({0x1E}),              // ... so it is read back at once
      Report({0x1E}),              // the final comparison
  };
  EXPECT_EQ(indicator_->writtenReports(), expected);
  std::lock_guard lock(indicator_->modelMutex());
  EXPECT_EQ(indicator_->model().config().P1, 0.1f);
  EXPECT_EQ(indicator_->model().config().LedBrightness, 3);
}

TEST_F(ProfileRunTest, WritingStopsWhenAnAnswerDoesNotComeOrTheIndicatorGoes) {
  const auto relayAndMeasurement = [](device::DeviceConfig& c) {
    c.P1 = 1;
    c.ULo = 4;
  };
  // No acknowledgement of the measurement group: after 2 s the run ends, nothing more is sent.
  useScriptedIndicator();
  silentOn_ = device::CMD_SAVE_MEASURE;
  run(Kind::Load, profileWith(relayAndMeasurement));
  EXPECT_EQ(run_->exitCode(), 1);
  EXPECT_EQ(run_->errors(),
            "the indicator did not answer within 2 s (measurement group); groups written: relay\n");
  EXPECT_EQ(codesWritten(), (std::vector<std::uint8_t>{0x1E, 0x81, 0x1E, 0x82}));

  // Unplugged while the measurement group is written.
  useScriptedIndicator();
  served_ = 0;
  model_.setConfig(VirtualIndicatorModel::FactorySettings());
  silentOn_ = -1;
  unplugOn_ = device::CMD_SAVE_MEASURE;
  run(Kind::Load, profileWith(relayAndMeasurement));
  EXPECT_EQ(run_->exitCode(), 1);
  EXPECT_EQ(run_->errors(),
            "the indicator was disconnected (measurement group); groups written: relay\n");
  EXPECT_EQ(codesWritten(), (std::vector<std::uint8_t>{0x1E, 0x81, 0x1E, 0x82}));
}

TEST_F(ProfileRunTest, NoIndicatorEndsTheRunAfterTheSearchTime) {
  indicator_.reset();
  run(Kind::Save, dir_.filePath("saved.ini").toStdString(), std::chrono::milliseconds(200));
  EXPECT_EQ(run_->exitCode(), 1);
  EXPECT_EQ(run_->errors(), "no indicator found within 200 ms\n");
  EXPECT_FALSE(QFile::exists(dir_.filePath("saved.ini")));

  // An indicator that is not at the node asked for is not taken.
  indicator_ = hid::VirtualHidDevice::Indicator(0);
  auto controller = std::make_unique<hid::VirtualHidController>();
  controller->plug(indicator_);
  run_ = std::make_unique<ProfileRun>(Kind::Save, dir_.filePath("saved.ini").toStdString());
  run_->setSearchTime(std::chrono::milliseconds(200));
  run_->setDevicePath("/dev/hidraw99");
  run_->start(std::move(controller));
  ASSERT_TRUE(WaitUntil([&] { return run_->done(); }));
  EXPECT_EQ(run_->errors(), "no indicator found within 200 ms at /dev/hidraw99\n");
  EXPECT_TRUE(indicator_->writtenReports().empty());
}

}  // namespace
}  // namespace kl::logger
