// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/QtLanguage.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kl::shell {
namespace {

// Section names as written in their own language (as capitalised where the first letter is
// not ASCII) and in English; Qt ships translations for each.
constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"polski", "pl"},     {"polish", "pl"},   {"english", "en"},      {"deutsch", "de"},
    {"german", "de"},     {"français", "fr"}, {"francais", "fr"},     {"french", "fr"},
    {"español", "es"},    {"espanol", "es"},  {"spanish", "es"},      {"italiano", "it"},
    {"italian", "it"},    {"Čeština", "cs"},  {"cestina", "cs"},      {"czech", "cs"},
    {"slovenčina", "sk"}, {"slovak", "sk"},   {"magyar", "hu"},       {"hungarian", "hu"},
    {"Русский", "ru"},    {"russian", "ru"},  {"Українська", "uk"},   {"ukrainian", "uk"},
    {"nederlands", "nl"}, {"dutch", "nl"},    {"português", "pt_BR"}, {"portuguese", "pt_BR"},
};

// std::equal given both ranges also requires equal lengths. Bytes are folded by std::tolower as
// unsigned char, so in the C locale only ASCII letters fold. Bytes of non-ASCII letters must match
// exactly, which is why the table spells those names with their capitals.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// Only spaces are trimmed, at both ends: " POLSKI " gives "pl", while a tab makes the name
// unknown. The table is scanned in order and the first match wins. An empty or unlisted name gives
// the empty string.
std::string QtLanguageCode(std::string_view sectionName) {
  while (!sectionName.empty() && sectionName.back() == ' ') sectionName.remove_suffix(1);
  while (!sectionName.empty() && sectionName.front() == ' ') sectionName.remove_prefix(1);
  for (const auto& [name, code] : kLanguages) {
    if (EqualIgnoringAsciiCase(sectionName, name)) return std::string(code);
  }
  return {};
}

}  // namespace kl::shell
