// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher thread's wait ends on a wake-up from any thread, takes it, and otherwise runs
// to its timeout.

#include "publish/core/SocketWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kl::publish {
namespace {

using Clock = std::chrono::steady_clock;
// Long enough that a wait ended by it means the wake-up was lost.
constexpr int kLongWaitMs = 20000;

bool NoEvents(const SocketEvents& events) {
  return !events.readable && !events.writable && !events.hangUp;
}

TEST(WakeableWait, WakeUpsBeforeAWaitEndItOnceAndAreTaken) {
  WakeableWait waiter;
  EXPECT_TRUE(NoEvents(waiter.wait(-1, false, false, 0)));  // nothing pending: only looks
  for (int i = 0; i < 1000; ++i) waiter.wake();             // many become one
  const auto start = Clock::now();
  EXPECT_TRUE(NoEvents(waiter.wait(-1, false, false, kLongWaitMs)));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongWaitMs / 2));
  // Taken: the next wait runs to its (short) timeout.
  const auto again = Clock::now();
  waiter.wait(-1, false, false, 50);
  EXPECT_GE(Clock::now() - again, std::chrono::milliseconds(40));
}

TEST(WakeableWait, AWakeUpFromAnotherThreadEndsAWaitInProgress) {
  WakeableWait waiter;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    std::thread sleeper([&waiter] { waiter.wait(-1, false, false, kLongWaitMs); });
    waiter.wake();  // before or during the wait: either ends it
    sleeper.join();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongWaitMs / 2)) << round;
  }
}

}  // namespace
}  // namespace kl::publish
