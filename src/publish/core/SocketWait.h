// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the publisher's thread needs of the system's sockets: waiting for the broker
// connection's socket or for a wake-up from another thread, whichever comes first. POSIX: an
// eventfd (Linux) beside the socket in one poll(). Windows, where WSAPoll waits on sockets
// only: a connected pair of loopback sockets, one end written to wake, the other polled.

#include <string>
#include <system_error>

namespace kl::publish {

// What the socket reported; all false after a timeout or a wake-up only.
struct SocketEvents {
  bool readable = false;
  bool writable = false;
  bool hangUp = false;  // closed by the peer, or failed
};

class WakeableWait {
 public:
  // Throws std::system_error when the wake-up cannot be made.
  WakeableWait();
  ~WakeableWait();
  WakeableWait(const WakeableWait&) = delete;
  WakeableWait& operator=(const WakeableWait&) = delete;

  // Ends the wait in progress, or the next one at once. Any thread; never blocks. Several
  // wake-ups before a wait end that one wait.
  void wake();

  // Waits up to timeoutMs (0: only looks) for a wake-up, which it takes, or for socket (a
  // descriptor or SOCKET; -1: none) to be ready for what is asked.
  SocketEvents wait(int socket, bool forRead, bool forWrite, int timeoutMs);

 private:
  struct Handles;
  Handles* handles_;
};

// The socket's pending error as text; "connection closed" when it has none.
std::string SocketErrorText(int socket);

// Keeps a write to a connection the peer has closed from ending the process (SIGPIPE) while
// this thread writes; it fails like any failed write instead. Nothing to do on Windows.
void KeepBrokenPipesOffThisThread();

// The process's id, to tell two clients on one machine apart.
unsigned long CurrentProcessId();

}  // namespace kl::publish
