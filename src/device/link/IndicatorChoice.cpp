// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/IndicatorChoice.h"

#include <algorithm>

namespace kl::device {

std::optional<std::size_t> IndicatorChoice::resolve(std::vector<std::string> serials) {
  // A pick by position is kept only while the listing is exactly the same, in content and order.
  if (serials != serials_) picked_.reset();  // another listing: the pick may name another
  serials_ = std::move(serials);
  // A pick by position comes first; otherwise the remembered serial is looked up, and the first
  // equal entry wins.
  std::optional<std::size_t> chosen = picked_;
  if (!chosen && !remembered_.empty()) {
    const auto found = std::find(serials_.begin(), serials_.end(), remembered_);
    if (found != serials_.end()) chosen = static_cast<std::size_t>(found - serials_.begin());
  }
  // With no choice, the last entry becomes current: for serials {A, B, C} with nothing remembered,
  // current_ is 2 and nullopt is returned.
  current_ = chosen.value_or(serials_.empty() ? 0 : serials_.size() - 1);
  return chosen;
}

std::string IndicatorChoice::pick(std::size_t ordinal) {
  // An out-of-range ordinal changes nothing and returns the serial remembered before.
  if (ordinal >= serials_.size()) return remembered_;
  remembered_ = serials_[ordinal];
  // An entry without a serial can be held only by its position; an entry with a serial is found by
  // name in later listings.
  if (remembered_.empty()) {
    picked_ = ordinal;
  } else {
    picked_.reset();
  }
  return remembered_;
}

void IndicatorChoice::noteFirmware(const std::string& serial, std::string firmware) {
  // Versions are kept by serial, so an entry without a serial never shows one.
  if (!serial.empty()) firmware_[serial] = std::move(firmware);
}

std::string IndicatorChoice::entryText(std::size_t ordinal, std::string_view noSerial) const {
  if (ordinal >= serials_.size()) return {};
  const std::string& serial = serials_[ordinal];
  if (serial.empty()) return std::string(noSerial);
  const auto firmware = firmware_.find(serial);
  if (firmware == firmware_.end()) return serial;
  return serial + " ver." + firmware->second;
}

}  // namespace kl::device
