// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every language key with its Polish default text, in one place. Defaults are UTF-8.

#include <array>

namespace kl::shell {

struct TextKey {
  const char* key;
  const char* fallback;
};

enum class TextTarget { Caption, Text, Hint, ConnectionText };

// One row of the language pass over the window: look key up (with fallback) and put the
// result into the named control's target. The ConnectionText row has no key of its own: the
// device strip builds the connection text from the device state.
struct LanguageRow {
  const char* key;
  const char* fallback;
  const char* control;  // objectName of the control
  TextTarget target;
};

// The rows in the order they are applied.
extern const std::array<LanguageRow, 53> kLanguageRows;

// Keys looked up when a text is shown.
inline constexpr TextKey kStatusBarConnect{"STATUSBAR_CONNECT", "Polaczony"};
inline constexpr TextKey kStatusBarDisconnect{"STATUSBAR_DISCONNECT", "Rozłączony"};
inline constexpr TextKey kUsbStatusConnect{"USBCOM_STATUS_CONNECT", "Polaczono z KL709R"};
inline constexpr TextKey kUsbStatusNoConnect{"USBCOM_STATUS_NOCONNECT", "Brak polaczenia"};
// The language pass shows the not-connected text with its own default.
inline constexpr TextKey kUsbStatusNoConnectOnLanguage{"USBCOM_STATUS_NOCONNECT",
                                                       "Brak połączenia"};
inline constexpr TextKey kStatusBarPkSettings{"STATUSBAR_PK_SETTINGS",
                                              "Parametry przekaznikow zapisane"};
inline constexpr TextKey kStatusBarMeasSettings{"STATUSBAR_MEAS_SETTINGS",
                                                "Konfiguracja pomiarow zapisana"};
inline constexpr TextKey kStatusBarRs485Settings{"STATUSBAR_RS485_SETTINGS",
                                                 "Konfiguracja RS485 zapisana"};
inline constexpr TextKey kStatusBarMinMaxReset{"STATUSBAR_MINMAX_RESET",
                                               "Wartosc MIN/MAX zresetowana"};
inline constexpr TextKey kStatusBarFactory{"STATUSBAR_FACTOR", "Dane fabryczne przywrocone"};
inline constexpr TextKey kMessageBoxParam{"MESSAGEBOX_PARAM", "Blad parametru"};
inline constexpr TextKey kMessageBoxBadParam{
    "MESSAGEBOX_BADPARAM",
    "Zbyt duza/mala wartosc parametru lub użyto niewlasciwego znaku przecinka"};
inline constexpr TextKey kMessageBoxConfig{"MESSAGEBOX_CONFIG", "Ustawienia"};
inline constexpr TextKey kMessageBoxFactory{"MESSAGEBOX_FACTORY",
                                            "Przywrocic ustawienia fabryczne?"};
// The Info tab's line about input reports lost while the window stalled: %1 the count since
// connecting, %2 the time of the last loss.
inline constexpr TextKey kInfoLostReports{"LABEL_LOSTREPORTS",
                                          "Raporty utracone od polaczenia: %1 (ostatnio %2)"};

// The indicator drop-down's entry for an indicator that reports no serial number.
inline constexpr TextKey kIndicatorNoSerial{"INDICATOR_NOSERIAL", "(brak numeru seryjnego)"};

// The log file name's tool tip while records fail: since when, then why.
inline constexpr TextKey kHintLogFailedSince{"HINT_LOGFAILED",
                                             "Pomiary nie sa zapisywane do pliku od"};
inline constexpr TextKey kHintLogCannotOpen{"HINT_LOGOPEN", "Nie mozna otworzyc pliku"};
inline constexpr TextKey kHintLogNotRegularFile{
    "HINT_LOGNOTFILE", "To nie jest zwykly plik (potok, urzadzenie lub folder)"};
inline constexpr TextKey kHintLogCannotWrite{"HINT_LOGWRITE", "Nie mozna zapisac do pliku"};
// Configuration profiles (settings tab): the button, its menu, messages and the comparison
// dialog. %1, %2, %3 are filled in where a text has them.
inline constexpr TextKey kButtonProfiles{"BUTTON_PROFILES", "Profil"};
inline constexpr TextKey kMenuProfileSave{"MENU_PROFILE_SAVE", "Zapisz profil..."};
inline constexpr TextKey kMenuProfileLoad{"MENU_PROFILE_LOAD", "Wczytaj profil..."};
inline constexpr TextKey kMessageBoxProfile{"MESSAGEBOX_PROFILE", "Profil konfiguracji"};
inline constexpr TextKey kMessageBoxProfileNoConfig{
    "MESSAGEBOX_PROFILE_NOCONFIG", "Wskaznik nie przeslal jeszcze swojej konfiguracji"};
inline constexpr TextKey kMessageBoxProfileDamaged{
    "MESSAGEBOX_PROFILE_DAMAGED", "Profil jest uszkodzony i nie zostal wczytany: %1"};
inline constexpr TextKey kStatusBarProfileSaved{"STATUSBAR_PROFILE_SAVED", "Profil zapisany: %1"};
inline constexpr TextKey kProfileUnreadable{"PROFILE_UNREADABLE", "nie mozna odczytac pliku"};
inline constexpr TextKey kProfileTooLarge{"PROFILE_TOOLARGE", "plik jest za duzy na profil"};
inline constexpr TextKey kProfileNoSection{"PROFILE_NOSECTION", "brak sekcji [KL709R]"};
inline constexpr TextKey kProfileMissingKey{"PROFILE_MISSINGKEY", "brak klucza %1"};
inline constexpr TextKey kProfileRepeatedKey{"PROFILE_REPEATEDKEY",
                                             "linia %1, klucz %2: klucz powtorzony"};
inline constexpr TextKey kProfileNotANumber{"PROFILE_NOTANUMBER",
                                            "linia %1, klucz %2: \"%3\" nie jest poprawna liczba"};
inline constexpr TextKey kProfileOutOfRange{"PROFILE_OUTOFRANGE",
                                            "linia %1, klucz %2: %3 poza zakresem wskaznika"};
inline constexpr TextKey kProfileAbout{"LABEL_PROFILE_ABOUT",
                                       "Profil z wersji %1, zapisany %2. %3"};
inline constexpr TextKey kProfileColumnParameter{"LABEL_PROFILE_PARAM", "Parametr"};
inline constexpr TextKey kProfileColumnIndicator{"LABEL_PROFILE_INDICATOR", "Wskaznik"};
inline constexpr TextKey kProfileColumnProfile{"LABEL_PROFILE_FILE", "Profil"};
inline constexpr TextKey kButtonProfileWrite{"BUTTON_PROFILE_WRITE", "Zapisz do wskaznika"};
inline constexpr TextKey kButtonProfileClose{"BUTTON_PROFILE_CLOSE", "Zamknij"};
inline constexpr TextKey kProfileSame{"LABEL_PROFILE_SAME",
                                      "Wskaznik ma juz wszystkie parametry profilu"};
inline constexpr TextKey kProfileDiffer{"LABEL_PROFILE_DIFFER", "Rozne parametry: %1"};
inline constexpr TextKey kProfileRefused{
    "LABEL_PROFILE_REFUSED", "Wartosci spoza zakresu wskaznika, profil nie zostanie zapisany: %1"};
inline constexpr TextKey kProfileWriting{"LABEL_PROFILE_WRITING", "Zapisywanie..."};
inline constexpr TextKey kProfileMatch{"LABEL_PROFILE_MATCH", "Wszystkie 15 parametrow zgodne"};
inline constexpr TextKey kProfileMismatch{"LABEL_PROFILE_MISMATCH", "Niezgodne parametry: %1"};
inline constexpr TextKey kProfileTimeout{
    "LABEL_PROFILE_TIMEOUT", "Brak odpowiedzi wskaznika w ciagu 2 s (%1). Zapisane grupy: %2"};
inline constexpr TextKey kProfileUnplugged{"LABEL_PROFILE_UNPLUGGED",
                                           "Wskaznik odlaczony (%1). Zapisane grupy: %2"};
inline constexpr TextKey kProfileRejected{"LABEL_PROFILE_REJECTED",
                                          "Wskaznik nie przyjal wartosci (%1). Zapisane grupy: %2"};
inline constexpr TextKey kProfileNotConnected{"LABEL_PROFILE_NOTCONNECTED",
                                              "Wskaznik nie jest polaczony"};
inline constexpr TextKey kProfileVerifying{"LABEL_PROFILE_VERIFY", "odczyt konfiguracji"};
inline constexpr TextKey kProfileNone{"LABEL_PROFILE_NONE", "zadne"};

// Appended to the connected text before the firmware version.
inline constexpr const char* kVersionPrefix = " ver.";

}  // namespace kl::shell
