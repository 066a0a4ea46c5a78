// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded record queue and the reconnection delays.

#include "publish/core/RecordQueue.h"

#include <algorithm>
#include <utility>

namespace kl::publish {

// A capacity of 0 is taken as 1, so a push always keeps at least the newest record.
RecordQueue::RecordQueue(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void RecordQueue::push(const RecordMessage& record) {
  // When full, the oldest record gives way: with capacity 3 holding a, b, c, pushing d leaves b,
  // c, d and raises dropped_ by one.
  if (records_.size() >= capacity_) {
    records_.pop_front();
    ++dropped_;
  }
  records_.push_back(record);
}

void RecordQueue::putBack(std::vector<RecordMessage> older) {
  records_.insert(records_.begin(), std::make_move_iterator(older.begin()),
                  std::make_move_iterator(older.end()));
  // Put-back records count against the capacity too, so the oldest at the front, put-back ones
  // included, are dropped first.
  dropBeyondCapacity();
}

std::optional<RecordMessage> RecordQueue::pop() {
  if (records_.empty()) return std::nullopt;
  RecordMessage record = records_.front();
  records_.pop_front();
  return record;
}

void RecordQueue::dropBeyondCapacity() {
  while (records_.size() > capacity_) {
    records_.pop_front();
    ++dropped_;
  }
}

int ReconnectBackoff::nextSeconds() {
  const int delay = next_;
  // Doubles per call up to the cap, so successive calls return 1, 2, 4, 8, 16, 32, then 60 from
  // the seventh on.
  next_ = std::min(next_ * 2, kMaxSeconds);
  return delay;
}

}  // namespace kl::publish
