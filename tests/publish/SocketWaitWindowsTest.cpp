// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the wait reports a loopback connection writable, readable and hung up, beside the
// wake-up (itself a loopback connection).

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <gtest/gtest.h>

#include "publish/core/SocketWait.h"

namespace kl::publish {
namespace {

struct LoopbackPair {
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  LoopbackPair() {
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    ::bind(listener, generic, sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, generic, &length);
    client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ::connect(client, generic, sizeof address);
    server = ::accept(listener, nullptr, nullptr);
    ::closesocket(listener);
  }
  ~LoopbackPair() {
    if (client != INVALID_SOCKET) ::closesocket(client);
    if (server != INVALID_SOCKET) ::closesocket(server);
  }
};

TEST(WakeableWaitWindows, ReportsWhatTheSocketIsReadyFor) {
  WakeableWait waiter;  // starts Winsock for the pair below too
  LoopbackPair pair;
  ASSERT_NE(pair.server, INVALID_SOCKET);
  const int socket = static_cast<int>(pair.client);
  SocketEvents events = waiter.wait(socket, true, true, 20000);
  EXPECT_TRUE(events.writable);
  EXPECT_FALSE(events.readable);
  ASSERT_EQ(::send(pair.server, "x", 1, 0), 1);
  events = waiter.wait(socket, true, false, 20000);
  EXPECT_TRUE(events.readable);
  EXPECT_FALSE(events.writable);  // not asked for
  ::closesocket(pair.server);
  pair.server = INVALID_SOCKET;
  char byte;
  ASSERT_EQ(::recv(pair.client, &byte, 1, 0), 1);
  events = waiter.wait(socket, true, false, 20000);
  EXPECT_TRUE(events.hangUp || events.readable);  // the close reads as end of stream
  EXPECT_EQ(::recv(pair.client, &byte, 1, 0), 0);
  EXPECT_EQ(SocketErrorText(socket), "connection closed");
}

}  // namespace
}  // namespace kl::publish
