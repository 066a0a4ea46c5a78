// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

namespace kl::shell {

namespace {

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

void IgnoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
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
  readEnd_ = ends[0];
  notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // other threads' system calls go on undisturbed
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
    if (previous_[i].sa_handler == SIG_IGN) continue;  // nohup and the like keep their say
    caught_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  // The handlers go first, so none can write into a descriptor that is closed or reused.
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (caught_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  const int writeEnd = gWriteEnd.exchange(-1);
  ::close(writeEnd);
  delete notifier_;
  ::close(readEnd_);
}

void TerminationSignals::readPending() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t count = ::read(readEnd_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // EAGAIN: all read
    for (ssize_t i = 0; i < count; ++i) emit requested(bytes[i]);
  }
}

}  // namespace kl::shell
