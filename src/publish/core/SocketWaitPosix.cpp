// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the wake-up is an eventfd (a counter that stays readable until read), polled beside
// the socket.

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "publish/core/SocketWait.h"

namespace kl::publish {

struct WakeableWait::Handles {
  int wakeFd = -1;
};

WakeableWait::WakeableWait() : handles_(new Handles) {
  handles_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (handles_->wakeFd < 0) {
    const int error = errno;
    delete handles_;
    throw std::system_error(error, std::generic_category(), "eventfd");
  }
}

WakeableWait::~WakeableWait() {
  ::close(handles_->wakeFd);
  delete handles_;
}

void WakeableWait::wake() {
  const std::uint64_t one = 1;
  // A full counter (never in practice) still leaves the descriptor readable: nothing lost.
  [[maybe_unused]] const ssize_t written = ::write(handles_->wakeFd, &one, sizeof one);
}

SocketEvents WakeableWait::wait(int socket, bool forRead, bool forWrite, int timeoutMs) {
  pollfd fds[2] = {{handles_->wakeFd, POLLIN, 0}, {-1, 0, 0}};
  nfds_t count = 1;
  if (socket >= 0) {
    fds[1] = {socket, static_cast<short>((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0)), 0};
    count = 2;
  }
  const int ready = ::poll(fds, count, timeoutMs);
  if (ready <= 0) return {};  // a timeout, or EINTR: the caller's loop comes round again
  if (fds[0].revents & POLLIN) {
    std::uint64_t ignored = 0;
    [[maybe_unused]] const ssize_t read = ::read(handles_->wakeFd, &ignored, sizeof ignored);
  }
  const short events = fds[1].revents;
  return {(events & POLLIN) != 0, (events & POLLOUT) != 0, (events & (POLLHUP | POLLERR)) != 0};
}

std::string SocketErrorText(int socket) {
  int code = 0;
  socklen_t length = sizeof code;
  if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &code, &length) != 0 || code == 0) {
    return "connection closed";
  }
  return std::strerror(code);
}

void KeepBrokenPipesOffThisThread() {
  // A broker that closes a TLS connection makes OpenSSL write to a closed socket; with SIGPIPE
  // blocked on this thread the write fails instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(::getpid());
}

}  // namespace kl::publish
