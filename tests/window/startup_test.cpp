// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, language texts and shutdown of the window.

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Version.h"
#include "WindowFixture.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "info/ui/InfoPage.h"
#include "liveview/ui/MeasurePage.h"
#include "shell/core/LanguageTexts.h"

namespace kl::testing {
namespace {

using StartupTest = WindowTest;

// Neither config.ini nor lang.ini is written before start(), so each value checked here is what
// the window takes when it has no stored choice: language index 1 named "English", the four
// save-field boxes on, acquisition off and "data.csv" as the file name.
TEST_F(StartupTest, FirstStartWithoutFilesShowsDefaults) {
  start();
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("KL709R-PC v") + kProgramVersion);
  EXPECT_EQ(form_->size(), QSize(570, 677));
  EXPECT_EQ(form_->ComboBoxLanguage->currentIndex(), 1);
  EXPECT_EQ(form_->LanguageName, "English");
  // Without lang.ini every text is its Polish default although the list reads "English".
  EXPECT_EQ(form_->GroupBox1->Label_USBCOM->text(), "Status polaczenia");
  EXPECT_EQ(form_->GroupBox8->Label_DataAcquistion->text(),
            QString::fromUtf8("Rejestracja pomiarów"));
  EXPECT_EQ(form_->PageControl1->tabText(1), "Konfiguracja KL709R");
  EXPECT_EQ(form_->PageControl1->tabText(2), "Info");
  EXPECT_TRUE(form_->GroupBox8->Checkbox_SaveDate->isChecked());
  EXPECT_TRUE(form_->GroupBox8->Checkbox_SaveTime->isChecked());
  EXPECT_TRUE(form_->GroupBox8->Checkbox_SaveDataCnt->isChecked());
  EXPECT_TRUE(form_->GroupBox8->Checkbox_SaveOutput->isChecked());
  EXPECT_FALSE(form_->GroupBox8->Checkbox_Acquistion->isChecked());
  EXPECT_EQ(form_->GroupBox8->Edit_FileName->text(), "data.csv");
  EXPECT_TRUE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
  EXPECT_EQ(form_->session().decimalPlaces(), 3);
  // The filter list runs from 0 to 99, so it has 100 entries with "99" at index 99. The Modbus
  // address list runs from 1 to 99, so it has 99 entries with "99" at index 98.
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxFilter->count(), 100);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxFilter->itemText(99), "99");
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxModbusAddress->count(), 99);
  EXPECT_EQ(form_->TabSheet_Configuration->ComboBoxModbusAddress->itemText(98), "99");
  // A single language run after start-up shows that building the window applies the language once.
  // Restoring the language list does not add a second run.
  EXPECT_EQ(form_->applyLanguageRuns(), 1);
  // The three hints without a language file are empty.
  EXPECT_TRUE(form_->TabSheet_Measure->Checkbox_Display_mVuA->toolTip().isEmpty());
  EXPECT_TRUE(form_->GroupBox8->Checkbox_DIN1->toolTip().isEmpty());
}

// The status bar's panel 1 stays empty until the first scan for an indicator has finished. Waiting
// for it to fill is how the test knows the scan ran before it reads the texts.
TEST_F(StartupTest, NoIndicatorMeansNotConnectedAfterTheFirstScan) {
  start();
  ASSERT_TRUE(WaitUntil([&] { return !form_->StatusBar->panelText(1).isEmpty(); }));
  EXPECT_EQ(form_->GroupBox1->USBCOM_Status->text(), "Brak polaczenia");
  EXPECT_EQ(form_->StatusBar->panelText(1), QString::fromUtf8("Rozłączony"));
  EXPECT_FALSE(form_->session().linkActive());
  EXPECT_EQ(form_->session().link().deviceReady(), 0);
}

// Splitting the memo on '\n' gives nine lines. The lines at 0, 2, 4 and 6 hold a single space each
// and act as spacers between the version line and the text lines.
TEST_F(StartupTest, MemoHoldsExactlyNineLines) {
  start();
  const QStringList lines = form_->TabSheet_Info->Memo_Info->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 9);
  for (int blank : {0, 2, 4, 6}) EXPECT_EQ(lines[blank], " ");
  EXPECT_EQ(lines[1], QStringLiteral("KL709R-PC ver.:") + kProgramVersion);
  EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("Oprogramowanie KL709R-PC służu")));
}

