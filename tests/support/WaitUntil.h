// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting in a test for a condition with a deadline, never for a fixed time: the event loop
// runs (queued reports, timers, device changes) until the condition holds or the deadline
// passes. Every test program has this folder on its include path.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace kl::testing {

// True once `done` holds; false when it still does not after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace kl::testing
