// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls at their places, with their design texts, entries, hints and colours.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "acquisition/core/RateTable.h"
#include "device/protocol/Reports.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Pictures.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/Widgets.h"

using namespace kl::ui;

namespace {

constexpr int kClientWidth = 570;
constexpr int kClientHeight = 677;

void SetBackground(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, colour);
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
}

void SetTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(role, colour);
  w->setPalette(pal);
}

QColor DesktopColour() {
  return QColor(0, 0, 0);
}

QWidget* AddTab(QTabWidget* tabs, const char* name, const QString& caption, TabIcon icon) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  tabs->addTab(page, DrawTabIcon(icon), NoMnemonic(caption));
  return page;
}

}  // namespace

void TForm1::buildWindow() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("KL709R-PC"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientWidth, kClientHeight);
  move(474, 201);
  buildTopStrip();
  buildMeasureTab();
  buildSettingsTab();
  buildInfoTab();
  buildTrendTab();
  DisplayTimer = new QTimer(this);
  DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
  DisplayTimer->setInterval(kl::liveview::kDisplayTickMs);
}

void TForm1::buildTopStrip() {
  GroupBox1 = MakeGroup(this, "GroupBox1", {1, 0, 392, 41});
  Label_USBCOM = MakeLabel(GroupBox1, "Label_USBCOM", {8, 17, 106, 13}, "Status polaczenia USB");
  USBCOM_Status = MakeEdit(GroupBox1, "USBCOM_Status", {120, 13, 185, 21}, "USBCOM_Status");
  USBCOM_Status->setReadOnly(true);
  SetBackground(USBCOM_Status, kColourOffRed);
  Button_Refresh = MakeButton(GroupBox1, "Button_Refresh", {312, 12, 73, 23}, "Odswiez");
  Button_Refresh->setIcon(DrawButtonPicture(ButtonPicture::Refresh));

  GroupBox2 = MakeGroup(this, "GroupBox2", {400, 0, 169, 41});
  Label7 = MakeLabel(GroupBox2, "Label7", {8, 16, 47, 13}, "Language");
  ComboBoxLanguage = MakeCombo(GroupBox2, "ComboBoxLanguage", {66, 13, 89, 21},
                               {QStringLiteral("Polski"), QStringLiteral("English")});

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(424, 40, 73, 25);
  ListBox1->hide();

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 48, 572, 609);
  PageControl1->setIconSize(QSize(32, 32));
  PageControl1->setDocumentMode(true);
  PageControl1->tabBar()->setDrawBase(false);
  // Tab captions in the colour of an active title bar.
  const QColor titleColour = palette().color(QPalette::Active, QPalette::Highlight);
  SetTextColour(PageControl1->tabBar(), QPalette::ButtonText, titleColour);
  SetTextColour(PageControl1->tabBar(), QPalette::WindowText, titleColour);
  PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 40px; padding: 0 8px; }"));

  StatusBar = new StatusPanels(450, this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setGeometry(0, 658, 570, 19);
}

