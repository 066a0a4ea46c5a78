// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's metrics in the Prometheus text exposition format (version 0.0.4), e.g.
//
//   # HELP kl709r_value The indicator's measured value, in its display unit.
//   # TYPE kl709r_value gauge
//   kl709r_value{device="KL0001"} 12.345
//   # HELP kl709r_records_written_total Records written to the log file.
//   # TYPE kl709r_records_written_total counter
//   kl709r_records_written_total 1234
//
// Values the indicator sends as not-a-number or infinite are written NaN, +Inf, -Inf. The
// measurement's metrics are left out until the first measurement; the MQTT ones unless
// publishing is on.

#include <string>
#include <string_view>

#include "status/core/StatusBoard.h"

namespace kl::status {

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string FormatMetrics(const StatusSnapshot& snapshot, const HealthReport& health,
                          std::string_view version);

// A label value with \, " and line ends escaped as the format asks.
std::string EscapeLabelValue(std::string_view text);
// A sample value: the shortest text that reads back as the same number; NaN, +Inf, -Inf.
// The indicator's floats are written with a float's digits (12.345, not 12.345000267).
std::string FormatSampleValue(double value);
std::string FormatSampleValue(float value);
// Milliseconds since 1970 as seconds with three decimals: 1765000000.042.
std::string FormatSeconds(TimeMs milliseconds);

}  // namespace kl::status
