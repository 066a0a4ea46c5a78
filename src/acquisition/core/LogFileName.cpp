// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFileName.h"

#include <string_view>

namespace kl::acquisition {

// Appends ".csv" unless the text from the last dot onward is exactly ".csv", counting that dot
// only when it follows the last "/". For example, "dir.v/data" becomes "dir.v/data.csv".
std::string WithCsvExtension(std::string name) {
  constexpr std::string_view kCsv = ".csv";
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasDot || std::string_view(name).substr(dot) != kCsv) name += kCsv;
  return name;
}

}  // namespace kl::acquisition
