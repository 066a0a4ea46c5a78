// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window over virtual HID devices with its settings in a temporary folder; message boxes and
// the save dialog answered by the test.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "device/virtual/VirtualHid.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/Widgets.h"

namespace kl::testing {

struct ShownMessage {
  QMessageBox::Icon icon;
  QString title;
  QString text;
};

// Lets queued events run for a while.
inline void Pump(int ms = 50) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class WindowTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }

  void writeFile(const QString& name, const QByteArray& content) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QByteArray readFile(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Creates the window; devices plugged before start are present at the first scan.
  void start() {
    kl::shell::AppPaths paths;
    paths.configFile = path("config.ini").toStdString();
    paths.languageFile = path("lang.ini").toStdString();
    auto controller = std::make_unique<kl::hid::VirtualHidController>();
    controller_ = controller.get();
    for (auto& device : plugged_) controller_->plug(device);
    form_ = std::make_unique<TForm1>(paths, std::move(controller));
    form_->setMessageBoxHook([this](QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons,
                                    QMessageBox::StandardButton) {
      messages_.push_back({icon, title, text});
      return answer_;
    });
    Pump(30);
  }

  std::shared_ptr<kl::hid::VirtualHidDevice> plugIndicator(double rate = 0) {
    auto device = kl::hid::VirtualHidDevice::Indicator(rate);
    plug(device);
    return device;
  }
  void plug(std::shared_ptr<kl::hid::VirtualHidDevice> device) {
    if (controller_) {
      controller_->plug(device);
    } else {
      plugged_.push_back(device);
    }
  }

  // Output reports written to the device, whole (report ID first).
  static std::vector<std::vector<std::uint8_t>> written(
      const std::shared_ptr<kl::hid::VirtualHidDevice>& device) {
    return device->writtenReports();
  }

  // Waits until every report the indicator has sent has been handled, its answers to the
  // commands that handling wrote included. Only the window writes commands, and only from a
  // handler, so once nothing is queued and every report read is handled the link is quiet.
  // For a single connection that never streams (plugIndicator() with rate 0).
  [[nodiscard]] bool settle(const std::shared_ptr<kl::hid::VirtualHidDevice>& indicator) {
    return WaitUntil([&] {
      return indicator->reportsQueued() == 0 &&
             form_->session().reportsHandled() == indicator->reportsRead();
    });
  }

  QTemporaryDir dir_;
  std::vector<std::shared_ptr<kl::hid::VirtualHidDevice>> plugged_;
  kl::hid::VirtualHidController* controller_ = nullptr;
  std::unique_ptr<TForm1> form_;
  std::vector<ShownMessage> messages_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

}  // namespace kl::testing
