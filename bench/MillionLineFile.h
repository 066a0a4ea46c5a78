// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorded file the benchmarks read: a million records with every column, 100 a second
// from 05.03.2026 00:00, written once per run into the temporary folder under `name`. The
// value of record i is MillionLineValue(i).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/core/LogRecord.h"

namespace kl::bench {

inline float MillionLineValue(std::size_t i) {
  return 500.0f + 0.001f * static_cast<float>(i % 9973);
}

inline std::string WriteMillionLineFile(const char* name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path, std::ios::binary);
  acquisition::LocalTimestamp t{2026, 3, 5, 0, 0, 0, 0};
  for (int i = 0; i < 1'000'000; ++i) {
    t.hour = i / 360'000;
    t.minute = i / 6000 % 60;
    t.second = i / 100 % 60;
    t.millisecond = i % 100 * 10;
    out << acquisition::BuildLogRecord({}, t, i, MillionLineValue(static_cast<std::size_t>(i)), 3,
                                       ",", static_cast<std::uint8_t>(i & 3));
  }
  return path;
}

}  // namespace kl::bench
