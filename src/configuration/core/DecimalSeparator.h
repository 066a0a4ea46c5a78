// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The decimal separator that formatting and parsing share.

#include <string_view>

namespace kl::configuration {

// Used when the regional settings give no separator at all.
inline constexpr std::string_view kFallbackSeparator = ".";

// An empty separator cannot tell the integer digits from the decimals, so it falls back to ".".
inline std::string_view EffectiveSeparator(std::string_view separator) {
  return separator.empty() ? kFallbackSeparator : separator;
}

}  // namespace kl::configuration