// Each stored value exercises a different reading rule. Language=7 lies outside the list, so
// nothing is selected and no lang.ini section is used. DataAcquistionSpeed=-3 leaves the speed
// list unselected. "0x1" counts as checked. "true" is not a number, so SaveDate keeps its default.
// DIN1trigger=1 checks DIN1, and the speed list is off.
TEST_F(StartupTest, StoredChoicesAreRestoredWithoutRunningHandlers) {
  writeFile("config.ini",
            "[Options]\r\nDIN1trigger=1\r\nLanguage=7\r\nDataAcquistionSpeed=-3\r\n"
            "Checkbox_DataAcquistion=0x1\r\nSaveDate=true\r\nSaveTime=0\r\nFileName=log.csv\r\n");
  writeFile("lang.ini", "[English]\r\nLABEL_MINVAL=Minimum\r\n");
  start();
  EXPECT_TRUE(form_->GroupBox8->Checkbox_DIN1->isChecked());
  EXPECT_FALSE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
  EXPECT_EQ(form_->ComboBoxLanguage->currentIndex(), -1);
  EXPECT_TRUE(form_->LanguageName.isEmpty());
  EXPECT_EQ(form_->TabSheet_Measure->Label_MinVal->text(), "Minimalna");  // no language: defaults
  EXPECT_EQ(form_->GroupBox8->ComboBox_AcquistionTime->currentIndex(), -1);
  EXPECT_TRUE(form_->GroupBox8->Checkbox_Acquistion->isChecked());
  EXPECT_TRUE(form_->GroupBox8->Checkbox_SaveDate->isChecked());  // "true" is not a number: default
  EXPECT_FALSE(form_->GroupBox8->Checkbox_SaveTime->isChecked());
  EXPECT_EQ(form_->GroupBox8->Edit_FileName->text(), "log.csv");
  EXPECT_EQ(form_->applyLanguageRuns(), 1);
}

// The whole file is compared byte for byte. The nine [Options] keys must appear in exactly this
// order with CRLF line ends, and FileName is not among them.
TEST_F(StartupTest, FirstShutdownWritesTheNineKeysInOrder) {
  start();
  form_->close();
  EXPECT_EQ(readFile("config.ini"),
            "[Options]\r\nCheckbox_NoScale=0\r\nCheckbox_DataAcquistion=0\r\nLanguage=1\r\n"
            "DataAcquistionSpeed=0\r\nSaveDate=1\r\nSaveTime=1\r\nSaveDataCnt=1\r\n"
            "SaveOutputs=1\r\nDIN1trigger=0\r\n");
}

// A list with no selection is saved as -1, so the out-of-range Language=7 comes back as
// Language=-1. DIN1trigger=2 is read as checked and saved as 1. FileName stays absent because the
// stored file had none.
TEST_F(StartupTest, ListsWithoutSelectionAreWrittenAsMinusOne) {
  writeFile("config.ini", "[Options]\r\nLanguage=7\r\nDIN1trigger=2\r\n");
  start();
  form_->close();
  const QByteArray ini = readFile("config.ini");
  EXPECT_TRUE(ini.contains("Language=-1\r\n")) << ini.toStdString();
  EXPECT_TRUE(ini.contains("DIN1trigger=1\r\n"));
  EXPECT_FALSE(ini.contains("FileName"));
}

// A folder named config.ini makes writing the settings fail. close() still returns true and hides
// the window, and exactly one Critical message is shown, with the failure text beginning "Unable
// to write to ".
TEST_F(StartupTest, UnwritableSettingsShowOneErrorAndTheWindowStillCloses) {
  QDir(dir_.path()).mkdir("config.ini");  // a folder where the file should be
  start();
  form_->show();
  EXPECT_TRUE(form_->close());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(messages_[0].text.startsWith("Unable to write to "))
      << messages_[0].text.toStdString();
  EXPECT_FALSE(form_->isVisible());
}

// The two sections test different cases. [Polski] holds a lowercase key and a key with an empty
// value. [English] holds markup and an ampersand, which must come through as literal text. English
// is the section applied at start.
TEST_F(StartupTest, UserChoiceOfLanguageAppliesTheFileAndCodeChoiceDoesNot) {
  writeFile("lang.ini",
            "[Polski]\r\nlabel_minval=Najmniejsza\r\nLABEL_MAXVAL=\r\n"
            "[English]\r\nLABEL_MINVAL=Minimum\r\nLABEL_ACTUALVAL=<b>bold</b> & more\r\n"
            "HINT_MVMA=<i>raw</i>\r\n");
  start();
  EXPECT_EQ(form_->TabSheet_Measure->Label_MinVal->text(), "Minimum");
  // A language text is plain text: no markup, no mnemonic.
  EXPECT_EQ(form_->TabSheet_Measure->Label_ActualVal->text(), "<b>bold</b> & more");
  EXPECT_EQ(form_->TabSheet_Measure->Label_ActualVal->textFormat(), Qt::PlainText);
  // The raw hint text is kept in the "hint" property. The tooltip built from it does not carry the
  // "<i>" tag as written.
  EXPECT_EQ(form_->TabSheet_Measure->Checkbox_Display_mVuA->property("hint").toString(),
            "<i>raw</i>");
  EXPECT_FALSE(form_->TabSheet_Measure->Checkbox_Display_mVuA->toolTip().contains("<i>"));

  // Changing the index from code does not apply a language. Only the activated signal, which
  // stands for the user's choice, does, as the next lines show.
  form_->ComboBoxLanguage->setCurrentIndex(0);  // from code: nothing happens
  EXPECT_EQ(form_->applyLanguageRuns(), 1);
  EXPECT_EQ(form_->LanguageName, "English");

  emit form_->ComboBoxLanguage->activated(0);  // as the user's choice
  EXPECT_EQ(form_->applyLanguageRuns(), 2);
  EXPECT_EQ(form_->LanguageName, "Polski");
  EXPECT_EQ(form_->TabSheet_Measure->Label_MinVal->text(),
            "Najmniejsza");                                      // key matched in any case
  EXPECT_EQ(form_->TabSheet_Measure->Label_MaxVal->text(), "");  // present but empty
}

