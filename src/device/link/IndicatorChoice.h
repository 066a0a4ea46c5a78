// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which indicator the window follows while several are connected: the one the user picked,
// found again by its USB serial number at every device change and after a restart (the
// serial number is what the window keeps in its settings). An indicator that reports no
// serial number can be picked, but not found again: its pick lasts while the indicators
// listed stay the same. Plain C++.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::device {

class IndicatorChoice {
 public:
  explicit IndicatorChoice(std::string remembered = {}) : remembered_(std::move(remembered)) {}

  // At a device change, the serial numbers of the indicators listed, in the enumeration's
  // order. Returns the one to take: the one picked while the listing is unchanged, else the
  // first with the remembered serial number; nullopt when neither is there (the default:
  // the last one). The remembered serial number stays, to be taken when it returns.
  std::optional<std::size_t> resolve(std::vector<std::string> serials);
  // The user picks entry `ordinal` of the last listing. Returns the serial number to keep
  // from now on (empty for an indicator without one: none is kept then).
  std::string pick(std::size_t ordinal);

  const std::string& remembered() const { return remembered_; }
  const std::vector<std::string>& serials() const { return serials_; }
  // The entry followed in the last listing (the last one by default); 0 when none is listed.
  std::size_t current() const { return current_; }

  // Firmware versions as the indicators reported them, by serial number.
  void noteFirmware(const std::string& serial, std::string firmware);
  // The entry text of `ordinal`: the serial number (noSerial when it has none), then
  // " ver." and the firmware version once known.
  std::string entryText(std::size_t ordinal, std::string_view noSerial) const;

 private:
  std::string remembered_;
  std::vector<std::string> serials_;
  std::size_t current_ = 0;
  std::optional<std::size_t> picked_;  // an indicator without serial number, this listing
  std::map<std::string, std::string> firmware_;
};

}  // namespace kl::device
