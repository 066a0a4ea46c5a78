// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting on the event loop with a deadline, files, and measurement reports for the recorder's
// tests.

#include <QCoreApplication>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "device/protocol/Reports.h"

namespace kl::logger::test {

// The recorder's tests allow its start and its device scans a longer deadline.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  return kl::testing::WaitUntil(done, timeoutMs);
}

inline std::string ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

inline std::vector<std::uint8_t> Measurement(std::uint8_t io, float value) {
  device::Measurement m;
  m.io = io;
  m.sample.Value = value;
  return device::EncodeMeasurementReport(m);
}

// Splits at CR LF; "" when the text does not end in one (a partial line).
inline std::vector<std::string> Lines(const std::string& text, bool* whole = nullptr) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (whole) *whole = start == text.size();
  return lines;
}

}  // namespace kl::logger::test
