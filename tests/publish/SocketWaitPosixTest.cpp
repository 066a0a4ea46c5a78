// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the wait reports the socket writable, readable and hung up, beside the wake-up.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "publish/core/SocketWait.h"

namespace kl::publish {
namespace {

TEST(WakeableWaitPosix, ReportsWhatTheSocketIsReadyFor) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  WakeableWait waiter;
  SocketEvents events = waiter.wait(ends[0], true, true, 20000);
  EXPECT_TRUE(events.writable);
  EXPECT_FALSE(events.readable);
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  events = waiter.wait(ends[0], true, false, 20000);
  EXPECT_TRUE(events.readable);
  EXPECT_FALSE(events.writable);  // not asked for
  ::close(ends[1]);
  events = waiter.wait(ends[0], false, false, 20000);
  EXPECT_TRUE(events.hangUp);
  EXPECT_EQ(SocketErrorText(ends[0]), "connection closed");
  ::close(ends[0]);
}

}  // namespace
}  // namespace kl::publish
