// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the HID tests: running the event loop until something happened, and the
// test application that catches exceptions escaping a report handler.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace kl::hid::test {

// Thrown by handlers in tests; the test application counts and swallows it, as the window's
// application shows an escaped exception and carries on.
struct HandlerError : std::runtime_error {
  HandlerError() : std::runtime_error("handler failed") {}
};
int HandlerErrorsCaught();

// Runs the event loop until cond holds or timeoutMs passed; returns cond().
inline bool RunUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!cond() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return cond();
}

inline void RunFor(int ms) {
  RunUntil([] { return false; }, ms);
}

// A report numbered n: four little-endian bytes.
inline std::vector<std::uint8_t> Numbered(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}
inline std::uint32_t NumberOf(std::span<const std::uint8_t> data) {
  if (data.size() < 4) throw std::invalid_argument("not a numbered report");
  return data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace kl::hid::test
