// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/PageTexts.h"

#include <charconv>
#include <cstdio>

#include "shell/core/LanguageFile.h"

namespace kl::status {

// id is the key the page's script reads from its T object. That includes the link-state names
// connected, waiting and notAccessible, which the script looks up directly. Each key is looked up
// in the language file, and the Polish default stands in without one.
const std::array<PageText, 17> kPageTexts{{
    {"title", {"HTTP_TITLE", "Rejestrator KL709R"}},
    {"value", {"LABEL_ACTUALVAL", "Aktualna wartość pomiaru"}},
    {"min", {"LABEL_MINVAL", "Minimalna"}},
    {"max", {"LABEL_MAXVAL", "Maksymalna"}},
    {"relays", {"LABEL_PKSTATE", "Stan wyjść przekaźnikowych"}},
    {"inputs", {"LABEL_DINSTATE", "Stan wejść"}},
    {"connected", {"USBCOM_STATUS_CONNECT", "Połączono z KL709R"}},
    {"waiting", {"USBCOM_STATUS_NOCONNECT", "Brak połączenia"}},
    {"notAccessible", {"HTTP_NOT_ACCESSIBLE", "KL709R jest podłączony, ale niedostępny"}},
    {"records", {"HTTP_RECORDS", "Zapisane pomiary"}},
    {"failed", {"HTTP_RECORDS_FAILED", "Niezapisane"}},
    {"lastRecord", {"HTTP_LAST_RECORD", "Ostatni zapis"}},
    {"lastHour", {"HTTP_LAST_HOUR", "Ostatnia godzina"}},
    {"recorderGone", {"HTTP_RECORDER_GONE", "Brak połączenia z rejestratorem"}},
    {"fileFailing", {"HTTP_FILE_FAILING", "Błąd zapisu pliku"}},
    {"device", {"HTTP_DEVICE", "Wskaźnik"}},
    {"health", {"HTTP_HEALTH", "Stan rejestracji"}},
}};

namespace {

// Only ASCII letters are lowered; other bytes stay as they are.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Only spaces and tabs count as blanks here.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The weight of one entry "en-GB;q=0.8" (1 without q, 0 when the weight is malformed).
double Weight(std::string_view parameters) {
  // "q=" is searched anywhere in the parameters. For example, q=0.8 gives 0.8, while q=abc, q=0.8x
  // and q=1.5 give 0. A weight of 0 is never chosen, because the caller needs a weight above its
  // start of 0.
  const std::size_t q = parameters.find("q=");
  if (q == std::string_view::npos) return 1.0;
  const std::string_view number = Trim(parameters.substr(q + 2));
  double weight = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), weight);
  if (ec != std::errc() || end != number.data() + number.size()) return 0;
  return weight >= 0 && weight <= 1 ? weight : 0;
}

}  // namespace

// Entries are split at commas. Only pl and en count, and a later entry wins only with a strictly
// higher weight, so ties keep the earlier one. For example, "en-GB;q=0.8, pl;q=0.9, de" picks en
// at 0.8, then pl at 0.9, and ignores de, giving kPolish. An empty header, or one where only q=0
// entries name pl or en, gives fallbackSection.
std::string_view ChoosePageLanguage(std::string_view acceptLanguage,
                                    std::string_view fallbackSection) {
  std::string_view best = fallbackSection;
  double bestWeight = 0;
  while (!acceptLanguage.empty()) {
    const std::size_t comma = acceptLanguage.find(',');
    const std::string_view entry = acceptLanguage.substr(0, comma);
    acceptLanguage.remove_prefix(comma == std::string_view::npos ? acceptLanguage.size()
                                                                 : comma + 1);
    const std::size_t semicolon = entry.find(';');
    const std::string tag = Lower(Trim(entry.substr(0, semicolon)));
    const double weight =
        semicolon == std::string_view::npos ? 1.0 : Weight(entry.substr(semicolon + 1));
    // The primary subtag, e.g. "en-gb" gives "en". "*" names no section.
    const std::string primary = tag.substr(0, tag.find('-'));
    std::string_view section;
    if (primary == "pl") section = kPolish;
    if (primary == "en") section = kEnglish;
    if (!section.empty() && weight > bestWeight) {
      best = section;
      bestWeight = weight;
    }
  }
  return best;
}

// Any section other than kEnglish, including a fallback in another language, gives "pl".
std::string_view LanguageTag(std::string_view section) {
  return section == kEnglish ? "en" : "pl";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || (c == '/' && i > 0 && text[i - 1] == '<')) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned char>(c));
      out += escaped.data();
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The size is 1 only right after the opening brace, so a comma precedes every entry but the first.
// Without a file, the section is ignored and the Polish defaults are used.
std::string PageTextsJson(const shell::LanguageFile* file, std::string_view section) {
  std::string out = "{";
  for (const PageText& text : kPageTexts) {
    if (out.size() > 1) out += ',';
    out += JsonString(text.id);
    out += ':';
    out += JsonString(file ? file->translate(section, text.key) : text.key.fallback);
  }
  return out + "}";
}

}  // namespace kl::status
