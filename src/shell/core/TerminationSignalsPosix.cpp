// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the signal handler writes the signal's number into a pipe (the self-pipe trick),
// whose read end a socket notifier watches from the event loop.

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "shell/core/TerminationSignals.h"

namespace kl::shell {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, read by the signal handler: a lock-free atomic is safe there.
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int number) {
  const int savedErrno = errno;  // the interrupted code may be about to read errno
  const int fd = gWriteEnd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    // A full pipe drops the byte: the requests already waiting there say the same thing.
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

struct TerminationSignals::State {
  int readEnd = -1;
  QSocketNotifier* notifier = nullptr;  // a child of the object
  std::array<struct sigaction, kSignals.size()> previous{};
  std::array<bool, kSignals.size()> caught{};
};

void IgnoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

const char* TerminationSignals::Name(int request) {
  switch (request) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int expected = -1;
  if (!gWriteEnd.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  state_ = std::make_unique<State>();
  state_->readEnd = ends[0];
  state_->notifier = new QSocketNotifier(state_->readEnd, QSocketNotifier::Read, this);
  connect(state_->notifier, &QSocketNotifier::activated, this, [this] {
    unsigned char bytes[16];
    for (;;) {
      const ssize_t count = ::read(state_->readEnd, bytes, sizeof bytes);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;  // EAGAIN: all read
      for (ssize_t i = 0; i < count; ++i) emit requested(bytes[i]);
    }
  });

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // other threads' system calls go on undisturbed
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (::sigaction(kSignals[i], nullptr, &state_->previous[i]) != 0) continue;
    if (state_->previous[i].sa_handler == SIG_IGN) continue;  // nohup and the like keep their say
    state_->caught[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

TerminationSignals::~TerminationSignals() {
  if (!state_) return;
  // The handlers go first, so none can write into a descriptor that is closed or reused.
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (state_->caught[i]) ::sigaction(kSignals[i], &state_->previous[i], nullptr);
  }
  const int writeEnd = gWriteEnd.exchange(-1);
  ::close(writeEnd);
  delete state_->notifier;
  ::close(state_->readEnd);
}

}  // namespace kl::shell
