// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status page's texts: language keys with their Polish defaults (the window's keys where
// the window shows the same thing), looked up in the language file's section of the page's
// language. The language is the browser's first choice among Polish and English
// (Accept-Language), else the one the window is set to.

#include <array>
#include <string>
#include <string_view>

#include "shell/core/LanguageFile.h"
#include "shell/core/LanguageTexts.h"

namespace kl::shell {
class LanguageFile;
}

namespace kl::status {

struct PageText {
  std::string_view id;  // the name the page's script uses
  shell::TextKey key;
};

extern const std::array<PageText, 17> kPageTexts;

// The language file's section names, as the window's language list holds them.
inline constexpr std::string_view kPolish = shell::kPolishSection;
inline constexpr std::string_view kEnglish = shell::kEnglishSection;

// The section for a request: the Accept-Language entry with the highest weight that names
// Polish (pl) or English (en); when none does, fallbackSection.
std::string_view ChoosePageLanguage(std::string_view acceptLanguage,
                                    std::string_view fallbackSection);
// "pl" or "en", for the page's lang attribute.
std::string_view LanguageTag(std::string_view section);

// The texts as one JSON object {"id":"text",...}; without a file: the Polish defaults.
std::string PageTextsJson(const shell::LanguageFile* file, std::string_view section);

// A JSON string literal with quotes, control characters and "</" escaped (safe inside a
// <script> element).
std::string JsonString(std::string_view text);

}  // namespace kl::status
