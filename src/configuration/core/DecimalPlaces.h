// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The decimal places measured values are shown and recorded with. Until the indicator's first
// configuration report they are 3, so that values show at once; then they are the report's
// when the decimal-places list offers them (0 to 4), and otherwise stay those of the entry
// shown before, which is the list's first (0) until a report chose one.

#include <cstdint>

namespace kl::configuration {

class DecimalPlaces {
 public:
  static constexpr unsigned kAtStart = 3;
  static constexpr int kLargestEntry = 4;

  // A configuration report said `reported`; returns the places from now on.
  unsigned configurationReceived(std::int8_t reported) {
    // The field is a signed byte by design: a negative number of places is a value the
    // indicator may report, and is refused here (not a byte misread as signed).
    // NOLINTNEXTLINE(bugprone-signed-char-misuse)
    const int places = reported;
    if (places >= 0 && places <= kLargestEntry) listed_ = static_cast<unsigned>(places);
    current_ = listed_;
    return current_;
  }
  unsigned current() const { return current_; }

 private:
  unsigned current_ = kAtStart;
  unsigned listed_ = 0;
};

}  // namespace kl::configuration
