// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader thread of one subscribed device: loops on a blocking read with a short timeout
// and pushes every report into the device's ReportChannel; a read that times out flushes
// the channel (a delayed delivery goes at once). It never waits for the owner thread. A read of -1
// (device gone) ends it and is passed on through the channel, behind the reports read before, so
// that the owner can look for devices again at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"

namespace kl::hid {

// Reads one input report into buffer (report ID first when the device uses IDs); waits at
// most timeoutMs. Returns the byte count, 0 on timeout, -1 when the device is gone.
using ReportSource = std::function<int(std::uint8_t* buffer, std::size_t capacity, int timeoutMs)>;

// How long one read may block: bounds how long stopping the reader (and a waiting write)
// can take.
inline constexpr int kReadTimeoutMs = 20;
// The read buffer holds the longest report a device can declare, so that no report is cut
// short by it.
inline constexpr std::size_t kMaxInputReportSize = device::kMaxReportLength;

// One input report as the handler gets it.
struct ShapedReport {
  std::uint8_t reportId = 0;
  std::span<const std::uint8_t> data;
};
// Splits what a read returned into (report ID, data):
//   with report IDs:    01 20 05 ...  ->  id 0x01, data 20 05 ...
//   without report IDs: 20 05 ...     ->  id 0x00, data 20 05 ...
// An empty read gives id 0 and no data.
ShapedReport ShapeInputReport(std::span<const std::uint8_t> bytes, bool usesReportIds);

class ReportReader {
 public:
  // Starts reading at once.
  ReportReader(ReportSource source, bool usesReportIds, std::shared_ptr<ReportChannel> channel);
  // Stops and joins the thread; takes at most about one read timeout.
  ~ReportReader();
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  // True once the source reported the device gone (the thread has ended or is ending).
  bool deviceGone() const { return gone_.load(); }

 private:
  void run(const ReportSource& source, bool usesReportIds);

  std::shared_ptr<ReportChannel> channel_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gone_{false};
  std::thread thread_;
};

}  // namespace kl::hid
