// SPDX-License-Identifier: GPL-3.0-or-later
// The software device: queued input reports, the measurement stream and the recorded writes.
//
// What read() hands out is an input report as a hidraw node gives it, report ID first:
//   01 20 05 00 00 80 3F ...   report ID 0x01, then the data (here a measurement, code 0x20)
// Replies of the indicator model and injected reports come before generated measurements.

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

#include "device/virtual/VirtualHid.h"

namespace kl::hid {

namespace {

using Clock = std::chrono::steady_clock;

// The report ID of every input report of the virtual indicator.
constexpr std::uint8_t kIndicatorInputReportId = 0x01;
// USB IDs of the virtual indicator: the test IDs of pid.codes, so that nobody mistakes it
// for real hardware (the program recognises the indicator by its product string alone).
constexpr std::uint16_t kVirtualVendorId = 0x1209;
constexpr std::uint16_t kVirtualIndicatorProductId = 0x0001;
// When nobody reads for a while, measurements older than this many periods are skipped, as
// the kernel drops the oldest reports of a full buffer.
constexpr double kMaxStreamBacklogPeriods = 64;

std::vector<std::uint8_t> WithReportId(std::uint8_t reportId, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> report;
  report.reserve(data.size() + 1);
  report.push_back(reportId);
  report.insert(report.end(), data.begin(), data.end());
  return report;
}

// Copies a report into a reader's buffer, cut to its capacity as a hidraw read cuts it.
std::size_t CopyCut(std::span<const std::uint8_t> report, std::uint8_t* buffer,
                    std::size_t capacity) {
  const auto n = std::min(report.size(), capacity);
  if (n > 0) std::memcpy(buffer, report.data(), n);
  return n;
}

}  // namespace

struct VirtualHidDevice::State {
  std::condition_variable wake;
  std::deque<std::vector<std::uint8_t>> pending;  // input reports, report ID first
  bool present = true;
  std::uint64_t connection = 0;
  bool failWrites = false;
  std::vector<std::vector<std::uint8_t>> written;
  std::uint64_t reportsRead = 0;
  Clock::time_point streamStart = Clock::now();
  Clock::time_point nextMeasurement = Clock::now();
  // Whether the connection has been read: like a hidraw node, which queues reports only
  // for a reader that has it open, the stream's reports start at the first read.
  bool read = false;
};

VirtualHidDevice::VirtualHidDevice(VirtualDeviceOptions options)
    : options_(std::move(options)), state_(std::make_unique<State>()) {}

VirtualHidDevice::~VirtualHidDevice() = default;

std::shared_ptr<VirtualHidDevice> VirtualHidDevice::Indicator(double measurementsPerSecond) {
  VirtualDeviceOptions options;
  options.info = {
      device::kIndicatorProductName, kVirtualVendorId, kVirtualIndicatorProductId, {}, "DEMO"};
  options.answersCommands = true;
  options.measurementsPerSecond = measurementsPerSecond;
  return std::make_shared<VirtualHidDevice>(std::move(options));
}

std::shared_ptr<VirtualHidDevice> VirtualHidDevice::Plain(std::string productName,
                                                          std::uint16_t vid, std::uint16_t pid) {
  VirtualDeviceOptions options;
  options.info = {std::move(productName), vid, pid, {}, {}};
  return std::make_shared<VirtualHidDevice>(std::move(options));
}

VirtualDeviceOptions VirtualHidDevice::currentOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

void VirtualHidDevice::setPath(std::string path) {
  std::lock_guard lock(mutex_);
  options_.info.path = std::move(path);
}

void VirtualHidDevice::setSerialNumber(std::string serialNumber) {
  std::lock_guard lock(mutex_);
  options_.info.serialNumber = std::move(serialNumber);
}

void VirtualHidDevice::setOpenable(bool openable) {
  std::lock_guard lock(mutex_);
  options_.openable = openable;
}

void VirtualHidDevice::setOutputReportLength(std::optional<std::size_t> length) {
  std::lock_guard lock(mutex_);
  options_.outputReportLength = length;
}

void VirtualHidDevice::setFailWrites(bool fail) {
  std::lock_guard lock(mutex_);
  state_->failWrites = fail;
}

void VirtualHidDevice::setMeasurementsPerSecond(double rate) {
  {
    std::lock_guard lock(mutex_);
    options_.measurementsPerSecond = rate;
    state_->nextMeasurement = Clock::now();
  }
  state_->wake.notify_all();
}

void VirtualHidDevice::injectReport(std::uint8_t reportId, std::vector<std::uint8_t> data) {
  {
    std::lock_guard lock(mutex_);
    if (!state_->present) return;  // a device that is gone sends nothing
    state_->pending.push_back(WithReportId(reportId, data));
  }
  state_->wake.notify_all();
}

std::vector<std::vector<std::uint8_t>> VirtualHidDevice::writtenReports() const {
  std::lock_guard lock(mutex_);
  return state_->written;
}

void VirtualHidDevice::clearWrittenReports() {
  std::lock_guard lock(mutex_);
  state_->written.clear();
}

std::uint64_t VirtualHidDevice::reportsRead() const {
  std::lock_guard lock(mutex_);
  return state_->reportsRead;
}

std::size_t VirtualHidDevice::reportsQueued() const {
  std::lock_guard lock(mutex_);
  return state_->pending.size();
}

void VirtualHidDevice::setPresent(bool present) {
  {
    std::lock_guard lock(mutex_);
    if (present && !state_->present) {
      ++state_->connection;
      state_->pending.clear();
      state_->streamStart = state_->nextMeasurement = Clock::now();
      state_->read = false;
    }
    state_->present = present;
  }
  state_->wake.notify_all();
}

bool VirtualHidDevice::isPresent() const {
  std::lock_guard lock(mutex_);
  return state_->present;
}

std::uint64_t VirtualHidDevice::connection() const {
  std::lock_guard lock(mutex_);
  return state_->connection;
}

int VirtualHidDevice::read(std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
  return readOn(kAnyConnection, buffer, capacity, timeoutMs);
}

bool VirtualHidDevice::write(std::span<const std::uint8_t> report) {
  return writeOn(kAnyConnection, report);
}

std::optional<std::size_t> VirtualHidDevice::takeReportLocked(std::uint8_t* buffer,
                                                              std::size_t capacity) {
  State& s = *state_;
  if (!s.pending.empty()) {
    const auto n = CopyCut(s.pending.front(), buffer, capacity);
    s.pending.pop_front();
    return n;
  }
  if (!s.present) return std::nullopt;
  const double rate = options_.measurementsPerSecond;
  if (rate == 0) return std::nullopt;
  const auto now = Clock::now();
  // The time the report is due: a report handed out late (the reader stalled) carries the
  // measurement of its own time, as the instrument measured it then.
  auto due = now;
  if (rate > 0) {
    if (!s.read) s.nextMeasurement = now;
    s.read = true;
    if (now < s.nextMeasurement) return std::nullopt;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    const auto backlog = period * static_cast<Clock::rep>(kMaxStreamBacklogPeriods);
    if (now - s.nextMeasurement > backlog) s.nextMeasurement = now - backlog;  // oldest dropped
    due = s.nextMeasurement;
    s.nextMeasurement += period;
  }
  // Built in place: a stream of a hundred reports a second allocates nothing for them.
  const double elapsed = std::chrono::duration<double>(due - s.streamStart).count();
  std::array<std::uint8_t, 1 + device::kMeasurementReportLength> report{kIndicatorInputReportId};
  device::EncodeMeasurementReport(model_.stepTo(elapsed), std::span(report).subspan<1>());
  return CopyCut(report, buffer, capacity);
}

int VirtualHidDevice::readOn(std::uint64_t connection, std::uint8_t* buffer, std::size_t capacity,
                             int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  std::unique_lock lock(mutex_);
  State& s = *state_;
  for (;;) {
    if (connection != kAnyConnection && connection != s.connection) return -1;
    if (const auto n = takeReportLocked(buffer, capacity)) {
      ++s.reportsRead;
      return static_cast<int>(*n);
    }
    if (!s.present) return -1;
    const auto now = Clock::now();
    if (now >= deadline) return 0;
    if (options_.measurementsPerSecond > 0 && s.nextMeasurement <= deadline) {
      // The stream's next measurement comes within this read: sleep until then, as a read of
      // a real node sleeps until the instrument's next report. A reply, an injected report or
      // an unplug is seen then, within one period, as the instrument answers between two
      // measurements. (Waking through the condition variable instead costs a second system
      // call for every report, for the mutex it takes back.)
      const auto wakeAt = s.nextMeasurement;
      lock.unlock();
      std::this_thread::sleep_until(wakeAt);
      lock.lock();
      continue;
    }
    s.wake.wait_until(lock, deadline);
  }
}

void VirtualHidDevice::queueRepliesLocked() {
  while (model_.hasPendingReply()) {
    state_->pending.push_back(WithReportId(kIndicatorInputReportId, model_.takeReply()));
  }
}

bool VirtualHidDevice::writeOn(std::uint64_t connection, std::span<const std::uint8_t> report) {
  {
    std::lock_guard lock(mutex_);
    State& s = *state_;
    if (connection != kAnyConnection && connection != s.connection) return false;
    if (s.failWrites || !s.present) return false;
    s.written.emplace_back(report.begin(), report.end());
    if (!options_.answersCommands) return true;
    model_.handleOutputReport(report);
    queueRepliesLocked();
  }
  state_->wake.notify_all();
  return true;
}

}  // namespace kl::hid