void TForm1::buildMeasureTab() {
  QWidget* tab = TabSheet_Measure =
      AddTab(PageControl1, "TabSheet_Measure", "Pomiary", TabIcon::Measure);

  Panel1 = MakePanel(tab, "Panel1", {0, 8, 561, 193});
  Label_ActualVal =
      MakeHeader(Panel1, "Label_ActualVal", {8, 4, 545, 25}, "Aktualna wartosc pomiaru", 16, true);
  LED_display = MakeReadout(Panel1, "LED_display", {8, 35, 545, 105}, "00.0", 93);
  ProgressBarVal = new QProgressBar(Panel1);
  ProgressBarVal->setObjectName(QStringLiteral("ProgressBarVal"));
  ProgressBarVal->setGeometry(8, 147, 545, 17);
  ProgressBarVal->setRange(0, int(kl::device::kBarMaximum));
  ProgressBarVal->setValue(0);
  ProgressBarVal->setTextVisible(false);
  Checkbox_Display_mVuA =
      MakeCheck(tab, "Checkbox_Display_mVuA", {10, 178, 199, 17}, "Wartosc bez skalowania (mV,uA)");
  SetTextColour(Checkbox_Display_mVuA, QPalette::WindowText, DesktopColour());
  SetHint(Checkbox_Display_mVuA,
          "Wartosc pomiaru pokazywana w mV lub mA niezaleznie od konfiguracji pomiarow");
  Checkbox_Display_mVuA->raise();

  Panel2 = MakePanel(tab, "Panel2", {0, 216, 217, 89});
  Label_MinVal = MakeHeader(Panel2, "Label_MinVal", {8, 5, 201, 20}, "Minimalna", 16, true);
  MinVal = MakeReadout(Panel2, "MinVal", {8, 33, 201, 47}, "0", 40);
  Panel3 = MakePanel(tab, "Panel3", {344, 216, 217, 89});
  Label_MaxVal = MakeHeader(Panel3, "Label_MaxVal", {8, 5, 201, 20}, "Maksymalna", 16, true);
  MaxVal = MakeReadout(Panel3, "MaxVal", {8, 33, 201, 47}, "0", 40);
  ButtonResetMinMax = MakeButton(tab, "ButtonResetMinMax", {224, 248, 113, 49}, "<- Reset ->");
  ButtonResetMinMax->setFont(UiFont(12, true));
  SetTextColour(ButtonResetMinMax, QPalette::ButtonText, DesktopColour());

  Label_pk = MakeGroup(tab, "Label_pk", {0, 312, 281, 89});
  Label_PKSTATE = MakeHeader(Label_pk, "Label_PKSTATE", {2, 7, 276, 20}, "Stan wyjsc", 16, true);
  for (auto [label, name, x, text] : {std::tuple{&Label_PK1, "Label_PK1", 16, "PK1 OFF"},
                                      std::tuple{&Label_PK2, "Label_PK2", 152, "PK2 OFF"}}) {
    *label = MakeLabel(Label_pk, name, {x, 40, 113, 33}, text, true);
    (*label)->setFont(UiFont(27));
    (*label)->setAlignment(Qt::AlignCenter);
    SetBackground(*label, kColourOffRed);
    SetTextColour(*label, QPalette::WindowText, Qt::white);
  }

  Label_din = MakeGroup(tab, "Label_din", {344, 312, 217, 89});
  Label_DINSTATE = MakeHeader(Label_din, "Label_DINSTATE", {2, 7, 212, 20}, "Stan wejsc", 16, true);
  DIN1 = MakeLamp(Label_din, "DIN1", {37, 45});
  Label5 = MakeLabel(Label_din, "Label5", {64, 48, 30, 16}, "DIN1");
  Label5->setFont(UiFont(13, true));
  DIN2 = MakeLamp(Label_din, "DIN2", {117, 45});
  Label6 = MakeLabel(Label_din, "Label6", {144, 48, 30, 16}, "DIN2");
  Label6->setFont(UiFont(13, true));

  QWidget* g8 = GroupBox8 = MakeGroup(tab, "GroupBox8", {0, 408, 561, 153});
  Label_DataAcquistion =
      MakeHeader(g8, "Label_DataAcquistion", {2, 7, 556, 20}, "Rejestracja pomiarow", 16, false);
  // The rate row is packed closer than in the design: the label's text in the language file and
  // its Polish default ("Predkosc rejestracji danych:") is far longer than the design's.
  Checkbox_Acquistion =
      MakeCheck(g8, "Checkbox_Acquistion", {8, 40, 116, 17}, "Aktywuj rejestracje");
  Label_DataAcqSpeed = MakeLabel(g8, "Label_DataAcqSpeed", {128, 42, 0, 0}, "Predkosc:");
  QStringList rates;
  for (const auto& rate : kl::acquisition::kRates) rates << QString::fromLatin1(rate.label);
  ComboBox_AcquistionTime = MakeCombo(g8, "ComboBox_AcquistionTime", {268, 37, 70, 21}, rates);
  SetHint(ComboBox_AcquistionTime,
          "Predkosc zapisu pomiarow do pliku. Maksymalnie 100 pomiarow/sekunde, minimalnie "
          "1/godzine.");
  Checkbox_DIN1 = MakeCheck(g8, "Checkbox_DIN1", {342, 40, 108, 17}, "Wyzwalaniie DIN1");
  SetHint(Checkbox_DIN1,
          "Aktywuje wyzwalanie pomiarow za pomoca wejscia cyfrowego DIN1 licznika KL709R");
  LED_acq_active = MakeLamp(g8, "LED_acq_active", {509, 45});
  Label_DataAcqActive = MakeLabel(g8, "Label_DataAcqActive", {455, 50, 42, 13}, "Aktywna");
  LED_data_save = MakeLamp(g8, "LED_data_save", {509, 85});
  SetHint(LED_data_save, QStringLiteral("Info o zapisie"));
  Label_DataSave = MakeLabel(g8, "Label_DataSave", {455, 90, 25, 13}, "Zapis");

  Label_DataAcqParam = MakeGroup(g8, "Label_DataAcqParam", {8, 64, 417, 49}, "Rejestruj do pliku:");
  Checkbox_SaveDate = MakeCheck(Label_DataAcqParam, "Checkbox_SaveDate", {8, 24, 57, 17}, "Date");
  Checkbox_SaveTime =
      MakeCheck(Label_DataAcqParam, "Checkbox_SaveTime", {80, 24, 73, 17}, "Godzine");
  Checkbox_SaveDataCnt =
      MakeCheck(Label_DataAcqParam, "Checkbox_SaveDataCnt", {160, 24, 105, 17}, "Licznik pomiarow");
  Checkbox_SaveOutput =
      MakeCheck(Label_DataAcqParam, "Checkbox_SaveOutput", {280, 24, 113, 17}, "Stan wyjsc");
  Edit_FileName = MakeEdit(g8, "Edit_FileName", {8, 124, 417, 21}, "Savefile path");
  Edit_FileName->setReadOnly(true);
  Button_SaveFilePath =
      MakeButton(g8, "Button_SaveFilePath", {440, 120, 113, 27}, "Sciezka zapisu");
  Button_SaveFilePath->setIcon(DrawButtonPicture(ButtonPicture::Folder));
}

