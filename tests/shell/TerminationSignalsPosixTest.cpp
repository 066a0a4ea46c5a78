// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the end-of-program signals reach the event loop as requested(number), one per signal; the
// previous actions come back when the object goes.

#include "shell/core/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <vector>

namespace kl::shell {
namespace {

bool WaitFor(const std::vector<int>& got, std::size_t count) {
  QElapsedTimer timer;
  timer.start();
  while (got.size() < count && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return got.size() >= count;
}

void (*CurrentHandler(int number))(int) {
  struct sigaction now {};
  ::sigaction(number, nullptr, &now);
  return now.sa_handler;
}

TEST(TerminationSignals, EachSignalIsDeliveredOnTheEventLoopAndTheOldActionsComeBack) {
  ::signal(SIGHUP, SIG_IGN);  // ignored before: stays ignored
  {
    TerminationSignals caught;
    ASSERT_TRUE(caught.active());
    TerminationSignals second;  // only one catches them
    EXPECT_FALSE(second.active());
    std::vector<int> got;
    QObject::connect(&caught, &TerminationSignals::requested,
                     [&got](int number) { got.push_back(number); });
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    ASSERT_TRUE(WaitFor(got, 3));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT, SIGTERM}));
    EXPECT_EQ(CurrentHandler(SIGHUP), SIG_IGN);
  }
  EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
  EXPECT_EQ(CurrentHandler(SIGINT), SIG_DFL);
  EXPECT_EQ(CurrentHandler(SIGHUP), SIG_IGN);
  ::signal(SIGHUP, SIG_DFL);

  TerminationSignals again;  // free once the first one has gone
  EXPECT_TRUE(again.active());
}

}  // namespace
}  // namespace kl::shell

int main(int argc, char* argv[]) {
  // The runner's own actions are not the ones under test.
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::signal(number, SIG_DFL);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
