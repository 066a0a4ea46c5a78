// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kl709r-log --list: every indicator connected, one line each with its device node, USB
// serial number, firmware version (asked of the indicator itself) and whether it can be
// opened, under a header line. Qt Core only.
//
// Use: start() with the controller; finished() comes from the event loop once every
// indicator that could be opened has reported its configuration, or kAnswerWait has passed;
// then text().

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/link/IndicatorPort.h"

namespace kl::logger {

// One indicator as listed.
struct ListedIndicator {
  hid::HidDeviceInfo info;
  bool openable = false;
  std::string firmware;  // "1.01"; empty when it did not report its configuration in time
};

// The list's lines: the header, then one line per indicator in columns. A virtual indicator
// has no node ("(virtual)"), an indicator without a serial number shows "(none)".
std::string FormatIndicatorList(const std::vector<ListedIndicator>& indicators);

class IndicatorList : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kAnswerWait{2000};

  explicit IndicatorList(QObject* parent = nullptr);
  ~IndicatorList() override;

  // The controller may be null: then nothing is listed.
  void start(std::unique_ptr<hid::HidController> controller);
  bool done() const { return done_; }
  const std::vector<ListedIndicator>& indicators() const { return listed_; }
  std::string text() const { return FormatIndicatorList(listed_); }

 signals:
  void finished();

 private:
  struct Entry;
  void takeList();
  void answered();
  void end();

  std::unique_ptr<hid::HidController> controller_;
  std::vector<std::unique_ptr<Entry>> entries_;  // released before the controller
  std::vector<ListedIndicator> listed_;
  QTimer answerWait_;
  bool listTaken_ = false;
  bool done_ = false;
};

}  // namespace kl::logger
