// SPDX-License-Identifier: GPL-3.0-or-later
// PostCall: calls made on a worker thread run on the main thread in order, with the state they
// carry; when their context goes first they are destroyed there without running.
//
// Under ThreadSanitizer the second also shows that the tool follows Qt's hand-over: the main
// thread destroys calls whose state the worker wrote, and the two share nothing else that the
// tool can see (the worker's flag is relaxed on purpose; in the program only Qt's queue orders
// a call). Without the wrapper that is reported as a race. (A call that runs is not a sure
// case: the event loop's wake-up, which the tool sees, usually orders it too.)

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "platform/QueuedCall.h"

namespace kl::platform {
namespace {

// The event loop runs until `done` holds (false after the deadline).
bool RunUntil(const std::function<bool()>& done) {
  return kl::testing::WaitUntil(done, 5000);
}

constexpr int kCalls = 50;

// What a call carries: made on the worker, with a heap buffer of its own.
std::string Payload(int n) {
  return "report " + std::to_string(n) + std::string(40, '.');
}

// Counts the calls that were destroyed (a moved-from one counts nothing).
struct DestroyCounter {
  std::shared_ptr<std::atomic<int>> count;
  explicit DestroyCounter(std::shared_ptr<std::atomic<int>> c) : count(std::move(c)) {}
  DestroyCounter(DestroyCounter&& other) noexcept = default;
  DestroyCounter(const DestroyCounter&) = delete;
  DestroyCounter& operator=(const DestroyCounter&) = delete;
  DestroyCounter& operator=(DestroyCounter&&) = delete;
  ~DestroyCounter() {
    if (count) ++*count;
  }
};

TEST(QueuedCall, CallsFromAWorkerRunOnTheMainThreadInOrderWithTheirState) {
  QObject context;
  std::vector<std::string> received;
  const auto mainThread = std::this_thread::get_id();
  bool allOnMain = true;
  std::thread worker([&context, &received, &allOnMain, mainThread] {
    for (int n = 0; n < kCalls; ++n) {
      PostCall(&context, [&received, &allOnMain, mainThread, payload = Payload(n)] {
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        received.push_back(payload);
      });
    }
  });
  ASSERT_TRUE(RunUntil([&] { return received.size() == kCalls; }));
  worker.join();
  EXPECT_TRUE(allOnMain);
  for (int n = 0; n < kCalls; ++n) EXPECT_EQ(received[n], Payload(n));
}

TEST(QueuedCall, CallsWhoseContextWentFirstAreDestroyedWithoutRunning) {
  auto context = std::make_unique<QObject>();
  auto destroyed = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> posted{false};
  int ran = 0;
  std::thread worker([&, target = context.get()] {
    for (int n = 0; n < kCalls; ++n) {
      PostCall(target, [&ran, payload = Payload(n), counter = DestroyCounter(destroyed)] {
        ran += static_cast<int>(payload.size());
      });
    }
    posted.store(true, std::memory_order_relaxed);
  });
  while (!posted.load(std::memory_order_relaxed)) std::this_thread::yield();
  EXPECT_EQ(destroyed->load(), 0);  // what the worker moved from counts nothing
  context.reset();                  // drops the queued calls here, on the main thread
  EXPECT_EQ(destroyed->load(), kCalls);
  QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace kl::platform

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