void TForm1::buildSettingsTab() {
  QWidget* tab = TabSheet_Configuration =
      AddTab(PageControl1, "TabSheet_Configuration", "Ustawienia", TabIcon::Settings);
  const QFont paramFont = UiFont(11, true);
  auto param = [&](QWidget* parent, const char* name, QRect r, const char* text) {
    QLabel* l = MakeLabel(parent, name, r, text);
    l->setFont(paramFont);
    l->adjustSize();
    return l;
  };
  auto saveButton = [&](QWidget* parent, const char* name, QRect r) {
    QPushButton* b = MakeButton(parent, name, r, "Zapisz");
    b->setIcon(DrawButtonPicture(ButtonPicture::Save));
    return b;
  };

  QWidget* g3 = GroupBox3 = MakeGroup(tab, "GroupBox3", {0, 0, 561, 249});
  Label_PK_settings = MakeHeader(g3, "Label_PK_settings", {2, 7, 556, 20},
                                 "Konfiguracja wyjsc przekaznikowych", 13, false);
  Label2 = param(g3, "Label2", {15, 32, 27, 13}, "1. P1");
  Label_P1 = MakeLabel(g3, "Label_P1", {47, 32, 102, 13}, "Próg przekaźnika PK1");
  Edit_P1 = MakeEdit(g3, "Edit_P1", {15, 48, 105, 21}, "0");
  Label3 = param(g3, "Label3", {15, 80, 27, 13}, "2. P2");
  Label_P2 = MakeLabel(g3, "Label_P2", {47, 80, 102, 13}, "Próg przekaźnika PK2");
  Edit_P2 = MakeEdit(g3, "Edit_P2", {15, 96, 105, 21}, "0");
  Label4 = param(g3, "Label4", {15, 128, 35, 13}, "3. P3H");
  Label_P3H = MakeLabel(g3, "Label_P3H", {55, 128, 48, 13}, "Histereza ");
  Edit_P3H = MakeEdit(g3, "Edit_P3H", {15, 144, 105, 21}, "0");
  Label8 = param(g3, "Label8", {15, 176, 45, 13}, "4. MODE");
  Label_PKMode = MakeLabel(g3, "Label_PKMode", {63, 176, 55, 13}, "Tryb pracy ");
  ComboBoxPKMode = MakeCombo(g3, "ComboBoxPKMode", {14, 194, 89, 21},
                             {QStringLiteral("Mode 0"), QStringLiteral("Mode 1")});
  Btn_SavePK = saveButton(g3, "Btn_SavePK", {13, 219, 92, 25});
  Image1 = MakeLabel(g3, "Image1", {230, 33, 320, 209}, QString(), true);
  Image1->setPixmap(DrawRelayDiagram(320, 209));

  QWidget* g4 = GroupBox4 = MakeGroup(tab, "GroupBox4", {0, 248, 561, 177});
  Label_Mes_settings =
      MakeHeader(g4, "Label_Mes_settings", {2, 7, 556, 20}, "Konfiguracja pomiarow", 13, false);
  Label_InputMode = MakeGroup(g4, "Label_InputMode", {16, 34, 97, 87}, "Tryb wejscia");
  Label9 = param(Label_InputMode, "Label9", {10, 20, 45, 13}, "5. MODE");
  Checkbox_0_10V = MakeCheck(Label_InputMode, "Checkbox_0_10V", {11, 37, 57, 17}, "0-10V");
  Checkbox_0_20mA = MakeCheck(Label_InputMode, "Checkbox_0_20mA", {11, 61, 57, 17}, "0-20mA");

  QWidget* g7 = GroupBox7 = MakeGroup(g4, "GroupBox7", {128, 34, 313, 137});
  Label_URange =
      MakeLabel(g7, "Label_URange", {14, 13, 178, 13}, "Zakres napiec wyjsciowych z czujnika");
  Label_ULO = param(g7, "Label_ULO", {42, 30, 40, 13}, "6. U-LO");
  Label_From1 = MakeLabel(g7, "Label_From1", {8, 50, 12, 13}, "od");
  Edit_ULO = MakeEdit(g7, "Edit_ULO", {40, 46, 97, 21}, "0");
  Label_UHI = param(g7, "Label_UHI", {186, 30, 39, 13}, "7. U-HI");
  Label_To1 = MakeLabel(g7, "Label_To1", {160, 50, 12, 13}, "do");
  Edit_UHI = MakeEdit(g7, "Edit_UHI", {184, 46, 97, 21}, "0");
  Label_PRange = MakeLabel(g7, "Label_PRange", {14, 77, 148, 13}, "Zakres wartosci wyswietlanych");
  Label_PLO = param(g7, "Label_PLO", {42, 92, 39, 13}, "8. P-LO");
  Label_From2 = MakeLabel(g7, "Label_From2", {8, 112, 12, 13}, "od");
  Edit_PLO = MakeEdit(g7, "Edit_PLO", {40, 108, 97, 21}, "0");
  Label_PHI = param(g7, "Label_PHI", {187, 93, 38, 13}, "9. P-HI");
  Label_To2 = MakeLabel(g7, "Label_To2", {160, 112, 12, 13}, "do");
  Edit_PHI = MakeEdit(g7, "Edit_PHI", {184, 108, 97, 21}, "0");

  Label_FilterSize = MakeGroup(g4, "Label_FilterSize", {456, 33, 97, 64}, "Poziom filtracji");
  Label10 = param(Label_FilterSize, "Label10", {13, 18, 44, 13}, "10. FILT");
  ComboBoxFilter = MakeCombo(Label_FilterSize, "ComboBoxFilter", {10, 36, 63, 21}, {"0"});
  Label_Decp = MakeGroup(g4, "Label_Decp", {456, 97, 97, 72}, "Precyzja pomiaru");
  Label11 = param(Label_Decp, "Label11", {14, 19, 35, 13}, "11. DP");
  ComboBox_Decp =
      MakeCombo(Label_Decp, "ComboBox_Decp", {10, 36, 63, 21}, {"0", "1", "2", "3", "4"});
  Btn_SaveMeasure = saveButton(g4, "Btn_SaveMeasure", {13, 144, 92, 25});

  QWidget* g5 = GroupBox5 = MakeGroup(tab, "GroupBox5", {0, 424, 257, 137});
  Label_RS485_settings =
      MakeHeader(g5, "Label_RS485_settings", {2, 7, 252, 20}, "Konfiguracja RS485", 13, false);
  ComboBoxBaudrate = MakeCombo(g5, "ComboBoxBaudrate", {14, 36, 89, 21},
                               {"9600", "19200", "38400", "57600", "115200"});
  Label12 = param(g5, "Label12", {109, 40, 42, 13}, "12. RS1");
  Label_Baudrate = MakeLabel(g5, "Label_Baudrate", {155, 40, 91, 13}, "Predkosc transmisji");
  ComboBoxModbusAddress = MakeCombo(g5, "ComboBoxModbusAddress", {14, 68, 89, 21}, {"1"});
  Label14 = param(g5, "Label14", {109, 72, 42, 13}, "13. RS2");
  Label_Modbus = MakeLabel(g5, "Label_Modbus", {155, 72, 68, 13}, "Adres modbus");
  Btn_SaveRS485 = saveButton(g5, "Btn_SaveRS485", {13, 105, 92, 25});

  QWidget* g6 = GroupBox6 = MakeGroup(tab, "GroupBox6", {264, 424, 297, 137});
  Label_Other_settings =
      MakeHeader(g6, "Label_Other_settings", {2, 7, 292, 20}, "Pozostale", 13, false);
  Label22 = param(g6, "Label22", {12, 40, 40, 13}, "14. BEP");
  CheckBox_Beep = MakeCheck(g6, "CheckBox_Beep", {11, 56, 110, 17}, "Sygnal dzwiekowy");
  Label23 = param(g6, "Label23", {149, 38, 40, 13}, "15. LED");
  Label_LEDBrig = MakeLabel(g6, "Label_LEDBrig", {198, 38, 74, 13}, "Poziom jasnosci");
  ComboBoxDisplay = MakeCombo(g6, "ComboBoxDisplay", {150, 53, 89, 21},
                              {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  Btn_SaveOthers = saveButton(g6, "Btn_SaveOthers", {13, 105, 92, 25});
  Button_FactorSettings =
      MakeButton(g6, "Button_FactorSettings", {136, 104, 153, 26}, "   Ustawienia fabryczne");
  Button_FactorSettings->setIcon(DrawButtonPicture(ButtonPicture::Factory));
  buildProfileControls(g6);
}

void TForm1::buildInfoTab() {
  QWidget* tab = TabSheet_Info = AddTab(PageControl1, "TabSheet_Info", "Info", TabIcon::Info);
  GroupBox10 = MakeGroup(tab, "GroupBox10", {0, 0, 561, 209});
  Label_Info =
      MakeHeader(GroupBox10, "Label_Info", {2, 7, 556, 20}, "Informacje o programie", 13, false);
  Memo_Info = new QPlainTextEdit(GroupBox10);
  Memo_Info->setObjectName(QStringLiteral("Memo_Info"));
  Memo_Info->setGeometry(8, 31, 417, 170);
  Memo_Info->setReadOnly(true);
  Memo_Info->setFrameStyle(QFrame::NoFrame);
  Image_logo = MakeLabel(GroupBox10, "Image_logo", {424, 31, 130, 170}, QString(), true);
  Image_logo->setPixmap(DrawLogo(130, 170));
}
