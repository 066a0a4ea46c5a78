// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "HidTestSupport.h"

namespace kl::hid::test {

namespace {
int gHandlerErrors = 0;

class TestApplication : public QCoreApplication {
 public:
  using QCoreApplication::QCoreApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QCoreApplication::notify(receiver, event);
    } catch (const HandlerError&) {
      ++gHandlerErrors;
      return false;
    }
  }
};
}  // namespace

int HandlerErrorsCaught() {
  return gHandlerErrors;
}

}  // namespace kl::hid::test

int main(int argc, char** argv) {
  kl::hid::test::TestApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
