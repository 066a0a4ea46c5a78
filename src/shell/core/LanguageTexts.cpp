// SPDX-License-Identifier: GPL-3.0-or-later
// The language pass over the window: every control that takes a text from the language
// file, in the order the texts are applied, with its Polish default.

#include "shell/core/LanguageTexts.h"

namespace kl::shell {

namespace {
// Short names for the two targets most rows use, so that each row stays on one line.
constexpr TextTarget kCaption = TextTarget::Caption;
// Hint rows come after every caption row. Checkbox_Display_mVuA and Checkbox_DIN1 each have a
// caption row and a hint row, so one control can appear twice with different targets.
constexpr TextTarget kHint = TextTarget::Hint;
}  // namespace

// The size must match the extern declaration in the header. The list holds exactly 53 rows, so
// every element is filled. A row added or removed needs the count changed in both places; a
// shorter list would leave trailing rows value-initialised, with null key and control. Keys
// repeat: LABEL_FROM, LABEL_TO and BUTTON_SAVE each feed several controls, so one text in the
// language file sets all of them. A row therefore stands for a control and target, not for a key.
// The ConnectionText row has a null key and fallback and takes no look-up.
const std::array<LanguageRow, 53> kLanguageRows = {{
    {"USBCOM_STATUS_LABEL", "Status polaczenia", "Label_USBCOM", kCaption},
    {nullptr, nullptr, "USBCOM_Status", TextTarget::ConnectionText},
    {"TABSHEET_MEASURE", "Pomiary", "TabSheet_Measure", kCaption},
    {"TABSHEET_CONFIGURATIONS", "Konfiguracja KL709R", "TabSheet_Configuration", kCaption},
    {"LABEL_ACTUALVAL", "Aktualna wartosc pomiaru", "Label_ActualVal", kCaption},
    {"LABEL_MINVAL", "Minimalna", "Label_MinVal", kCaption},
    {"LABEL_MAXVAL", "Maksymalna", "Label_MaxVal", kCaption},
    {"LABEL_DATAACQUISITION", "Rejestracja pomiarów", "Label_DataAcquistion", kCaption},
    {"LABEL_PKSTATE", "Stan wyjść przekaźnikowych", "Label_PKSTATE", kCaption},
    {"LABEL_DINSTATE", "Stan wejść", "Label_DINSTATE", kCaption},
    {"LABEL_P1", "Prog przekaznika PK1", "Label_P1", kCaption},
    {"LABEL_P2", "Prog przekaznika PK2", "Label_P2", kCaption},
    {"LABEL_P3H", "Histereza", "Label_P3H", kCaption},
    {"LABEL_PKMode", "Tryb pracy", "Label_PKMode", kCaption},
    {"LABEL_PKSETTINGS", "Konfiguracja wyjsc przekaznikowych", "Label_PK_settings", kCaption},
    {"LABEL_MEASURESETTINGS", "Konfiguracja pomiarow", "Label_Mes_settings", kCaption},
    {"LABEL_RS485SETTINGS", "Konfiguracja RS485", "Label_RS485_settings", kCaption},
    {"LABEL_OTHERSETTINGS", "Pozostale", "Label_Other_settings", kCaption},
    {"LABEL_INPUTMODE", "Tryb wejscia", "Label_InputMode", kCaption},
    {"LABEL_FILTERSIZE", "Poziom filtracji", "Label_FilterSize", kCaption},
    {"LABEL_DECP", "Precyzja pomiaru", "Label_Decp", kCaption},
    {"LABEL_URANGE", "Zakres napiec wyjsciowych z czujnika", "Label_URange", kCaption},
    {"LABEL_PRANGE", "Zakres wartosci wyswietlanych", "Label_PRange", kCaption},
    {"LABEL_FROM", "Od", "Label_From1", kCaption},
    {"LABEL_FROM", "Od", "Label_From2", kCaption},
    {"LABEL_TO", "Do", "Label_To1", kCaption},
    {"LABEL_TO", "Do", "Label_To2", kCaption},
    {"LABEL_BAUDRATE", "Predkosc transmisji", "Label_Baudrate", kCaption},
    {"LABEL_MODBUS", "Adres modbus", "Label_Modbus", kCaption},
    {"LABEL_BEEP", "Sygnal dzwiekowy", "CheckBox_Beep", kCaption},
    {"LABEL_LEDBRIGHT", "Poziom jasnosci", "Label_LEDBrig", kCaption},
    {"LABEL_INFO", "Kontakt", "Label_Info", kCaption},
    {"BUTTON_SAVE", "Zapisz", "Btn_SavePK", kCaption},
    {"BUTTON_SAVE", "Zapisz", "Btn_SaveMeasure", kCaption},
    {"BUTTON_SAVE", "Zapisz", "Btn_SaveRS485", kCaption},
    {"BUTTON_SAVE", "Zapisz", "Btn_SaveOthers", kCaption},
    {"BUTTON_REFRESH", "Odswiez", "Button_Refresh", kCaption},
    {"BUTTON_FACTOR", "Ustawienia fabryczne", "Button_FactorSettings", kCaption},
    {"BUTTON_SAVEFILEPATH", "Sciezka zapisu", "Button_SaveFilePath", kCaption},
    {"CHECKBOX_NOSCALE", "Wartosc bez skalowania (mV,uA)", "Checkbox_Display_mVuA", kCaption},
    {"CHECKBOX_DATAACQUISTION", "Aktywuj rejestracje", "Checkbox_Acquistion", kCaption},
    {"LABEL_DATAACQSPEED", "Predkosc rejestracji danych:", "Label_DataAcqSpeed", kCaption},
    {"LABEL_DATAACQPARAM", "Zapisuj do pliku:", "Label_DataAcqParam", kCaption},
    {"CHECKBOX_DATAACQDATE", "Date", "Checkbox_SaveDate", kCaption},
    {"CHECKBOX_DATAACQHOUR", "Godzine", "Checkbox_SaveTime", kCaption},
    {"CHECKBOX_DATAACQCNT", "Licznik pomiarow", "Checkbox_SaveDataCnt", kCaption},
    {"CHECKBOX_DATAACQOUT", "Stan wyjsc", "Checkbox_SaveOutput", kCaption},
    {"CHECKBOX_DATAACQTRIGGER", "Wyzwalanie DIN1", "Checkbox_DIN1", kCaption},
    {"CHECKBOX_DATAACQACTIVE", "Aktywna", "Label_DataAcqActive", kCaption},
    {"CHECKBOX_DATAACQSAVE", "Zapis", "Label_DataSave", kCaption},
    // Without a language file these three controls show no hint at all.
    {"HINT_MVMA", "", "Checkbox_Display_mVuA", kHint},
    {"HINT_SPEED", "", "ComboBox_AcquistionTime", kHint},
    {"HINT_DINT1", "", "Checkbox_DIN1", kHint},
}};

}  // namespace kl::shell
