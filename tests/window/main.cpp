// SPDX-License-Identifier: GPL-3.0-or-later
// The window's tests run headless in one application object.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

#include "widgets/ui/ControlFactory.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // --locale=<name> runs every test under that locale (the user's regional settings).
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--locale=", 9) == 0) qputenv("LC_ALL", argv[i] + 9);
  }
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
