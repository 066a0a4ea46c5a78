// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/core/RecordQueue.h"

#include <gtest/gtest.h>

namespace kl::publish {
namespace {

RecordMessage Numbered(std::int64_t number) {
  RecordMessage record;
  record.number = number;
  return record;
}

std::vector<std::int64_t> Drain(RecordQueue& queue) {
  std::vector<std::int64_t> numbers;
  while (auto record = queue.pop()) numbers.push_back(record->number);
  return numbers;
}

TEST(RecordQueue, DropsTheOldestWhenFullAndCountsEachOne) {
  RecordQueue queue(3);
  for (int n = 1; n <= 7; ++n) queue.push(Numbered(n));
  EXPECT_EQ(queue.dropped(), 4u);
  EXPECT_EQ(Drain(queue), (std::vector<std::int64_t>{5, 6, 7}));
}

TEST(RecordQueue, RecordsPutBackGoFirstAndTheOldestGoBeyondCapacity) {
  RecordQueue queue(4);
  for (int n = 1; n <= 5; ++n) queue.push(Numbered(n));  // 2..5, one dropped
  queue.pop();
  queue.pop();  // 2 and 3 taken, as if sent
  queue.push(Numbered(6));
  queue.putBack({Numbered(2), Numbered(3)});  // the connection broke before they were confirmed
  EXPECT_EQ(queue.dropped(), 2u);             // 1, then 2 beyond the capacity
  EXPECT_EQ(Drain(queue), (std::vector<std::int64_t>{3, 4, 5, 6}));
}

TEST(ReconnectBackoff, DoublesFromOneSecondUpToAMinute) {
  ReconnectBackoff backoff;
  std::vector<int> delays;
  for (int i = 0; i < 9; ++i) delays.push_back(backoff.nextSeconds());
  EXPECT_EQ(delays, (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  backoff.reset();
  EXPECT_EQ(backoff.nextSeconds(), 1);
}

}  // namespace
}  // namespace kl::publish
