// SPDX-License-Identifier: GPL-3.0-or-later
// The settings tab's controls at their places, with their design texts and entries.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "configuration/core/Profile.h"
#include "configuration/ui/ConfigurationPage.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Pictures.h"
#include "widgets/ui/Widgets.h"

namespace kl::ui {

namespace {

// Labels that carry a parameter's number and code, such as "1. P1", are set in UiFont(11, true).
// adjustSize() runs after the font change, so the label is resized to fit its text in that font,
// and only the top-left corner of `place` is kept.
QLabel* MakeParameterLabel(QWidget* parent, const char* name, QRect place, const char* text) {
  QLabel* label = MakeLabel(parent, name, place, text);
  label->setFont(UiFont(11, true));
  label->adjustSize();
  return label;
}

// Each of the four groups has one save button built here: the text "Zapisz" with the Save picture.
// Its click is wired to that group's save handler in connectControls.
QPushButton* MakeSaveButton(QWidget* parent, const char* name, QRect place) {
  QPushButton* button = MakeButton(parent, name, place, "Zapisz");
  button->setIcon(DrawButtonPicture(ButtonPicture::Save));
  return button;
}

// The entries of a parameter's drop-down, from the parameter table.
QStringList Options(profile::Parameter parameter) {
  // The entries keep the order of profile::OptionTexts, so an entry's position is its index. The
  // save handlers send that index as the parameter's byte (IndexByte), and showConfiguration maps
  // a reported value back to an index through SelectValue.
  QStringList texts;
  for (const std::string& text : profile::OptionTexts(parameter)) {
    texts << QString::fromStdString(text);
  }
  return texts;
}

}  // namespace

// The groups stack down the page. This one covers y 0 to 249, the measurement group starts at 248,
// and the RS485 and other-settings groups start at 424 (248 + 177 - 1), so each border shares one
// pixel with the group above it.
void ConfigurationPage::buildRelayGroup() {
  // The group is stored in its member and kept in a short local. Every control below is its child,
  // so their rectangles are relative to the group, not to the page.
  QWidget* g3 = GroupBox3 = MakeGroup(this, "GroupBox3", {0, 0, 561, 249});
  Label_PK_settings = MakeHeader(g3, "Label_PK_settings", {2, 7, 556, 20},
                                 "Konfiguracja wyjsc przekaznikowych", 13, false);
  Label2 = MakeParameterLabel(g3, "Label2", {15, 32, 27, 13}, "1. P1");
  Label_P1 = MakeLabel(g3, "Label_P1", {47, 32, 102, 13}, "Próg przekaźnika PK1");
  Edit_P1 = MakeEdit(g3, "Edit_P1", {15, 48, 105, 21}, "0");
  Label3 = MakeParameterLabel(g3, "Label3", {15, 80, 27, 13}, "2. P2");
  Label_P2 = MakeLabel(g3, "Label_P2", {47, 80, 102, 13}, "Próg przekaźnika PK2");
  Edit_P2 = MakeEdit(g3, "Edit_P2", {15, 96, 105, 21}, "0");
  Label4 = MakeParameterLabel(g3, "Label4", {15, 128, 35, 13}, "3. P3H");
  Label_P3H = MakeLabel(g3, "Label_P3H", {55, 128, 48, 13}, "Histereza ");
  Edit_P3H = MakeEdit(g3, "Edit_P3H", {15, 144, 105, 21}, "0");
  Label8 = MakeParameterLabel(g3, "Label8", {15, 176, 45, 13}, "4. MODE");
  Label_PKMode = MakeLabel(g3, "Label_PKMode", {63, 176, 55, 13}, "Tryb pracy ");
  // Unlike the other drop-downs, the mode entries are fixed here and not taken from the parameter
  // table. Entry 0 or 1 goes out as the mode byte in savePk.
  ComboBoxPKMode = MakeCombo(g3, "ComboBoxPKMode", {14, 194, 89, 21},
                             {QStringLiteral("Mode 0"), QStringLiteral("Mode 1")});
  Btn_SavePK = MakeSaveButton(g3, "Btn_SavePK", {13, 219, 92, 25});
  // The diagram is drawn at exactly the label's size, 320 by 209, so the pixmap fills the label
  // without scaling.
  Image1 = MakeLabel(g3, "Image1", {230, 33, 320, 209}, QString(), true);
  Image1->setPixmap(DrawRelayDiagram(320, 209));
}

void ConfigurationPage::buildMeasurementGroup() {
  QWidget* g4 = GroupBox4 = MakeGroup(this, "GroupBox4", {0, 248, 561, 177});
  Label_Mes_settings =
      MakeHeader(g4, "Label_Mes_settings", {2, 7, 556, 20}, "Konfiguracja pomiarow", 13, false);
  // Label_InputMode is a group box. The two check boxes are its children, placed relative to it.
  Label_InputMode = MakeGroup(g4, "Label_InputMode", {16, 34, 97, 87}, "Tryb wejscia");
  Label9 = MakeParameterLabel(Label_InputMode, "Label9", {10, 20, 45, 13}, "5. MODE");
  // The two input-mode boxes are plain check boxes with no exclusive button group. connectControls
  // makes them exclude each other, and saveMeasure reads only the 0-10V box.
  Checkbox_0_10V = MakeCheck(Label_InputMode, "Checkbox_0_10V", {11, 37, 57, 17}, "0-10V");
  Checkbox_0_20mA = MakeCheck(Label_InputMode, "Checkbox_0_20mA", {11, 61, 57, 17}, "0-20mA");

  // A nested group holding two ranges: the sensor's output voltage (U-LO, U-HI) and the displayed
  // values (P-LO, P-HI). Each range is a "from … to" pair of edit fields.
  QWidget* g7 = GroupBox7 = MakeGroup(g4, "GroupBox7", {128, 34, 313, 137});
  Label_URange =
      MakeLabel(g7, "Label_URange", {14, 13, 178, 13}, "Zakres napiec wyjsciowych z czujnika");
  Label_ULO = MakeParameterLabel(g7, "Label_ULO", {42, 30, 40, 13}, "6. U-LO");
  Label_From1 = MakeLabel(g7, "Label_From1", {8, 50, 12, 13}, "od");
  Edit_ULO = MakeEdit(g7, "Edit_ULO", {40, 46, 97, 21}, "0");
  Label_UHI = MakeParameterLabel(g7, "Label_UHI", {186, 30, 39, 13}, "7. U-HI");
  Label_To1 = MakeLabel(g7, "Label_To1", {160, 50, 12, 13}, "do");
  Edit_UHI = MakeEdit(g7, "Edit_UHI", {184, 46, 97, 21}, "0");
  Label_PRange = MakeLabel(g7, "Label_PRange", {14, 77, 148, 13}, "Zakres wartosci wyswietlanych");
  Label_PLO = MakeParameterLabel(g7, "Label_PLO", {42, 92, 39, 13}, "8. P-LO");
  Label_From2 = MakeLabel(g7, "Label_From2", {8, 112, 12, 13}, "od");
  Edit_PLO = MakeEdit(g7, "Edit_PLO", {40, 108, 97, 21}, "0");
  Label_PHI = MakeParameterLabel(g7, "Label_PHI", {187, 93, 38, 13}, "9. P-HI");
  Label_To2 = MakeLabel(g7, "Label_To2", {160, 112, 12, 13}, "do");
  Edit_PHI = MakeEdit(g7, "Edit_PHI", {184, 108, 97, 21}, "0");

  Label_FilterSize = MakeGroup(g4, "Label_FilterSize", {456, 33, 97, 64}, "Poziom filtracji");
  Label10 = MakeParameterLabel(Label_FilterSize, "Label10", {13, 18, 44, 13}, "10. FILT");
  // Built from the filter parameter's table entries. The selected index is sent as the filter
  // byte.
  ComboBoxFilter = MakeCombo(Label_FilterSize, "ComboBoxFilter", {10, 36, 63, 21},
                             Options(profile::Parameter::Filter));
  Label_Decp = MakeGroup(g4, "Label_Decp", {456, 97, 97, 72}, "Precyzja pomiaru");
  Label11 = MakeParameterLabel(Label_Decp, "Label11", {14, 19, 35, 13}, "11. DP");
  // The index chosen here is sent as the decimal-places byte. showConfiguration selects the entry
  // for the reported value.
  ComboBox_Decp = MakeCombo(Label_Decp, "ComboBox_Decp", {10, 36, 63, 21},
                            Options(profile::Parameter::DecimalPlaces));
  Btn_SaveMeasure = MakeSaveButton(g4, "Btn_SaveMeasure", {13, 144, 92, 25});
}

void ConfigurationPage::buildRs485Group() {
  QWidget* g5 = GroupBox5 = MakeGroup(this, "GroupBox5", {0, 424, 257, 137});
  Label_RS485_settings =
      MakeHeader(g5, "Label_RS485_settings", {2, 7, 252, 20}, "Konfiguracja RS485", 13, false);
  // The baud list's index is the byte sent and the value reported as BaudRateIndex.
  ComboBoxBaudrate =
      MakeCombo(g5, "ComboBoxBaudrate", {14, 36, 89, 21}, Options(profile::Parameter::Baud));
  Label12 = MakeParameterLabel(g5, "Label12", {109, 40, 42, 13}, "12. RS1");
  Label_Baudrate = MakeLabel(g5, "Label_Baudrate", {155, 40, 91, 13}, "Predkosc transmisji");
  // This list's first entry is the Address parameter's minimum, not 0. The page converts in both
  // directions with kFirstModbusAddress.
  ComboBoxModbusAddress = MakeCombo(g5, "ComboBoxModbusAddress", {14, 68, 89, 21},
                                    Options(profile::Parameter::Address));
  Label14 = MakeParameterLabel(g5, "Label14", {109, 72, 42, 13}, "13. RS2");
  Label_Modbus = MakeLabel(g5, "Label_Modbus", {155, 72, 68, 13}, "Adres modbus");
  Btn_SaveRS485 = MakeSaveButton(g5, "Btn_SaveRS485", {13, 105, 92, 25});
}

void ConfigurationPage::buildOtherGroup() {
  QWidget* g6 = GroupBox6 = MakeGroup(this, "GroupBox6", {264, 424, 297, 137});
  Label_Other_settings =
      MakeHeader(g6, "Label_Other_settings", {2, 7, 292, 20}, "Pozostale", 13, false);
  Label22 = MakeParameterLabel(g6, "Label22", {12, 40, 40, 13}, "14. BEP");
  CheckBox_Beep = MakeCheck(g6, "CheckBox_Beep", {11, 56, 110, 17}, "Sygnal dzwiekowy");
  Label23 = MakeParameterLabel(g6, "Label23", {149, 38, 40, 13}, "15. LED");
  Label_LEDBrig = MakeLabel(g6, "Label_LEDBrig", {198, 38, 74, 13}, "Poziom jasnosci");
  ComboBoxDisplay =
      MakeCombo(g6, "ComboBoxDisplay", {150, 53, 89, 21}, Options(profile::Parameter::Led));
  Btn_SaveOthers = MakeSaveButton(g6, "Btn_SaveOthers", {13, 105, 92, 25});
  Button_FactorSettings =
      MakeButton(g6, "Button_FactorSettings", {136, 104, 153, 26}, "   Ustawienia fabryczne");
  Button_FactorSettings->setIcon(DrawButtonPicture(ButtonPicture::Factory));
  // The profile button and its menu go into this same group, above the factory-settings button.
  buildProfileControls(g6);
}

void ConfigurationPage::buildProfileControls(QWidget* group) {
  // Above the factory-settings button: both concern the indicator as a whole.
  Button_Profiles = MakeButton(group, "Button_Profiles", {136, 77, 153, 24}, "Profil");
  // The menu is parented to the button, so it is destroyed with the button. Once set with setMenu,
  // pressing the button opens the menu and the two actions do the work.
  auto* menu = new QMenu(Button_Profiles);
  Action_ProfileSave = menu->addAction(QStringLiteral("Zapisz profil..."));
  // The actions get object names like every other control. Their texts are set later by
  // retranslate.
  Action_ProfileSave->setObjectName(QStringLiteral("Action_ProfileSave"));
  Action_ProfileLoad = menu->addAction(QStringLiteral("Wczytaj profil..."));
  Action_ProfileLoad->setObjectName(QStringLiteral("Action_ProfileLoad"));
  Button_Profiles->setMenu(menu);
}

}  // namespace kl::ui
