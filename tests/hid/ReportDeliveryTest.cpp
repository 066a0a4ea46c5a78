// SPDX-License-Identifier: GPL-3.0-or-later
// Reports travel from the reader thread to the handler on the owner thread: in order, each
// once, and never after the subscription or the device has been released.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "HidTestSupport.h"
#include "device/hid/ReportChannel.h"
#include "device/hid/ReportReader.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid::test {
namespace {

// Injects numbered reports from a thread of its own, one per period, until destroyed.
class Injector {
 public:
  Injector(std::shared_ptr<VirtualHidDevice> device, std::chrono::microseconds period)
      : thread_([this, device = std::move(device), period] {
          for (std::uint32_t n = 0; !stop_.load(); ++n) {
            device->injectReport(0x01, Numbered(n));
            std::this_thread::sleep_for(period);
          }
        }) {}
  ~Injector() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ReportDelivery : public testing::Test {
 protected:
  void SetUp() override {
    controller_.plug(device_);
    object_ = checkOut();
    ASSERT_TRUE(object_);
    ASSERT_TRUE(object_->hasReadWriteAccess());
  }
  std::unique_ptr<HidDevice> checkOut() {
    int index = -1;
    controller_.enumerate([&](const HidDeviceInfo& info, int i) {
      if (info.productName == "Probe") index = i;
      return true;
    });
    return controller_.checkOutByIndex(index);
  }
  void replaceDevice() {
    object_.reset();
    controller_.unplug(device_);
    device_ = VirtualHidDevice::Plain("Probe", 0x1234, 0x0001);
    controller_.plug(device_);
    object_ = checkOut();
  }
  // Subscribes a handler that records report numbers (and the report IDs).
  void subscribeRecorder() {
    object_->setDataEvent([this](std::uint8_t id, std::span<const std::uint8_t> data) {
      ids_.push_back(id);
      received_.push_back(NumberOf(data));
    });
  }
  void expectInOrderFromZero() const {
    for (std::size_t i = 0; i < received_.size(); ++i) {
      ASSERT_EQ(received_[i], i) << "report " << i << " out of order, lost or repeated";
    }
  }

  VirtualHidController controller_;
  std::shared_ptr<VirtualHidDevice> device_ = VirtualHidDevice::Plain("Probe", 0x1234, 0x0001);
  std::unique_ptr<HidDevice> object_;
  std::vector<std::uint8_t> ids_;
  std::vector<std::uint32_t> received_;
};

// Handed over one by one and, with a delivery delay, in groups; a burst's last reports come
// once the stream pauses.
TEST_F(ReportDelivery, ManyReportsArriveInOrderEachOnce) {
  constexpr std::uint32_t kCount = 10000;
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(40)}) {
    SCOPED_TRACE("delivery delay " + std::to_string(delay.count()) + " ms");
    replaceDevice();
    received_.clear();
    ids_.clear();
    object_->setDeliveryDelay(delay);
    subscribeRecorder();
    std::thread producer([this] {
      for (std::uint32_t n = 0; n < kCount; ++n) device_->injectReport(0x01, Numbered(n));
    });
    EXPECT_TRUE(RunUntil([&] { return received_.size() >= kCount; }, 20000));
    producer.join();
    RunFor(50);
    EXPECT_EQ(received_.size(), kCount);
    expectInOrderFromZero();
    EXPECT_EQ(ids_.front(), 0x01);
    EXPECT_EQ(ids_.back(), 0x01);
  }
}

