// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder against a virtual indicator: numbering across unplugging, an unwritable log
// file reported once and retried, and the record limit.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "LoggerTestSupport.h"
#include "device/hid/ReportChannel.h"
#include "device/virtual/VirtualHid.h"
#include "logger/core/Recorder.h"

namespace kl::logger {
namespace {

using test::Lines;
using test::Measurement;
using test::ReadAll;
using test::WaitUntil;

class RecorderTest : public ::testing::Test {
 protected:
  // Records the value and the record number only, so the lines do not depend on the clock.
  void start(const std::string& fileName) {
    // Default settings with the file name replaced and a single column flag set, which yields
    // lines of record number and value.
    RecorderSettings settings = DefaultSettings(".");
    settings.fileName = fileName;
    settings.columns = {false, false, true, false};
    auto controller = std::make_unique<hid::VirtualHidController>();
    // The raw pointer lets tests plug and unplug after the recorder has taken ownership of the
    // controller.
    controller_ = controller.get();
    controller_->plug(indicator_);
    recorder_ = std::make_unique<Recorder>(std::move(controller), settings);
    recorder_->setEventSink([this](bool warning, const std::string& text) {
      // Warnings get the "warning: " prefix, so that tests can match it together with the text.
      events_.push_back((warning ? "warning: " : "") + text);
    });
    QObject::connect(recorder_.get(), &Recorder::finished, [this] { finished_ = true; });
    recorder_->start();
    // start() returns only once the link is connected, so reports sent afterwards are not lost to
    // the connecting phase.
    ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  }
  bool connected() const { return recorder_->status().link == LinkState::Connected; }
  void send(int count, float firstValue = 1) {
    // Values run firstValue, firstValue + 1, and so on, so the log shows which reports were
    // recorded.
    for (int i = 0; i < count; ++i) indicator_->injectReport(1, Measurement(0, firstValue + i));
  }
  int eventsContaining(const std::string& text) const {
    int n = 0;
    // Each matching event adds 1, its bool converted to int.
    for (const auto& e : events_) n += e.find(text) != std::string::npos;
    return n;
  }

  QTemporaryDir dir_;
  // Shared, so the same device can be unplugged and plugged in again.
  std::shared_ptr<hid::VirtualHidDevice> indicator_ = hid::VirtualHidDevice::Indicator(0);
  hid::VirtualHidController* controller_ = nullptr;
  std::unique_ptr<Recorder> recorder_;
  std::vector<std::string> events_;
  bool finished_ = false;
};

TEST_F(RecorderTest, NumberingContinuesAfterTheIndicatorIsPluggedInAgain) {
  const QString log = dir_.filePath("log.csv");
  start(log.toStdString());
  send(3);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 3; }));
  controller_->unplug(indicator_);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().link == LinkState::Waiting; }));
  controller_->plug(indicator_);
  ASSERT_TRUE(WaitUntil([&] { return connected(); }));
  send(2, 10);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 5; }));
  // The virtual indicator's factory settings have 2 decimal places.
  EXPECT_EQ(ReadAll(log), "1;1.00;\r\n2;2.00;\r\n3;3.00;\r\n4;10.00;\r\n5;11.00;\r\n");
  EXPECT_EQ(eventsContaining("indicator disconnected"), 1);
  // One connection at the start and one after plugging in again.
  EXPECT_EQ(eventsContaining("indicator connected"), 2);
}

// Recording starts with the indicator's first configuration report, so that every record has
// its decimal places; an indicator that never reports it is recorded after a bounded wait,
// with 3 decimals and one warning.
TEST_F(RecorderTest, RecordingWaitsForTheConfigurationReportForABoundedTime) {
  hid::VirtualDeviceOptions silent = indicator_->options();
  // A silent device answers no command, so no configuration arrives until the test injects one.
  silent.answersCommands = false;
  indicator_ = std::make_shared<hid::VirtualHidDevice>(silent);
  const QString log = dir_.filePath("log.csv");
  start(log.toStdString());
  send(3, 5.02f);
  device::DeviceConfig config = device::VirtualIndicatorModel::FactorySettings();
  config.DecimalPlaces = 1;
  indicator_->injectReport(1, device::EncodeConfigReport(config));
  send(2, 7);
  // Only the two reports after the configuration are recorded. With DecimalPlaces = 1 they read
  // 7.0 and 8.0 and are numbered from 1; the three earlier ones leave no line.
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 2; }));
  EXPECT_EQ(ReadAll(log), "1;7.0;\r\n2;8.0;\r\n");
  EXPECT_EQ(eventsContaining("did not report its configuration"), 0);
}

TEST_F(RecorderTest, AnIndicatorThatNeverReportsItsConfigurationIsRecordedAfterAWarning) {
  hid::VirtualDeviceOptions silent = indicator_->options();
  silent.answersCommands = false;
  indicator_ = std::make_shared<hid::VirtualHidDevice>(silent);
  const QString log = dir_.filePath("log.csv");
  start(log.toStdString());
  ASSERT_TRUE(WaitUntil([&] { return eventsContaining("did not report its configuration") == 1; },
                        static_cast<int>(Recorder::kConfigurationWait.count()) + 5000));
  send(1, 5.02f);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 1; }));
  // Without a configuration the value 5.02 is written with 3 decimals.
  EXPECT_EQ(ReadAll(log), "1;5.020;\r\n");
}