// Qt's own texts (standard buttons, its file dialog) follow the chosen language, from the
// translations the system has for Qt (qt6-translations-l10n); English needs none.
TEST_F(StartupTest, QtsOwnTextsFollowTheChosenLanguage) {
#ifdef _WIN32
  GTEST_SKIP() << "Qt's own translations are not shipped with the Windows build";
#endif
  // The shipped lang.ini is copied in so that both language sections and their real texts are
  // present.
  QFile::copy(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"), path("lang.ini"));
  start();  // English at the first start
  // This box is built while English is in use and stays alive across the switch. It shows that an
  // existing widget follows the language later, not at once.
  QDialogButtonBox shown(QDialogButtonBox::Cancel);
  EXPECT_EQ(shown.button(QDialogButtonBox::Cancel)->text(), "Cancel");
  form_->ComboBoxLanguage->setCurrentIndex(0);
  emit form_->ComboBoxLanguage->activated(0);
  ASSERT_EQ(form_->LanguageName, "Polski");
  // A box built after the switch already reads "Anuluj" when it is created.
  const QDialogButtonBox made(QDialogButtonBox::Cancel);
  EXPECT_EQ(made.button(QDialogButtonBox::Cancel)->text(), "Anuluj");
  // One already shown is retranslated by the change event Qt posts.
  QPushButton* cancel = shown.button(QDialogButtonBox::Cancel);
  // The shown button is retranslated only when the posted change event is delivered. Checking at
  // once could still see "Cancel", so the test waits.
  EXPECT_TRUE(WaitUntil([&] { return cancel->text() == "Anuluj"; }))
      << cancel->text().toStdString();
  // Choosing English again turns the same shown button back to "Cancel", so the retranslation
  // works in both directions.
  form_->ComboBoxLanguage->setCurrentIndex(1);
  emit form_->ComboBoxLanguage->activated(1);
  EXPECT_TRUE(WaitUntil([&] { return cancel->text() == "Cancel"; }))
      << cancel->text().toStdString();
}

// DIN1 is set from code and then cleared again, so each mouse click starts from unchecked. The
// first click checks DIN1 and disables the speed list. The second click unchecks it and enables
// the list again.
TEST_F(StartupTest, CheckBoxHandlersRunOnlyOnTheUsersClick) {
  start();
  form_->GroupBox8->Checkbox_DIN1->setChecked(true);  // from code: no handler
  EXPECT_TRUE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
  form_->GroupBox8->Checkbox_DIN1->setChecked(false);
  QTest::mouseClick(form_->GroupBox8->Checkbox_DIN1, Qt::LeftButton);
  EXPECT_TRUE(form_->GroupBox8->Checkbox_DIN1->isChecked());
  EXPECT_FALSE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
  QTest::mouseClick(form_->GroupBox8->Checkbox_DIN1, Qt::LeftButton);
  EXPECT_TRUE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
}

// findChild searches the whole tree under the form, so each listed name is found however deeply
// its control is nested.
TEST_F(StartupTest, EveryControlCarriesItsName) {
  start();
  for (const char* name : {"GroupBox1",
                           "USBCOM_Status",
                           "Button_Refresh",
                           "ComboBoxLanguage",
                           "ListBox1",
                           "PageControl1",
                           "StatusBar",
                           "LED_display",
                           "ProgressBarVal",
                           "Label_PK1",
                           "DIN1",
                           "DIN2",
                           "LED_acq_active",
                           "LED_data_save",
                           "Edit_FileName",
                           "Edit_P1",
                           "Edit_PHI",
                           "ComboBoxFilter",
                           "ComboBox_Decp",
                           "ComboBoxDisplay",
                           "Button_FactorSettings",
                           "Memo_Info",
                           "Image_logo",
                           "Image1",
                           "TabSheet_Info"}) {
    EXPECT_NE(form_->findChild<QWidget*>(name), nullptr) << name;
  }
  // ListBox1 exists but is hidden, so it is not visible within the form.
  EXPECT_FALSE(form_->ListBox1->isVisibleTo(form_.get()));
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->parentWidget()->objectName(), "GroupBox3");
  // The geometry is given in GroupBox3's coordinates, since Edit_P1 lies inside it.
  EXPECT_EQ(form_->TabSheet_Configuration->Edit_P1->geometry(), QRect(15, 48, 105, 21));
}

// The hook throws when the save button is clicked. The click still returns, and exactly one
// Critical message shows the exception's text, so a throwing handler does not end the program.
TEST_F(StartupTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  start();
  // A save dialog that fails stands in for any handler that raises.
  form_->GroupBox8->setSaveDialogHook(
      [](const QString&) -> QString { throw std::runtime_error("boom"); });
  QTest::mouseClick(form_->GroupBox8->Button_SaveFilePath, Qt::LeftButton);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "boom");
  EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace kl::testing
