// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/RingQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace kl::hid {
namespace {

// Pushes and pops interleaved so that the ring wraps around its end before it has to grow:
// the order survives both, and the size follows.
TEST(RingQueue, KeepsOrderAcrossWrapAroundAndGrowth) {
  RingQueue<int> queue;
  std::vector<int> popped;
  int next = 0;
  for (int step = 0; step < 200; ++step) {
    const int pushes = step % 3 == 0 ? 2 : 1;  // grows by about one per three steps
    for (int i = 0; i < pushes; ++i) queue.pushSlot() = next++;
    popped.push_back(queue.front());
    queue.popFront();
  }
  const auto left = queue.size();
  while (!queue.empty()) {
    popped.push_back(queue.front());
    queue.popFront();
  }
  EXPECT_EQ(left, static_cast<std::size_t>(next - 200));
  ASSERT_EQ(popped.size(), static_cast<std::size_t>(next));
  for (int i = 0; i < next; ++i) EXPECT_EQ(popped[static_cast<std::size_t>(i)], i);
}

// A value taken from the front stays in its slot, and the push that comes round to that slot
// gets it back (with its buffer); so do the slots emptied by clear().
TEST(RingQueue, SlotsKeepTheirValuesForLaterPushes) {
  RingQueue<std::vector<int>> queue;
  queue.pushSlot().assign(100, 7);
  queue.popFront();
  bool cameRound = false;
  for (int i = 0; i < 1000 && !cameRound; ++i) {
    std::vector<int>& slot = queue.pushSlot();
    cameRound = slot.capacity() == 100;
    queue.popFront();
  }
  EXPECT_TRUE(cameRound);

  RingQueue<std::vector<int>> cleared;
  for (int i = 0; i < 3; ++i) cleared.pushSlot().assign(50, i);
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(cleared.pushSlot(), std::vector<int>(50, 0));
  EXPECT_EQ(cleared.size(), 1u);
}

}  // namespace
}  // namespace kl::hid
