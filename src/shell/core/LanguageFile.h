// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language file: one INI section per language, key = text. Read as UTF-8; a file that
// is not valid UTF-8 is taken as Windows-1250 (files saved on Windows keep their letters).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/LanguageTexts.h"

namespace kl::shell {

// The language file's sections, each named in its own language, in the order of the window's
// language list (config.ini keeps the index of the entry chosen).
inline constexpr std::string_view kPolishSection = "Polski";
inline constexpr std::string_view kEnglishSection = "English";
// The section of the window's language list entry `index`: Polish for the first, English for
// any other (the window shows English then too).
inline constexpr std::string_view LanguageSectionAt(int index) {
  return index == 0 ? kPolishSection : kEnglishSection;
}

// Decodes raw file bytes to UTF-8: returned unchanged when valid UTF-8 (a leading BOM is
// dropped), otherwise converted from Windows-1250.
std::string DecodeLanguageFileBytes(std::string_view bytes);

class LanguageFile {
 public:
  explicit LanguageFile(std::filesystem::path path);

  // The text under key in section, or fallback when the file, the section or the key is
  // missing (an empty section name never matches). A key present with an empty text gives
  // the empty text. The file is read again only when its modification time or size changed.
  std::string translate(std::string_view section, std::string_view key,
                        std::string_view fallback) const;
  std::string translate(std::string_view section, const TextKey& text) const {
    return translate(section, text.key, text.fallback);
  }

 private:
  struct Snapshot {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::string content;  // decoded to UTF-8
  };
  const std::string* currentContent() const;

  std::filesystem::path path_;
  mutable std::optional<Snapshot> snapshot_;
};

}  // namespace kl::shell
