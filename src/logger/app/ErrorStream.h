// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard error as the recorder writes to it: whether it is a terminal that can redraw a
// line in place, and writing UTF-8 text to it without ever stopping the program.

#include <string_view>

namespace kl::logger {

// True when standard error is a terminal that understands "\r" and "\x1b[K" (Windows: a
// console that accepts virtual-terminal sequences, which this call switches on).
bool ErrorStreamIsRedrawableTerminal();

// Writes all of text; false when it cannot (a closed terminal or pipe only costs the text).
bool WriteErrorStream(std::string_view text);

}  // namespace kl::logger
