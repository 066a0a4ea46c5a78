// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's tests share one application object; the window in SameBytesTest needs a
// QApplication, headless.

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
