// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What holds for FormatValue of every float: the special texts for NaN and infinities, and a
// text that reads back (ParseParameterText, same separator) to the value within the rounding
// of the format. With up to 4 decimals, the range the indicator uses, formatting the value
// read back gives the same text again.

#include <cmath>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "configuration/core/ParameterParse.h"
#include "configuration/core/ValueFormat.h"

namespace kl::fuzz {

inline constexpr unsigned kIndicatorMaxDecimals = 4;

inline void CheckFormatValue(float value, unsigned decimalPlaces, std::string_view separator) {
  const std::string text = configuration::FormatValue(value, decimalPlaces, separator);
  if (std::isnan(value)) {
    FUZZ_CHECK(text == "NAN");
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"));
    return;
  }
  const std::optional<float> back = configuration::ParseParameterText(text, separator);
  FUZZ_CHECK(back.has_value());

  // Rounding to decimals or to 6 significant digits (whichever is coarser), then the text
  // rounded to a float again; the last term covers subnormal spacing.
  const double magnitude = std::fabs(double{value});
  const double formatError =
      std::max(0.5 * std::pow(10.0, -double(decimalPlaces)), 5e-6 * magnitude);
  const double tolerance = formatError * 1.0001 + 2e-7 * magnitude + 1e-44;
  FUZZ_CHECK(std::fabs(double{*back} - double{value}) <= tolerance);

  if (decimalPlaces <= kIndicatorMaxDecimals) {
    FUZZ_CHECK(configuration::FormatValue(*back, decimalPlaces, separator) == text);
  }
}

}  // namespace kl::fuzz
