// SPDX-License-Identifier: GPL-3.0-or-later
// The piece of the hidapi backend that needs no device: reads and writes taking turns.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/hid/HidapiBackend.h"

namespace kl::hid::test {
namespace {

// A reader that re-takes its turn at once must let a waiting writer in at its next turn.
TEST(HidIoTurns, AWaitingWriteGoesBeforeTheNextRead) {
  HidIoTurns turns;
  std::atomic<bool> stop{false};
  std::atomic<bool> writerAsked{false};
  std::atomic<bool> writerDone{false};
  std::atomic<int> readsWhileWriterWaited{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const auto turn = turns.forRead();
      const bool waiting = writerAsked.load() && !writerDone.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a read with a timeout
      if (waiting) ++readsWhileWriterWaited;
    }
  });
  for (int i = 0; i < 20; ++i) {
    writerDone.store(false);
    writerAsked.store(true);
    {
      const auto turn = turns.forWrite();
      writerDone.store(true);
    }
    writerAsked.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop.store(true);
  reader.join();
  // At most the read already running when each write asked.
  EXPECT_LE(readsWhileWriterWaited.load(), 20);
}

}  // namespace
}  // namespace kl::hid::test