// "1 record", never "1 records".
TEST_F(RecorderTest, TheStopLineCountsRecordsInEnglish) {
  start(dir_.filePath("log.csv").toStdString());
  recorder_->setRecordLimit(1);
  send(1);
  ASSERT_TRUE(WaitUntil([&] { return finished_; }));
  EXPECT_EQ(eventsContaining("stopped (1 record reached), 1 record written"), 1) << events_.back();
}

TEST_F(RecorderTest, AnUnwritableLogFileIsReportedOnceAndTriedAgainAtEveryRecord) {
  const QString folder = dir_.filePath("not-yet");
  const QString log = folder + "/log.csv";
  start(log.toStdString());
  send(3);
  // recordsCounted counts records that could not be written, while recordsWritten stays 0.
  ASSERT_TRUE(WaitUntil([&] { return recorder_->recordsCounted() == 3; }));
  EXPECT_EQ(recorder_->status().recordsWritten, 0);
  EXPECT_TRUE(recorder_->status().fileFailing);
  // Three failed records give one warning, not three.
  EXPECT_EQ(eventsContaining("warning: cannot open " + log.toStdString() +
                             ": No such file or directory; trying again"),
            1);
  // Once the folder exists, the next record can open the file.
  ASSERT_TRUE(QDir().mkdir(folder));
  send(1, 4);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 1; }));
  EXPECT_FALSE(recorder_->status().fileFailing);
  EXPECT_EQ(eventsContaining("writing to " + log.toStdString() + " again"), 1);
  // The line numbered 4 shows that the three failed records were counted before it.
  EXPECT_EQ(ReadAll(log), "4;4.00;\r\n");  // the failed records still counted
}

TEST_F(RecorderTest, StopsExactlyAtTheRecordLimit) {
  const QString log = dir_.filePath("log.csv");
  start(log.toStdString());
  recorder_->setRecordLimit(5);
  // Twelve reports for a limit of 5 show that the queued surplus is not written.
  send(12);  // all queued before the first is handled
  ASSERT_TRUE(WaitUntil([&] { return finished_; }));
  EXPECT_EQ(Lines(ReadAll(log)).size(), 5u);
  EXPECT_EQ(recorder_->status().recordsWritten, 5);
  EXPECT_EQ(eventsContaining("stopped (5 records reached), 5 records written"), 1);
  // The recorder stays in its stopping state after the limit.
  EXPECT_TRUE(recorder_->stopping());
}

TEST_F(RecorderTest, StopClosesTheFileAndHandlesNoFurtherReport) {
  const QString log = dir_.filePath("log.csv");
  start(log.toStdString());
  send(2);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->status().recordsWritten == 2; }));
  // After stop(), the three reports sent next leave no line in the log.
  recorder_->stop("test");
  send(3);
  ASSERT_TRUE(WaitUntil([&] { return finished_; }));
  EXPECT_EQ(ReadAll(log), "1;1.00;\r\n2;2.00;\r\n");
}

TEST_F(RecorderTest, ANameThatIsNoRegularFileIsRefusedAndSaidSo) {
  // A folder as the log name is refused at each record, but told only once.
  start(dir_.path().toStdString());  // a folder
  send(2);
  ASSERT_TRUE(WaitUntil([&] { return recorder_->recordsCounted() == 2; }));
  EXPECT_EQ(recorder_->status().recordsWritten, 0);
  EXPECT_EQ(eventsContaining("not a regular file"), 1);
}

// The recorder stalls while the indicator goes on sending: the dropped reports are counted over
// the run, shown in the status and told once per burst.
TEST_F(RecorderTest, ReportsLostWhileTheRecorderStalledAreCountedAndTold) {
  start(dir_.filePath("log.csv").toStdString());
  // A non-empty firmware shows that the startup exchange is over, so no answer is mixed into the
  // burst.
  ASSERT_TRUE(WaitUntil([&] { return !recorder_->status().firmware.empty(); }));  // all read
  constexpr std::size_t kOver = 100;
  // The burst exceeds the queue by exactly 100 reports.
  const std::size_t total = hid::kMaxQueuedReports + kOver;
  const std::uint64_t readBefore = indicator_->reportsRead();
  for (std::size_t n = 0; n < total; ++n) indicator_->injectReport(1, Measurement(0, 1));
  // This thread stays away from its event loop until the reader has read them all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // This thread sleeps instead of running its event loop, so the recorder cannot drain the queue
  // while the reader fills it; the loop gives up after 10 s.
  while (indicator_->reportsRead() < readBefore + total &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitUntil(
      [&] { return recorder_->status().recordsWritten == std::int64_t{hid::kMaxQueuedReports}; }));
  EXPECT_EQ(recorder_->status().droppedReports, kOver);
  EXPECT_EQ(eventsContaining("100 input reports lost"), 1);
}

TEST_F(RecorderTest, OnlyTheNamedDeviceNodeIsTaken) {
  RecorderSettings settings = DefaultSettings(".");
  auto controller = std::make_unique<hid::VirtualHidController>();
  controller->plug(indicator_);  // a virtual device has no node: never the named one
  Recorder recorder(std::move(controller), settings);
  recorder.setDevicePath("/dev/hidraw-none");
  recorder.start();
  QCoreApplication::processEvents();
  // The link must stay Waiting for the whole 300 ms, because the only device has no node that
  // matches.
  EXPECT_FALSE(WaitUntil([&] { return recorder.status().link != LinkState::Waiting; }, 300));
}

}  // namespace
}  // namespace kl::logger
