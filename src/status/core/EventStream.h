// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages of the page's event stream (GET /events, Server-Sent Events). A stream starts
// with the reconnection delay and the last hour, then sends the live state at every live
// interval in which it changed:
//
//   retry: 3000
//
//   event: history
//   data: {"start":1765000000000,"step":10000,"columns":[[12.1,12.5,12.3],null,...]}
//
//   event: live
//   data: {"link":"connected","device":"KL0001","value":"12.345","number":12.345,...}
//
// Each column is [min, max, last] of its finite values, or null when it has none. A value
// that is not finite is null in "number" and written as the window writes it in "value".

#include <string>

#include "status/core/StatusBoard.h"

namespace kl::status {

// The span of the chart and its number of columns (10 s each).
inline constexpr TimeMs kHistorySpanMs = 3'600'000;
inline constexpr int kHistoryColumns = 360;

std::string StreamStart();
std::string HistoryEvent(const HistoryChart& chart);
std::string LiveEvent(const StatusSnapshot& snapshot, const HealthReport& health);
// A comment line that keeps proxies and the browser from closing a quiet stream.
std::string KeepAliveComment();

// A number for JSON: the shortest text of the float, or null when it is not finite.
std::string JsonNumber(float value);

}  // namespace kl::status
