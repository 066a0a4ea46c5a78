// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: WSAPoll waits on sockets only, so the wake-up is a TCP connection of the process to
// itself over the loopback interface: wake() sends a byte into one end, the other end is
// polled beside the broker's socket and drained.
//
// WSAPoll before Windows 10 2004 does not report a connect that fails; the publisher's
// connect deadline ends such an attempt.

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include "platform/WindowsText.h"
#include "publish/core/SocketWait.h"

namespace kl::publish {
namespace {

void Close(SOCKET& socket) {
  if (socket != INVALID_SOCKET) ::closesocket(socket);
  socket = INVALID_SOCKET;
}

bool SetNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
         a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Connects `sender` to `receiver` through a listener on 127.0.0.1 at a port the system picks.
// The accepted connection must come from `sender` itself: another local program that
// connects first is refused. Returns the error code, 0 on success.
int ConnectToSelf(SOCKET& sender, SOCKET& receiver) {
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sender = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  const auto* generic = reinterpret_cast<sockaddr*>(&address);
  bool ok = listener != INVALID_SOCKET && sender != INVALID_SOCKET &&
            ::bind(listener, generic, sizeof address) == 0 && ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            ::connect(sender, generic, sizeof address) == 0;
  if (ok) {
    receiver = ::accept(listener, nullptr, nullptr);
    sockaddr_in own{}, peer{};
    int ownLength = sizeof own, peerLength = sizeof peer;
    ok = receiver != INVALID_SOCKET &&
         ::getsockname(sender, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 &&
         ::getpeername(receiver, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
         SameAddress(own, peer);
  }
  if (ok) {
    const BOOL on = TRUE;  // the byte goes out at once
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    ok = SetNonBlocking(sender) && SetNonBlocking(receiver);
  }
  const int error = ok ? 0 : ::WSAGetLastError();
  Close(listener);
  if (!ok) {
    Close(sender);
    Close(receiver);
  }
  return ok ? 0 : (error != 0 ? error : WSAECONNREFUSED);
}

}  // namespace

struct WakeableWait::Handles {
  bool started = false;  // WSAStartup succeeded (it counts its callers)
  SOCKET sender = INVALID_SOCKET;
  SOCKET receiver = INVALID_SOCKET;
  ~Handles() {
    Close(sender);
    Close(receiver);
    if (started) ::WSACleanup();
  }
};

WakeableWait::WakeableWait() : handles_(new Handles) {
  WSADATA data;
  int error = ::WSAStartup(MAKEWORD(2, 2), &data);
  handles_->started = error == 0;
  if (error == 0) error = ConnectToSelf(handles_->sender, handles_->receiver);
  if (error != 0) {
    delete handles_;
    throw std::system_error(error, std::system_category(), "loopback wake-up socket");
  }
}

WakeableWait::~WakeableWait() {
  delete handles_;
}

void WakeableWait::wake() {
  // A full send buffer (WSAEWOULDBLOCK) leaves the receiver readable: nothing is lost.
  const char byte = 1;
  ::send(handles_->sender, &byte, 1, 0);
}

SocketEvents WakeableWait::wait(int socket, bool forRead, bool forWrite, int timeoutMs) {
  WSAPOLLFD fds[2] = {{handles_->receiver, POLLRDNORM, 0}, {INVALID_SOCKET, 0, 0}};
  ULONG count = 1;
  if (socket >= 0) {
    const auto events =
        static_cast<SHORT>((forRead ? POLLRDNORM : 0) | (forWrite ? POLLWRNORM : 0));
    fds[1] = {static_cast<SOCKET>(socket), events, 0};
    count = 2;
  }
  const int ready = ::WSAPoll(fds, count, timeoutMs);
  if (ready <= 0) return {};
  if (fds[0].revents & POLLRDNORM) {
    char bytes[64];
    while (::recv(handles_->receiver, bytes, sizeof bytes, 0) > 0) {
    }
  }
  const SHORT events = fds[1].revents;
  return {(events & POLLRDNORM) != 0, (events & POLLWRNORM) != 0,
          (events & (POLLHUP | POLLERR | POLLNVAL)) != 0};
}

std::string SocketErrorText(int socket) {
  int code = 0;
  int length = sizeof code;
  if (socket < 0 ||
      ::getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR,
                   reinterpret_cast<char*>(&code), &length) != 0 ||
      code == 0) {
    return "connection closed";
  }
  return platform::ErrorText(static_cast<DWORD>(code));
}

void KeepBrokenPipesOffThisThread() {}

unsigned long CurrentProcessId() {
  return ::GetCurrentProcessId();
}

}  // namespace kl::publish
