// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/DeviceChangeWatch.h"

#include <algorithm>
#include <utility>

namespace kl::hid {

PollingChangeWatcher::PollingChangeWatcher(ListDevices listDevices, int intervalMs, QObject* parent)
    : QObject(parent), listDevices_(std::move(listDevices)), last_(sortedListing()) {
  connect(&timer_, &QTimer::timeout, this, &PollingChangeWatcher::poll);
  timer_.start(intervalMs);
}

std::vector<std::string> PollingChangeWatcher::sortedListing() const {
  auto paths = listDevices_();
  // Sorting makes a mere change in enumeration order compare as equal.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void PollingChangeWatcher::poll() {
  auto now = sortedListing();
  // An unchanged listing emits nothing and keeps last_.
  if (now == last_) return;
  last_ = std::move(now);
  emit changed();
}

}  // namespace kl::hid
