// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the trend tab: language key and Polish default. The English texts are in
// the shipped lang.ini.

namespace kl::trend {

// Each text pairs the key looked up in the language file with the Polish text.
struct TrendText {
  const char* key;
  const char* fallback;
};

inline constexpr TrendText kTabCaption{"TABSHEET_TREND", "Wykres"};
inline constexpr TrendText kFollow{"CHECKBOX_TRENDFOLLOW", "Śledź"};
inline constexpr TrendText kOpen{"BUTTON_TRENDOPEN", "Otwórz…"};
inline constexpr TrendText kLive{"BUTTON_TRENDLIVE", "Na żywo"};
inline constexpr TrendText kSavePicture{"BUTTON_TRENDPICTURE", "Zapisz obraz…"};
inline constexpr TrendText kWholeSession{"LABEL_TRENDWHOLE", "Cała sesja"};
inline constexpr TrendText kNoData{"LABEL_TRENDNODATA", "Brak danych"};
// %1 is filled with a time.
inline constexpr TrendText kHeldFrom{"LABEL_TRENDFROM", "Dane od %1"};
// %1 time, %2 value; %3 and %4 the column's minimum and maximum.
inline constexpr TrendText kCursor{"LABEL_TRENDCURSOR", "%1   wartość %2"};
inline constexpr TrendText kCursorRange{"LABEL_TRENDCURSORRANGE",
                                        "%1   wartość %2   (min %3, max %4)"};
// %1 min, %2 max, %3 mean, %4 standard deviation, %5 number of samples.
inline constexpr TrendText kStatistics{"LABEL_TRENDSTATS",
                                       "Min %1   Max %2   Średnia %3   Odch. std. %4   Próbek %5"};
inline constexpr TrendText kReading{"LABEL_TRENDREADING", "Wczytywanie %1…"};
inline constexpr TrendText kCancel{"BUTTON_TRENDCANCEL", "Anuluj"};
// %1 file name, %2 the records (kRecordCount), %3 the damaged lines (kDamagedCount).
inline constexpr TrendText kFileRead{"LABEL_TRENDFILEREAD", "Plik %1: %2, %3"};

// A count with its noun in the form the number asks for. Polish has three: 1 rekord;
// 2–4 rekordy, and so 22–24, 32–34 … but 12–14 rekordów; rekordów for 0, 5–21, 25–31 …
// The language file holds a text for each form (%1 the number); English repeats its plural.
enum class CountForm { One, Few, Many };
// n = 1 is One; 22 has units 2 and tens 22, so Few; 12 has tens 12, so Many; 0, 5 and 101 are
// Many, since only exactly 1 is One.
constexpr CountForm CountFormOf(unsigned long long n) {
  if (n == 1) return CountForm::One;
  const unsigned long long units = n % 10, tens = n % 100;
  return units >= 2 && units <= 4 && (tens < 12 || tens > 14) ? CountForm::Few : CountForm::Many;
}
struct CountedText {
  TrendText one, few, many;
  // Many breaks out of the switch so that the return after it gives every path, any enum value
  // included, a result.
  constexpr const TrendText& formFor(unsigned long long n) const {
    switch (CountFormOf(n)) {
      case CountForm::One:
        return one;
      case CountForm::Few:
        return few;
      case CountForm::Many:
        break;
    }
    return many;
  }
};
// Key suffixes 1, 2 and 5 name the One, Few and Many forms, each with %1 the number.
inline constexpr CountedText kRecordCount{{"LABEL_TRENDRECORDS1", "%1 rekord"},
                                          {"LABEL_TRENDRECORDS2", "%1 rekordy"},
                                          {"LABEL_TRENDRECORDS5", "%1 rekordów"}};
inline constexpr CountedText kDamagedCount{{"LABEL_TRENDDAMAGEDLINES1", "%1 uszkodzona linia"},
                                           {"LABEL_TRENDDAMAGEDLINES2", "%1 uszkodzone linie"},
                                           {"LABEL_TRENDDAMAGEDLINES5", "%1 uszkodzonych linii"}};
inline constexpr TrendText kFirstDamaged{"LABEL_TRENDDAMAGED", "pierwsza uszkodzona: linia %1"};
inline constexpr TrendText kFileCancelled{"LABEL_TRENDCANCELLED", "Wczytywanie przerwane"};
// %1 is filled with the file.
inline constexpr TrendText kFileError{"LABEL_TRENDFILEERROR", "Nie można odczytać pliku %1"};
inline constexpr TrendText kPictureError{"LABEL_TRENDPICTUREERROR", "Nie można zapisać obrazu %1"};
// Two filters separated by ";;": CSV files first, then all files.
inline constexpr TrendText kCsvFilter{"LABEL_TRENDCSVFILES",
                                      "Pliki CSV (*.csv);;Wszystkie pliki (*)"};

// Lists every text constant of this header in one array, with the three forms of each counted text
// as separate entries: 25 in all.
inline constexpr TrendText kAllTrendTexts[] = {kTabCaption,
                                               kFollow,
                                               kOpen,
                                               kLive,
                                               kSavePicture,
                                               kWholeSession,
                                               kNoData,
                                               kHeldFrom,
                                               kCursor,
                                               kCursorRange,
                                               kStatistics,
                                               kReading,
                                               kCancel,
                                               kFileRead,
                                               kRecordCount.one,
                                               kRecordCount.few,
                                               kRecordCount.many,
                                               kDamagedCount.one,
                                               kDamagedCount.few,
                                               kDamagedCount.many,
                                               kFirstDamaged,
                                               kFileCancelled,
                                               kFileError,
                                               kPictureError,
                                               kCsvFilter};

}  // namespace kl::trend
