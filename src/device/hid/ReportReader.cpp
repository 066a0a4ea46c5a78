// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/ReportReader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kl::hid {

ShapedReport ShapeInputReport(std::span<const std::uint8_t> bytes, bool usesReportIds) {
  // Without IDs the whole read is data under id 0. An empty read also gives id 0, even when the
  // device uses IDs.
  if (!usesReportIds || bytes.empty()) return {0, bytes};
  return {bytes[0], bytes.subspan(1)};
}

ReportReader::ReportReader(ReportSource source, bool usesReportIds,
                           std::shared_ptr<ReportChannel> channel)
    : channel_(std::move(channel)) {
  // The thread uses this object, so the destructor must join it before any member is destroyed.
  thread_ = std::thread(
      [this, source = std::move(source), usesReportIds] { run(source, usesReportIds); });
}

ReportReader::~ReportReader() {
  // The flag is checked only between reads, so the join waits at most about one kReadTimeoutMs
  // read.
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void ReportReader::run(const ReportSource& source, bool usesReportIds) {
  std::vector<std::uint8_t> buffer(kMaxInputReportSize);
  while (!stop_.load()) {
    const int n = source(buffer.data(), buffer.size(), kReadTimeoutMs);
    if (n < 0) {
      // gone_ is set before the channel is told, so deviceGone() already reads true when the owner
      // handles the gone event; no push follows.
      gone_.store(true);
      channel_->pushGone();
      return;
    }
    if (n == 0) {
      channel_->flush();  // the stream paused: what waits for a delayed delivery goes now
      continue;
    }
    // A source that claims more bytes than the buffer holds is cut to the buffer's size, so the
    // span never runs past it.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), buffer.size());
    const auto report =
        ShapeInputReport(std::span<const std::uint8_t>(buffer.data(), count), usesReportIds);
    // push copies the bytes into a queue slot, so the buffer can be reused by the next read.
    channel_->push(report.reportId, report.data);
  }
}

}  // namespace kl::hid
