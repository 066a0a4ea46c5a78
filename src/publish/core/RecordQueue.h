// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records waiting for the broker: a bounded first-in first-out queue that, when full,
// drops its oldest record to take a new one and counts every record it drops.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "publish/core/MessageJson.h"

namespace kl::publish {

class RecordQueue {
 public:
  explicit RecordQueue(std::size_t capacity);

  void push(const RecordMessage& record);
  // Puts records taken earlier back in front, oldest first, as they were before being
  // taken (records handed out but not confirmed when a connection broke). Beyond the
  // capacity the oldest are dropped.
  void putBack(std::vector<RecordMessage> older);
  std::optional<RecordMessage> pop();

  std::size_t size() const { return records_.size(); }
  std::size_t capacity() const { return capacity_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  void dropBeyondCapacity();

  std::size_t capacity_;
  std::deque<RecordMessage> records_;
  std::uint64_t dropped_ = 0;
};

// Waits between connection attempts: 1 s, 2 s, 4 s, … up to 60 s; back to 1 s after a
// connection has been made.
class ReconnectBackoff {
 public:
  static constexpr int kFirstSeconds = 1;
  static constexpr int kMaxSeconds = 60;
  int nextSeconds();
  void reset() { next_ = kFirstSeconds; }

 private:
  int next_ = kFirstSeconds;
};

}  // namespace kl::publish