// Reports wait for a delayed delivery until one comes a delay after the oldest, a read finds
// nothing (flush) or the owner asks for them (drainNow, which does nothing inside a handler:
// the running delivery goes on with the rest). Each keeps the time it was read.
TEST(ReportDeliveryDelay, ReportsWaitUntilDueFlushedOrAskedFor) {
  auto channel = ReportChannel::Create();
  std::vector<DeliveredReportInfo> infos;
  int depth = 0;
  int maxDepth = 0;
  channel->setHandler([&](std::uint8_t, std::span<const std::uint8_t>) {
    maxDepth = std::max(maxDepth, ++depth);
    infos.push_back(CurrentReportInfo());
    channel->drainNow();
    --depth;
  });
  channel->setDeliveryDelay(std::chrono::hours(1));
  const auto before = std::chrono::system_clock::now();
  for (std::uint32_t n = 0; n < 3; ++n) channel->push(1, Numbered(n));
  RunFor(30);
  EXPECT_TRUE(infos.empty()) << "delivered before it was due";
  channel->flush();
  ASSERT_TRUE(RunUntil([&] { return infos.size() == 3; }));
  for (std::uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i].sequence, i);
    EXPECT_GE(infos[i].receivedAt, before);
    if (i > 0) {
      EXPECT_GE(infos[i].readTime, infos[i - 1].readTime);
    }
  }
  EXPECT_EQ(maxDepth, 1);

  channel->push(1, Numbered(3));
  channel->drainNow();  // no event loop needed
  EXPECT_EQ(infos.size(), 4u);

  channel->setDeliveryDelay({});
  channel->push(1, Numbered(4));
  EXPECT_TRUE(RunUntil([&] { return infos.size() == 5; }));
}

TEST_F(ReportDelivery, NothingArrivesAfterUnsubscribeOrRelease) {
  Injector injector(device_, std::chrono::milliseconds(1));
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "released" : "unsubscribed");
    received_.clear();
    if (!object_) object_ = checkOut();
    subscribeRecorder();
    ASSERT_TRUE(RunUntil([&] { return received_.size() >= 50; }));
    // Let reports pile up in the queue, then let go without running the loop in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (release) {
      object_.reset();
    } else {
      object_->setDataEvent({});
    }
    const auto count = received_.size();
    RunFor(100);
    EXPECT_EQ(received_.size(), count);
  }
}

TEST_F(ReportDelivery, HandlerMayUnsubscribeOrReleaseItsOwnDevice) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "released" : "unsubscribed");
    received_.clear();
    replaceDevice();  // reports the last pass left unread stay with the old device
    for (std::uint32_t n = 0; n < 20; ++n) device_->injectReport(0x01, Numbered(n));
    object_->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
      received_.push_back(NumberOf(data));
      if (received_.size() < 5) return;
      if (release) {
        object_.reset();
      } else {
        object_->setDataEvent({});
      }
    });
    RunFor(100);
    EXPECT_EQ(received_.size(), 5u);
    expectInOrderFromZero();
  }
}

TEST_F(ReportDelivery, HandlerMayReleaseAnotherDevice) {
  auto other = VirtualHidDevice::Plain("Other", 0x1234, 0x0002);
  controller_.plug(other);
  std::unique_ptr<HidDevice> otherObject;
  controller_.enumerate([](const HidDeviceInfo&, int) { return true; });
  otherObject = controller_.checkOutByIndex(1);
  ASSERT_TRUE(otherObject);
  int otherReports = 0;
  otherObject->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t>) { ++otherReports; });
  object_->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
    received_.push_back(NumberOf(data));
    otherObject.reset();
  });
  for (std::uint32_t n = 0; n < 10; ++n) {
    other->injectReport(0x01, Numbered(n));
    device_->injectReport(0x01, Numbered(n));
  }
  EXPECT_TRUE(RunUntil([&] { return received_.size() == 10; }));
  const int otherAtRelease = otherReports;
  RunFor(50);
  EXPECT_EQ(otherReports, otherAtRelease);
  expectInOrderFromZero();
}

TEST_F(ReportDelivery, ResubscribingInsideHandlerSwitchesHandlersCleanly) {
  std::vector<std::uint32_t> second;
  object_->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
    received_.push_back(NumberOf(data));
    object_->setDataEvent(
        [&](std::uint8_t, std::span<const std::uint8_t> d) { second.push_back(NumberOf(d)); });
  });
  device_->injectReport(0x01, Numbered(0));
  ASSERT_TRUE(RunUntil([&] { return received_.size() == 1; }));
  for (std::uint32_t n = 1; n <= 3; ++n) device_->injectReport(0x01, Numbered(n));
  EXPECT_TRUE(RunUntil([&] { return second.size() == 3; }));
  RunFor(30);
  EXPECT_EQ(received_.size(), 1u);
  EXPECT_EQ(second, (std::vector<std::uint32_t>{1, 2, 3}));
}

