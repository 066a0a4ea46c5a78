// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/IndicatorList.h"

#include <algorithm>
#include <array>

#include "configuration/core/Profile.h"
#include "logger/core/ProfileSteps.h"

namespace kl::logger {

// One observer per listed indicator, pointing by index at its row in listed_; only the first
// configuration received fills in the firmware.
struct IndicatorList::Entry : device::IndicatorLinkObserver {
  Entry(IndicatorList& owner, std::size_t at) : list(owner), index(at) {}
  void configurationReceived(const device::DeviceConfig& config) override {
    if (!answered) {
      answered = true;
      list.listed_[index].firmware = profile::FirmwareText(config.Version);
      // Lets the list check whether any started port is still waiting for an answer.
      list.answered();
    }
  }

  IndicatorList& list;
  std::size_t index;
  std::unique_ptr<device::IndicatorPort> port;
  bool answered = false;
};

// A header and one row per indicator; the first three columns are padded to their widest cell plus
// two spaces, e.g. a longest node of 12 characters gives "NODE" 10 spaces after it; the last
// column is not padded, and a missing firmware shows "?".
std::string FormatIndicatorList(const std::vector<ListedIndicator>& indicators) {
  using Row = std::array<std::string, 4>;
  std::vector<Row> rows{{"NODE", "SERIAL", "FIRMWARE", "ACCESS"}};
  for (const ListedIndicator& i : indicators) {
    rows.push_back({ShownNode(i.info), ShownSerial(i.info), i.firmware.empty() ? "?" : i.firmware,
                    i.openable ? "read-write" : "cannot be opened"});
  }
  std::array<std::size_t, 3> width{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  std::string text;
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < width.size(); ++c) {
      text += row[c] + std::string(width[c] - row[c].size() + 2, ' ');
    }
    text += row[3] + "\n";
  }
  return text;
}

IndicatorList::IndicatorList(QObject* parent) : QObject(parent) {
  answerWait_.setSingleShot(true);
  // When the wait runs out, the list ends with whatever firmware has come in.
  connect(&answerWait_, &QTimer::timeout, this, [this] { end(); });
}

IndicatorList::~IndicatorList() {
  entries_.clear();
}

void IndicatorList::start(std::unique_ptr<hid::HidController> controller) {
  controller_ = std::move(controller);
  if (!controller_) {
    // Queued, so finished() comes from the event loop after start() returns, not from within it.
    QMetaObject::invokeMethod(
        this, [this] { end(); }, Qt::QueuedConnection);
    return;
  }
  // The controller's first change comes once its devices are known.
  connect(controller_.get(), &hid::HidController::deviceChange, this, [this] { takeList(); });
}

void IndicatorList::takeList() {
  if (listTaken_) return;  // later changes do not change a list being answered
  listTaken_ = true;
  std::vector<int> indices;
  controller_->enumerate([&](const hid::HidDeviceInfo& info, int index) {
    if (device::IsIndicator(info)) {
      // A row and its enumeration index are pushed together, so listed_[i] matches indices[i] and
      // the entry built for it.
      listed_.push_back({info, false, {}});
      indices.push_back(index);
    }
    return true;
  });
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // An entry is kept even when checkout fails, so entries_ stays aligned with listed_; it has no
    // port and is never waited for.
    auto entry = std::make_unique<Entry>(*this, i);
    if (auto device = controller_->checkOutByIndex(indices[i])) {
      entry->port = std::make_unique<device::IndicatorPort>(std::move(device), *entry);
      listed_[i].openable = entry->port->start({});
    }
    entries_.push_back(std::move(entry));
  }
  answerWait_.start(kAnswerWait);
  // Checked at once, so when no port started (none found or none opened) the list ends without
  // waiting for the timer.
  answered();
}

void IndicatorList::answered() {
  const bool waiting = std::any_of(entries_.begin(), entries_.end(), [](const auto& e) {
    return e->port && e->port->started() && !e->answered;
  });
  // end() is queued rather than called, since this may run inside an entry's handler, and end()
  // destroys every entry.
  if (!waiting)
    QMetaObject::invokeMethod(
        this, [this] { end(); }, Qt::QueuedConnection);
}

void IndicatorList::end() {
  // The timer and queued calls can both arrive; only the first ends the list.
  if (done_) return;
  done_ = true;
  answerWait_.stop();
  entries_.clear();  // released: no report is handled afterwards
  emit finished();
}

}  // namespace kl::logger
