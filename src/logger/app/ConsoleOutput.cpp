// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/app/ConsoleOutput.h"

#include "acquisition/core/LogRecord.h"
#include "logger/app/ErrorStream.h"
#include "logger/core/StatusText.h"

namespace kl::logger {

namespace {

constexpr int kStatusRefreshMs = 1000;
// Back to the start of the line and clear it, so that a shorter line leaves nothing behind.
constexpr const char* kRedraw = "\r\x1b[K";

}  // namespace

ConsoleOutput::ConsoleOutput(bool quiet, StatusSource status, QObject* parent)
    : QObject(parent),
      terminal_(ErrorStreamIsRedrawableTerminal()),
      quiet_(quiet),
      status_(std::move(status)) {
  if (terminal_ && !quiet_) {
    refresh_.setInterval(kStatusRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, [this] { drawStatus(); });
    refresh_.start();
  }
}

ConsoleOutput::~ConsoleOutput() = default;

void ConsoleOutput::write(const std::string& text) {
  // A closed terminal or pipe only costs the text: recording goes on.
  WriteErrorStream(text);
}

void ConsoleOutput::event(bool warning, const std::string& text) {
  if (quiet_ && !warning) return;
  std::string line =
      FormatEventLine(acquisition::ReadLocalClock(), warning ? "warning: " + text : text);
  if (terminal_ && statusShown_) line = kRedraw + line;
  write(line);
  if (terminal_ && statusShown_) drawStatus();
}

void ConsoleOutput::drawStatus() {
  if (!terminal_ || quiet_) return;
  write(kRedraw + status_());
  statusShown_ = true;
}

void ConsoleOutput::finish() {
  refresh_.stop();
  if (!statusShown_) return;
  drawStatus();
  write("\n");
  statusShown_ = false;
}

}  // namespace kl::logger