// A handler that opens a modal dialog runs a nested event loop: reports keep coming in that
// loop, in order, and none is handled twice when the outer handler returns.
TEST_F(ReportDelivery, NestedEventLoopKeepsOrderWithoutRepeats) {
  constexpr std::uint32_t kCount = 300;
  std::vector<std::uint32_t> started;
  int depth = 0;
  int maxDepth = 0;
  object_->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
    started.push_back(NumberOf(data));
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (started.back() % 100 == 1) {  // "open a dialog" now and then
      QEventLoop dialog;
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 30) dialog.processEvents(QEventLoop::AllEvents, 5);
    }
    --depth;
  });
  std::thread producer([this] {
    for (std::uint32_t n = 0; n < kCount; ++n) {
      device_->injectReport(0x01, Numbered(n));
      if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(RunUntil([&] { return started.size() >= kCount; }));
  producer.join();
  RunFor(50);
  ASSERT_EQ(started.size(), kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(started[i], i);
  EXPECT_GT(maxDepth, 1) << "no report was delivered inside the nested loop";
}

TEST_F(ReportDelivery, ThrowingHandlerLosesNoReportBehindIt) {
  const int errorsBefore = HandlerErrorsCaught();
  for (std::uint32_t n = 0; n < 50; ++n) device_->injectReport(0x01, Numbered(n));
  object_->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
    received_.push_back(NumberOf(data));
    if (received_.back() % 10 == 3) throw HandlerError();
  });
  EXPECT_TRUE(RunUntil([&] { return received_.size() >= 50; }));
  RunFor(30);
  EXPECT_EQ(received_.size(), 50u);
  expectInOrderFromZero();
  EXPECT_EQ(HandlerErrorsCaught() - errorsBefore, 5);
}

TEST_F(ReportDelivery, HandlerSeesSequenceAndReadTime) {
  std::vector<DeliveredReportInfo> infos;
  object_->setDataEvent(
      [&](std::uint8_t, std::span<const std::uint8_t>) { infos.push_back(CurrentReportInfo()); });
  const auto before = std::chrono::steady_clock::now();
  for (std::uint32_t n = 0; n < 3; ++n) device_->injectReport(0x01, Numbered(n));
  ASSERT_TRUE(RunUntil([&] { return infos.size() == 3; }));
  for (std::uint64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i].sequence, i);
    EXPECT_GE(infos[i].readTime, before);
  }
}

TEST_F(ReportDelivery, UnplugEndsTheReaderAfterQueuedReports) {
  subscribeRecorder();
  for (std::uint32_t n = 0; n < 3; ++n) device_->injectReport(0x01, Numbered(n));
  controller_.unplug(device_);
  EXPECT_TRUE(RunUntil([&] { return received_.size() == 3; }));
  device_->injectReport(0x01, Numbered(3));  // a gone device sends nothing
  RunFor(50);
  EXPECT_EQ(received_.size(), 3u);
  EXPECT_FALSE(object_->write(std::vector<std::uint8_t>{0x01, 0x1E}));
  object_.reset();  // joins a reader that has already ended
}

