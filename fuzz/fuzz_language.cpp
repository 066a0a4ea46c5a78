// SPDX-License-Identifier: GPL-3.0-or-later
// Language files of any bytes: decoding to UTF-8 (the text as it is when it is valid UTF-8,
// otherwise each byte as its Windows-1250 character) and the look-up on the decoded text.
//
// Input layout: section length (1 byte), key length (1 byte), the section and key names,
// and the rest is the file:
//   06 08 | Polski | LABEL_P3 | [Polski]\r\nLABEL_P3H=Histereza\r\n
// Seeds come in UTF-8 and in Windows-1250 ("ó" is C3 B3 in the one, F3 in the other).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/TextEncoding.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One character of UTF-8 text: its code point and byte length, or length 0 when the bytes
// there are not a well-formed sequence.
struct Decoded {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// Decodes by the bit patterns and then rejects what the patterns let through: overlong
// forms, surrogates and code points above U+10FFFF.
Decoded DecodeOne(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {};
    cp = cp << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
  return {cp, length};
}

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = DecodeOne(text, at);
    if (d.length == 0) return false;
    at += d.length;
  }
  return true;
}

std::size_t CountCharacters(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < utf8.size(); at += DecodeOne(utf8, at).length) ++count;
  return count;
}

void CheckDecoding(std::string_view file, std::string_view decoded) {
  FUZZ_CHECK(IsUtf8(decoded));
  if (IsUtf8(file)) {
    FUZZ_CHECK(decoded == (file.starts_with(kBom) ? file.substr(kBom.size()) : file));
    return;
  }
  // Windows-1250: one character per byte, ASCII kept as it is, every other byte a character
  // outside ASCII (U+FFFD for the five bytes the code page leaves out).
  std::size_t at = 0;
  for (const char byte : file) {
    const Decoded d = DecodeOne(decoded, at);
    const auto b = static_cast<unsigned char>(byte);
    FUZZ_CHECK(b < 0x80 ? d.codePoint == b : d.codePoint >= 0x80);
    at += d.length;
  }
  FUZZ_CHECK(at == decoded.size());
}

// The look-up as the window does it: nothing for an empty section name, otherwise the raw
// value cut to the longest text, never in the middle of a character.
void CheckLookup(std::string_view decoded, std::string_view section, std::string_view key) {
  const std::optional<std::string_view> raw = kl::shell::IniRawValue(decoded, section, key);
  if (section.empty() || key.empty()) FUZZ_CHECK(!raw);
  if (!raw) return;
  const std::string_view text = kl::shell::Utf8Prefix(*raw, kl::shell::kIniMaxValueLength);
  FUZZ_CHECK(IsUtf8(*raw) && IsUtf8(text));
  FUZZ_CHECK(raw->starts_with(text));
  const std::size_t characters = CountCharacters(text);
  FUZZ_CHECK(characters == std::min(CountCharacters(*raw), kl::shell::kIniMaxValueLength));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kl::fuzz::FuzzInput input(data, size);
  const std::size_t sectionLength = input.takeByte();
  const std::size_t keyLength = input.takeByte();
  const std::string_view section = input.take(sectionLength);
  const std::string_view key = input.take(keyLength);
  const std::string_view file = input.rest();

  const std::string decoded = kl::shell::DecodeLanguageFileBytes(file);
  CheckDecoding(file, decoded);
  FUZZ_CHECK(kl::shell::IsValidUtf8(decoded) && kl::shell::IsValidUtf8(file) == IsUtf8(file));
  CheckLookup(decoded, section, key);
  return 0;
}
