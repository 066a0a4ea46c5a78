// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual devices: what read and write do, refused opening, the indicator's answers and
// its measurement stream.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "HidTestSupport.h"
#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "device/virtual/VirtualHid.h"

namespace kl::hid::test {
namespace {

// A negative return from read becomes the two-byte marker 0xEE 0xEE, so a gone device compares
// unequal to a timeout, which yields an empty vector. Reports longer than the 256-byte buffer
// would come back cut to it.
std::vector<std::uint8_t> ReadOne(VirtualHidDevice& device, int timeoutMs = 0) {
  std::array<std::uint8_t, 256> buffer{};
  const int n = device.read(buffer.data(), buffer.size(), timeoutMs);
  if (n < 0) return {0xEE, 0xEE};  // marks "gone" for the comparisons below
  return {buffer.begin(), buffer.begin() + n};
}

// Takes the only device of a controller for use.
std::unique_ptr<HidDevice> CheckOutOnly(VirtualHidController& controller) {
  // The filter accepts every device, and enumeration has to run before checkOutByIndex so that
  // index 0 refers to the one plugged device.
  controller.enumerate([](const HidDeviceInfo&, int) { return true; });
  return controller.checkOutByIndex(0);
}

// Queued reports come back with their report ID as the first byte. After unplugging, the report
// already queued is still handed out before read turns negative. reportsRead counts only the two
// successful reads.
TEST(VirtualDevice, ReadGivesQueuedReportsThenTimeoutOrGone) {
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  device->injectReport(0x05, {0xAA, 0xBB});
  EXPECT_EQ(ReadOne(*device), (std::vector<std::uint8_t>{0x05, 0xAA, 0xBB}));
  // Nothing is queued, so the read waits 10 ms and returns 0 bytes.
  EXPECT_EQ(ReadOne(*device, 10), std::vector<std::uint8_t>{});  // timeout: 0 bytes

  device->injectReport(0x05, {0x01});
  device->setPresent(false);
  EXPECT_EQ(ReadOne(*device), (std::vector<std::uint8_t>{0x05, 0x01}));
  EXPECT_EQ(ReadOne(*device), (std::vector<std::uint8_t>{0xEE, 0xEE}));
  EXPECT_EQ(device->reportsRead(), 2u);
}

// Only 5 bytes of an 11-byte report (ID plus ten payload bytes) may be written into the 6-byte
// buffer. The guard byte 0x55 at index 5 must survive, and index 4 must hold a payload byte.
TEST(VirtualDevice, ReadCutsAReportToTheBufferAndNeverWritesPastIt) {
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  device->injectReport(0x01, std::vector<std::uint8_t>(10, 0x77));
  std::array<std::uint8_t, 6> buffer{};
  buffer.back() = 0x55;
  EXPECT_EQ(device->read(buffer.data(), 5, 0), 5);
  EXPECT_EQ(buffer[4], 0x77);
  EXPECT_EQ(buffer[5], 0x55);
}

// Unplugging and plugging again gives the device a new connection, while the object checked out
// earlier still holds the old one.
TEST(VirtualDevice, ReplugEndsTheOldConnection) {
  VirtualHidController controller;
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  controller.plug(device);
  auto object = CheckOutOnly(controller);
  ASSERT_TRUE(object && object->hasReadWriteAccess());
  controller.unplug(device);
  controller.plug(device);
  // The write through the old object fails and is not recorded.
  EXPECT_FALSE(object->write(std::vector<std::uint8_t>{0x01, 0x1E}));
  std::array<std::uint8_t, 8> buffer{};
  // A read on the connection number just before the current one returns -1.
  EXPECT_EQ(device->readOn(device->connection() - 1, buffer.data(), buffer.size(), 0), -1);
  EXPECT_TRUE(device->writtenReports().empty());
}

// A device that refuses opening is still enumerated and checked out and keeps its info, but it has
// no read or write access.
TEST(VirtualDevice, RefusedOpeningGivesNoAccessAndNoReports) {
  VirtualHidController controller;
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  device->setOpenable(false);
  controller.plug(device);
  auto object = CheckOutOnly(controller);
  ASSERT_TRUE(object);
  EXPECT_FALSE(object->hasReadWriteAccess());
  EXPECT_EQ(object->info().productName, "Probe");

  int delivered = 0;
  object->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t>) { ++delivered; });
  device->injectReport(0x01, {0x20});
  // Allows 50 ms in which a report could have reached the data event.
  RunFor(50);
  EXPECT_EQ(delivered, 0);
  EXPECT_FALSE(object->write(std::vector<std::uint8_t>{0x01, 0x1E}));
  EXPECT_TRUE(device->writtenReports().empty());
}

// Only the first write is recorded. A write while setFailWrites is on and a write after unplugging
// both return false and leave writtenReports unchanged.
TEST(VirtualDevice, WritesAreRecordedUnlessTheyFail) {
  VirtualHidController controller;
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  controller.plug(device);
  auto object = CheckOutOnly(controller);
  const std::vector<std::uint8_t> report{0x01, 0x91, 0x00};
  EXPECT_TRUE(object->write(report));
  device->setFailWrites(true);
  EXPECT_FALSE(object->write(std::vector<std::uint8_t>{0x01, 0x92}));
  device->setFailWrites(false);
  controller.unplug(device);
  EXPECT_FALSE(object->write(std::vector<std::uint8_t>{0x01, 0x93}));
  EXPECT_EQ(device->writtenReports(), std::vector<std::vector<std::uint8_t>>{report});
  // clearWrittenReports empties the record kept on the device.
  device->clearWrittenReports();
  EXPECT_TRUE(device->writtenReports().empty());
}

