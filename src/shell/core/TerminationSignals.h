// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The requests to end the program that the system sends, turned into a Qt signal that the
// event loop delivers, so that the program can end the way it ends when the user closes it.
// POSIX: the signals SIGTERM (kill, a shutdown), SIGINT (Ctrl+C) and SIGHUP (a closed
// terminal, a logout). Windows: the console's control events (Ctrl+C, Ctrl+Break, the console
// window closed, a logoff or shutdown). Qt Core only: every program of the project can use it.

#include <QObject>

#include <memory>

namespace kl::shell {

// A write to a pipe or socket whose reader has gone then fails with EPIPE like any failed
// write, instead of ending the program with SIGPIPE. Process-wide; call first thing in main.
// Nothing to do on Windows, which has no such signal.
void IgnoreBrokenPipes();

// While this object lives, each request emits requested() on its thread. The system's handler
// only hands the request on (POSIX: its number into a pipe that a socket notifier reads;
// Windows: a queued call into the event loop): nothing else runs inside it. A signal that was
// ignored when the program started (as under nohup) stays ignored. One object at a time; a
// second one does nothing.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;  // gives the system back its previous handling
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the requests are caught (false when the system refused or another object already
  // catches them).
  bool active() const { return state_ != nullptr; }

  // The request's name for messages, e.g. "SIGTERM" or "Ctrl+C".
  static const char* Name(int request);

 signals:
  // request: the signal number (POSIX) or the console control event (Windows).
  void requested(int request);

 private:
  struct State;  // the platform's own
  std::unique_ptr<State> state_;
};

}  // namespace kl::shell
