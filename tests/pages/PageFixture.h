// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One page of the window on its own: a Session over a virtual controller, the page context
// with the program's built-in (Polish) texts, and a parent widget standing in for the window.

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "WaitUntil.h"
#include "device/virtual/VirtualHid.h"
#include "session/core/Session.h"
#include "widgets/ui/PageContext.h"

namespace kl::testing {

class PageTest : public ::testing::Test {
 protected:
  // The session with these indicators plugged in; the page is made by the test after this,
  // before the first device scan runs from the event loop.
  void startSession(const std::vector<std::shared_ptr<hid::VirtualHidDevice>>& indicators) {
    auto controller = std::make_unique<hid::VirtualHidController>();
    controller_ = controller.get();
    for (const auto& indicator : indicators) controller_->plug(indicator);
    session_ = std::make_unique<session::Session>(std::move(controller));
  }
  bool connected() {
    return WaitUntil([&] { return session_->isConnected() && session_->configuration(); });
  }

  QWidget window_;
  ui::PageContext context_{&window_};
  hid::VirtualHidController* controller_ = nullptr;
  std::unique_ptr<session::Session> session_;
};

}  // namespace kl::testing