// A stalled owner thread: the queue keeps the newest reports, and the first report after each
// run of dropped ones says how many went and when the first of them was read.
TEST(ReportQueueBound, DropsTheOldestAndTellsTheNextReportHowManyWent) {
  auto channel = ReportChannel::Create();
  std::vector<DeliveredReportInfo> infos;
  channel->setHandler(
      [&](std::uint8_t, std::span<const std::uint8_t>) { infos.push_back(CurrentReportInfo()); });
  const auto before = std::chrono::steady_clock::now();
  constexpr std::uint32_t kOver = 5;
  for (std::uint32_t n = 0; n < kMaxQueuedReports + kOver; ++n) channel->push(1, Numbered(n));
  EXPECT_EQ(channel->pendingCount(), kMaxQueuedReports);
  EXPECT_EQ(channel->droppedCount(), kOver);
  channel->drain();
  ASSERT_EQ(infos.size(), kMaxQueuedReports);
  EXPECT_EQ(infos[0].sequence, kOver);  // the oldest went first
  EXPECT_EQ(infos[0].lostBefore, kOver);
  EXPECT_GE(infos[0].firstLostReadTime, before);
  EXPECT_LE(infos[0].firstLostReadTime, infos[0].readTime);
  EXPECT_EQ(infos[1].lostBefore, 0u);
  EXPECT_EQ(infos.back().sequence, kMaxQueuedReports + kOver - 1);

  // A second stall is a burst of its own; the count per subscription goes on.
  infos.clear();
  for (std::uint32_t n = 0; n < kMaxQueuedReports + 1; ++n) channel->push(1, Numbered(n));
  channel->drain();
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos[0].lostBefore, 1u);
  EXPECT_EQ(channel->droppedCount(), kOver + 1);
  channel->setHandler({});  // a new subscription counts from zero
  EXPECT_EQ(channel->droppedCount(), 0u);
}

// The queue's slots keep their buffers from one report to the next: every report still arrives
// with exactly its own bytes, whether longer or shorter than the one its slot held before.
TEST(ReportQueueSlots, EachReportKeepsItsOwnLengthAndBytes) {
  auto channel = ReportChannel::Create();
  std::vector<std::vector<std::uint8_t>> received;
  channel->setHandler([&](std::uint8_t, std::span<const std::uint8_t> data) {
    received.emplace_back(data.begin(), data.end());
  });
  const std::vector<std::size_t> lengths = {64, 3, 0, 22, 1, 64, 2};
  std::vector<std::vector<std::uint8_t>> sent;
  for (int round = 0; round < 10; ++round) {  // later rounds come round to used slots
    for (const std::size_t length : lengths) {
      std::vector<std::uint8_t> bytes(length);
      for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(sent.size() + i);
      channel->push(1, bytes);
      sent.push_back(std::move(bytes));
    }
    channel->drain();
  }
  EXPECT_EQ(received, sent);
}

// A failed read is passed on behind the reports read before it, once, and only to a device
// that is still subscribed.
TEST_F(ReportDelivery, AFailedReadIsReportedOnceAfterTheQueuedReports) {
  int gone = 0;
  std::size_t reportsAtGone = 0;
  object_->setGoneEvent([&] {
    ++gone;
    reportsAtGone = received_.size();
  });
  subscribeRecorder();
  for (std::uint32_t n = 0; n < 3; ++n) device_->injectReport(0x01, Numbered(n));
  device_->setPresent(false);  // behind the controller's back: no device change comes
  EXPECT_TRUE(RunUntil([&] { return gone == 1; }));
  RunFor(30);
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(reportsAtGone, 3u);

  replaceDevice();
  object_->setGoneEvent([&] { ++gone; });
  subscribeRecorder();
  object_->setDataEvent({});
  device_->setPresent(false);
  RunFor(50);
  EXPECT_EQ(gone, 1) << "an unsubscribed device reported a failed read";
}

TEST(ReportShaping, SplitsTheReportIdOnlyWhenTheDeviceUsesThem) {
  const std::vector<std::uint8_t> bytes{0x01, 0x20, 0x05};
  struct Case {
    bool usesIds;
    std::size_t length;
    std::uint8_t id;
    std::vector<std::uint8_t> data;
  };
  const Case cases[] = {
      {true, 3, 0x01, {0x20, 0x05}}, {false, 3, 0x00, {0x01, 0x20, 0x05}},
      {true, 1, 0x01, {}},           {true, 0, 0x00, {}},
      {false, 0, 0x00, {}},
  };
  for (const auto& c : cases) {
    const auto shaped = ShapeInputReport(std::span(bytes).first(c.length), c.usesIds);
    EXPECT_EQ(shaped.reportId, c.id);
    EXPECT_EQ(std::vector<std::uint8_t>(shaped.data.begin(), shaped.data.end()), c.data);
  }
}

}  // namespace
}  // namespace kl::hid::test
