// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the recorder's words go. On a terminal (stderr is one): a status line redrawn in place
// once a second, with the events printed above it. Elsewhere (the journal, a file): one
// timestamped line per event on stderr. With --quiet only warnings are printed.

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace kl::logger {

class ConsoleOutput : public QObject {
 public:
  // The status line's text, asked for at each redraw.
  using StatusSource = std::function<std::string()>;
  ConsoleOutput(bool quiet, StatusSource status, QObject* parent = nullptr);
  ~ConsoleOutput() override;

  void event(bool warning, const std::string& text);
  // Draws the status line one last time and ends it with a line break.
  void finish();

 private:
  void drawStatus();
  void write(const std::string& text);

  bool terminal_;
  bool quiet_;
  StatusSource status_;
  QTimer refresh_;
  bool statusShown_ = false;
};

}  // namespace kl::logger
