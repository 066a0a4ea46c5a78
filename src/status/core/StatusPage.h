// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status page (GET /): one HTML document with its style and script inside, fetching
// nothing but its own event stream (GET /events). Made for a phone as well as a desktop:
// the value large, the relay and input lamps, the link state and record count, and a chart of
// the last hour, all updated from the stream.

#include <string>
#include <string_view>

namespace kl::status {

// The page with its texts (PageTextsJson) and language tag ("pl", "en") filled in.
std::string StatusPageHtml(std::string_view languageTag, const std::string& textsJson);

// Only what the page is: its own script and style, its own stream, nothing else.
inline constexpr std::string_view kPageSecurityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

}  // namespace kl::status
