// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFailure.h"

#include <cstdio>
#include <system_error>

namespace kl::acquisition {

std::string LogError::systemText() const {
  if (code == 0) return {};
  return std::generic_category().message(code);  // an errno value on every platform
}

void LogFailure::recordFailed(const LocalTimestamp& when, const LogError& error) {
  if (!failing_) since_ = when;
  failing_ = true;
  error_ = error;
}

std::string FormatFailureTime(const LocalTimestamp& when) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

}  // namespace kl::acquisition
