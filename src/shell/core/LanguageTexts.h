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
// window builds the connection text from the device state.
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

// The log file name's tool tip while records fail: since when, then why.
inline constexpr TextKey kHintLogFailedSince{"HINT_LOGFAILED",
                                             "Pomiary nie sa zapisywane do pliku od"};
inline constexpr TextKey kHintLogCannotOpen{"HINT_LOGOPEN", "Nie mozna otworzyc pliku"};
inline constexpr TextKey kHintLogNotRegularFile{
    "HINT_LOGNOTFILE", "To nie jest zwykly plik (potok, urzadzenie lub folder)"};
inline constexpr TextKey kHintLogCannotWrite{"HINT_LOGWRITE", "Nie mozna zapisac do pliku"};

// Appended to the connected text before the firmware version.
inline constexpr const char* kVersionPrefix = " ver.";

}  // namespace kl::shell
