// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 checks and the Windows-1250 (Central European) code page, for the language file.

#include <cstddef>
#include <string>
#include <string_view>

namespace kl::shell {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);

// Each byte as its Windows-1250 character, written as UTF-8. The five bytes the code page
// leaves undefined become U+FFFD.
std::string Windows1250ToUtf8(std::string_view bytes);

// The first maxCharacters characters of valid UTF-8 text; a sequence is never cut in half.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxCharacters);

}  // namespace kl::shell
