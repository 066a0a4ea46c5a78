// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the console calls the control handler on a thread of its own. The handler only
// queues a call into the event loop of the object's thread (QMetaObject::invokeMethod is
// thread-safe; a call queued for an object that has gone is dropped with it).
//
// For the console window being closed, a logoff and a shutdown, Windows ends the process as
// soon as the handler returns. The handler therefore waits, up to the time Windows allows,
// until the object has gone: by then the program has ended its own way (records finished,
// settings written).

#include <windows.h>

#include <QMetaObject>

#include <mutex>

#include "shell/core/TerminationSignals.h"

namespace kl::shell {

namespace {

// Windows gives a handler about 5 s after the console is closed before it ends the process.
constexpr DWORD kEndingGraceMs = 4500;

std::mutex gMutex;
TerminationSignals* gTarget = nullptr;  // under gMutex: the object that catches the requests

// Set when the catching object has gone. Made once and kept for the life of the process, so
// that a handler still waiting on it never waits on a closed handle.
HANDLE GoneEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool EndsProcessOnReturn(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  {
    std::lock_guard lock(gMutex);
    TerminationSignals* target = gTarget;
    if (target == nullptr) return FALSE;  // the next handler (at last Windows' own) decides
    QMetaObject::invokeMethod(
        target, [target, event] { emit target->requested(static_cast<int>(event)); },
        Qt::QueuedConnection);
  }
  if (EndsProcessOnReturn(event) && GoneEvent() != nullptr) {
    ::WaitForSingleObject(GoneEvent(), kEndingGraceMs);
  }
  return TRUE;
}

}  // namespace

struct TerminationSignals::State {};

void IgnoreBrokenPipes() {}

const char* TerminationSignals::Name(int request) {
  switch (static_cast<DWORD>(request)) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "console closed";
    case CTRL_LOGOFF_EVENT:
      return "logoff";
    case CTRL_SHUTDOWN_EVENT:
      return "shutdown";
    default:
      return "console event";
  }
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  std::lock_guard lock(gMutex);
  if (gTarget != nullptr || GoneEvent() == nullptr) return;
  ::ResetEvent(GoneEvent());
  if (!::SetConsoleCtrlHandler(&OnConsoleControl, TRUE)) return;
  gTarget = this;
  state_ = std::make_unique<State>();
}

TerminationSignals::~TerminationSignals() {
  if (!state_) return;
  {
    std::lock_guard lock(gMutex);
    gTarget = nullptr;  // a handler running from now on passes the request on
  }
  ::SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  ::SetEvent(GoneEvent());
}

}  // namespace kl::shell