// The object reports the device's current output report length: 65 for a plain device, then
// nullopt after a later change, not a value fixed at check-out.
TEST(VirtualDevice, OutputReportLengthFollowsTheDevice) {
  VirtualHidController controller;
  auto device = VirtualHidDevice::Plain("Probe", 1, 2);
  controller.plug(device);
  auto object = CheckOutOnly(controller);
  EXPECT_EQ(object->outputReportLength(), 65u);
  device->setOutputReportLength(std::nullopt);
  EXPECT_EQ(object->outputReportLength(), std::nullopt);
}

TEST(VirtualIndicator, AnswersAConfigurationRequestThroughTheDeviceObject) {
  VirtualHidController controller;
  // With no stream, the only incoming report can be the reply to the configuration request.
  auto indicator = VirtualHidDevice::Indicator(0);  // no measurement stream
  controller.plug(indicator);
  auto object = CheckOutOnly(controller);
  ASSERT_EQ(object->info().productName, device::kIndicatorProductName);

  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> reports;
  object->setDataEvent([&](std::uint8_t id, std::span<const std::uint8_t> data) {
    reports.emplace_back(id, std::vector<std::uint8_t>(data.begin(), data.end()));
  });
  device::CommandFrame frame{};
  const auto length = device::EncodeConfigRequest(frame);
  // The encoded frame is padded into a 65-byte output report, the length the virtual devices
  // report.
  const auto report = device::BuildOutputReport(std::span(frame).first(length), 65);
  ASSERT_TRUE(object->write(report));
  ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }));
  // The reply arrives under report ID 0x01. Its payload starts with CMD_CONFIG and decodes as a
  // configuration, and the request is the one write recorded.
  EXPECT_EQ(reports[0].first, 0x01);
  ASSERT_FALSE(reports[0].second.empty());
  EXPECT_EQ(reports[0].second[0], device::CMD_CONFIG);
  EXPECT_TRUE(device::DecodeConfigReport(reports[0].second).has_value());
  EXPECT_EQ(indicator->writtenReports().size(), 1u);
}

TEST(VirtualIndicator, StreamsMeasurementReports) {
  VirtualHidController controller;
  auto indicator = VirtualHidDevice::Indicator(1000);
  controller.plug(indicator);
  auto object = CheckOutOnly(controller);
  int measurements = 0;
  int others = 0;
  // A report counts as a measurement only if it has ID 0x01, exactly kMeasurementReportLength
  // bytes and CMD_MEASURE first. Anything else counts in others, which must stay zero.
  object->setDataEvent([&](std::uint8_t id, std::span<const std::uint8_t> data) {
    const bool measurement = id == 0x01 && data.size() == device::kMeasurementReportLength &&
                             data[0] == device::CMD_MEASURE;
    ++(measurement ? measurements : others);
  });
  EXPECT_TRUE(RunUntil([&] { return measurements >= 20; }));
  EXPECT_EQ(others, 0);
}

// Like a hidraw node, the stream starts with the first read, so a reader that starts late
// finds no backlog; after a stall while streaming, the reports handed out late each carry
// the measurement of their own time, not copies of the one at the time of reading.
TEST(VirtualIndicator, LateReportsCarryTheMeasurementOfTheirOwnTime) {
  using namespace std::chrono_literals;
  // One read yields the report ID byte plus the measurement payload.
  constexpr std::size_t kReportSize = 1 + device::kMeasurementReportLength;
  auto indicator = VirtualHidDevice::Indicator(100);
  auto drain = [&] {
    std::vector<std::vector<std::uint8_t>> reports;
    // Reads with timeout 0 until a read comes back empty.
    for (auto r = ReadOne(*indicator); !r.empty(); r = ReadOne(*indicator)) reports.push_back(r);
    return reports;
  };
  std::this_thread::sleep_for(300ms);  // the reader starts late: 30 periods
  const auto firstRead = std::chrono::steady_clock::now();
  ASSERT_EQ(ReadOne(*indicator, 1000).size(), kReportSize);
  const std::size_t queued = drain().size();
  // Only what came due since the first read (a busy machine may take a while to drain).
  const auto since = std::chrono::steady_clock::now() - firstRead;
  // As the 30-period sleep and the 10 ms divisor show, one report falls due every 10 ms here. If
  // 35 ms passed since the first read, at most 3 + 1 = 4 reports may be queued. A larger count
  // would mean a backlog from before the first read.
  EXPECT_LE(queued, static_cast<std::size_t>(since / 10ms) + 1);

  std::this_thread::sleep_for(300ms);  // the reader stalls
  const auto late = drain();
  // About 30 reports fall due in a 300 ms stall. At least 25 must arrive, and no more than 66.
  ASSERT_GE(late.size(), 25u);
  EXPECT_LE(late.size(), 64u + 2);
  const std::set<std::vector<std::uint8_t>> distinct(late.begin(), late.end());
  // All late reports but at most one must differ from each other, so they are not copies of one
  // measurement.
  EXPECT_GE(distinct.size(), late.size() - 1);
}

}  // namespace
}  // namespace kl::hid::test
