// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the measurement report and of its buttons: language key and Polish default.
// The English texts are in the shipped lang.ini.

#include "trend/core/TrendTexts.h"

namespace kl::report {

using ReportText = trend::TrendText;

// Each text pairs the key looked up in lang.ini with the Polish text used when no translation is
// found.
inline constexpr ReportText kReportButton{"BUTTON_TRENDREPORT", "Raport…"};
inline constexpr ReportText kPrintButton{"BUTTON_TRENDPRINT", "Drukuj…"};
inline constexpr ReportText kTitlePrompt{"LABEL_REPORTTITLEPROMPT", "Tytuł raportu:"};
inline constexpr ReportText kDefaultTitle{"LABEL_REPORTTITLE", "Raport z pomiaru"};
// The "(*.pdf)" part is a file pattern inside the text, so a translation should keep it.
inline constexpr ReportText kPdfFilter{"LABEL_REPORTPDFFILES", "Dokumenty PDF (*.pdf)"};
inline constexpr ReportText kPeriod{"LABEL_REPORTPERIOD", "Okres"};
inline constexpr ReportText kFrom{"LABEL_REPORTFROM", "Od"};
inline constexpr ReportText kTo{"LABEL_REPORTTO", "Do"};
inline constexpr ReportText kDuration{"LABEL_REPORTDURATION", "Czas trwania"};
// This heading sits above the one line built by SourceLine from kSourceDevice or kSourceFile.
inline constexpr ReportText kSource{"LABEL_REPORTSOURCE", "Źródło"};
// %1 serial number, %2 firmware version.
inline constexpr ReportText kSourceDevice{"LABEL_REPORTDEVICE",
                                          "Wskaźnik KL709R, nr seryjny %1, oprogramowanie %2"};
// SourceLine puts this in place of an empty serial number or firmware version.
inline constexpr ReportText kUnknown{"LABEL_REPORTUNKNOWN", "nieznany"};
// %1 file name, %2 its size in bytes.
inline constexpr ReportText kSourceFile{"LABEL_REPORTFILE", "Plik %1 (%2 B)"};
inline constexpr ReportText kStatisticsHeading{"LABEL_REPORTSTATISTICS", "Statystyka"};
// The minimum and maximum labels take their value through kValueAt. With no finite sample, only
// the minimum row is shown, holding kNoSamples.
inline constexpr ReportText kMinimum{"LABEL_REPORTMIN", "Minimum"};
inline constexpr ReportText kMaximum{"LABEL_REPORTMAX", "Maksimum"};
// %1 value, %2 the time it was reached.
inline constexpr ReportText kValueAt{"LABEL_REPORTVALUEAT", "%1 (%2)"};
inline constexpr ReportText kMean{"LABEL_REPORTMEAN", "Średnia"};
inline constexpr ReportText kDeviation{"LABEL_REPORTSTDDEV", "Odchylenie standardowe"};
// Its value is the count of all samples in the range, finite or not.
inline constexpr ReportText kSamples{"LABEL_REPORTSAMPLES", "Liczba próbek"};
// %1 the threshold.
inline constexpr ReportText kAboveP1{"LABEL_REPORTABOVEP1", "Czas powyżej P1 (%1)"};
// %1 is the P2 threshold, formatted like the measured values. The row's value is a FormatDuration
// text.
inline constexpr ReportText kAboveP2{"LABEL_REPORTABOVEP2", "Czas powyżej P2 (%1)"};
// This is shown as the minimum's value when no sample in the range has a finite value.
inline constexpr ReportText kNoSamples{"LABEL_REPORTNOSAMPLES", "brak próbek"};
// This heading is followed by no rows when the indicator's configuration is not known.
inline constexpr ReportText kConfigurationHeading{"LABEL_REPORTCONFIG", "Konfiguracja wskaźnika"};
// This text and kDate are labels for lines left blank for signing by hand.
inline constexpr ReportText kCheckedBy{"LABEL_REPORTCHECKEDBY", "Sprawdził:"};
inline constexpr ReportText kDate{"LABEL_REPORTDATE", "Data:"};
// %1 program name, %2 version.
inline constexpr ReportText kMadeWith{"LABEL_REPORTPROGRAM", "Sporządzono programem %1 %2"};
// %1 is filled in through Arg, like the other patterns in this file.
inline constexpr ReportText kSaved{"LABEL_REPORTSAVED", "Raport zapisany: %1"};
inline constexpr ReportText kWriting{"LABEL_REPORTWRITING", "Zapisywanie raportu %1…"};
inline constexpr ReportText kSaveError{"LABEL_REPORTERROR", "Nie można zapisać raportu %1"};
// Unlike kSaveError, this text has no placeholder.
inline constexpr ReportText kPrintError{"LABEL_REPORTPRINTERROR", "Nie można wydrukować raportu"};
inline constexpr ReportText kNothingToReport{"LABEL_REPORTEMPTY", "Brak danych do raportu"};

// This lists all 32 texts defined above, each once, in the order they are defined.
inline constexpr ReportText kAllReportTexts[] = {kReportButton, kPrintButton,
                                                 kTitlePrompt,  kDefaultTitle,
                                                 kPdfFilter,    kPeriod,
                                                 kFrom,         kTo,
                                                 kDuration,     kSource,
                                                 kSourceDevice, kUnknown,
                                                 kSourceFile,   kStatisticsHeading,
                                                 kMinimum,      kMaximum,
                                                 kValueAt,      kMean,
                                                 kDeviation,    kSamples,
                                                 kAboveP1,      kAboveP2,
                                                 kNoSamples,    kConfigurationHeading,
                                                 kCheckedBy,    kDate,
                                                 kMadeWith,     kSaved,
                                                 kWriting,      kSaveError,
                                                 kPrintError,   kNothingToReport};

}  // namespace kl::report
