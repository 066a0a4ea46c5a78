// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that ask a program to end (SIGTERM from kill or a shutdown, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal or a logout), turned into a Qt signal that the event loop
// delivers, so that the program can end the way it ends when the user closes it. Qt Core only:
// every program of the project can use it.

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace kl::shell {

// A write to a pipe or socket whose reader has gone then fails with EPIPE like any failed
// write, instead of ending the program with SIGPIPE. Process-wide; call first thing in main.
void IgnoreBrokenPipes();

// While this object lives, each of the three signals emits requested() on its thread. The
// handler only writes the signal's number into a pipe, which a socket notifier reads from the
// event loop: nothing else runs inside the handler. A signal that was ignored when the
// program started (as under nohup) stays ignored. One object at a time; a second one does
// nothing.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;  // gives each signal back its previous action
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

  // Whether the signals are caught (false when the pipe could not be made or another object
  // already catches them).
  bool active() const { return notifier_ != nullptr; }

 signals:
  void requested(int signalNumber);

 private:
  void readPending();

  QSocketNotifier* notifier_ = nullptr;
  int readEnd_ = -1;
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> caught_{};
};

}  // namespace kl::shell
