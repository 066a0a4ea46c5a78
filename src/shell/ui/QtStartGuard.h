// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt ends a program with an abort (and a core dump) when its platform cannot start: no display
// reachable, an unknown -platform. While the application object is being made, this guard
// holds back Qt's messages; should that end in Qt's fatal error it prints one line of its own
// instead and ends the program with exit code 1. Once the guard is released, the held-back
// messages go out as usual.

#include <string>

namespace kl::ui {

class QtStartGuard {
 public:
  explicit QtStartGuard(std::string failureLine);
  ~QtStartGuard();  // releases
  QtStartGuard(const QtStartGuard&) = delete;
  QtStartGuard& operator=(const QtStartGuard&) = delete;

  // Puts the previous message handler back and hands it the held-back messages.
  void release();

 private:
  bool active_ = true;
};

}  // namespace kl::ui
