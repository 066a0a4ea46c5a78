// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ui/QtStartGuard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kl::ui {

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

// One guard at a time: the message handler is a plain function.
std::mutex gMutex;
std::string gFailureLine;
std::vector<HeldMessage> gHeld;
QtMessageHandler gPrevious = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt would abort next. Nothing has been written yet, so nothing is lost by ending here.
    std::lock_guard lock(gMutex);
    std::fprintf(stderr, "%s\n", gFailureLine.c_str());
    std::fflush(stderr);
    std::_Exit(1);  // no exit handlers: they could run into Qt half made
  }
  std::lock_guard lock(gMutex);
  gHeld.push_back({type, context.category ? context.category : "", text});
}

}  // namespace

QtStartGuard::QtStartGuard(std::string failureLine) {
  std::lock_guard lock(gMutex);
  gFailureLine = std::move(failureLine);
  gHeld.clear();
  gPrevious = qInstallMessageHandler(HoldMessage);
}

QtStartGuard::~QtStartGuard() {
  release();
}

void QtStartGuard::release() {
  if (!active_) return;
  active_ = false;
  std::vector<HeldMessage> held;
  QtMessageHandler previous;
  {
    std::lock_guard lock(gMutex);
    qInstallMessageHandler(gPrevious);
    held.swap(gHeld);
    previous = gPrevious;
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    previous(message.type, context, message.text);
  }
}

}  // namespace kl::ui
