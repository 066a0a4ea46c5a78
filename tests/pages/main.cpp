// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' tests run headless in one application object.

#include <QApplication>

#include <gtest/gtest.h>

#include "widgets/ui/ControlFactory.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
