// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from the window: the scheduler at each measurement report, the log file, the
// recording check boxes and the choice of the log file.

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <limits>
#include <system_error>

#include "WindowFixture.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "device/protocol/Reports.h"
#include "device/ui/DeviceStrip.h"
#include "shell/core/LanguageTexts.h"
#include "trend/core/TrendSample.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/Colours.h"

namespace kl::testing {
namespace {

class AcquisitionTest : public WindowTest {
 protected:
  void SetUp() override {
    start();
    form_->DisplayTimer->stop();
    form_->GroupBox8->setClockHook(
        [] { return kl::acquisition::LocalTimestamp{2026, 3, 5, 9, 5, 7, 42}; });
    form_->GroupBox8->Edit_FileName->setText(path("log.csv"));
  }
  void measurement(std::uint8_t io, float value) {
    kl::device::Measurement m;
    m.io = io;
    m.sample.Value = value;
    form_->session().link().dispatch(kl::device::EncodeMeasurementReport(m));
  }
  void clickRecording() {
    QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
  }
};

TEST_F(AcquisitionTest, RecordsEveryReportAtTheFastestRate) {
  clickRecording();
  form_->session().setDecimalPlaces(0);
  measurement(0x01, 7);
  measurement(0x02, 8);
  EXPECT_TRUE(form_->GroupBox8->LED_data_save->isActive());
  EXPECT_TRUE(form_->GroupBox8->LED_acq_active->isActive());
  EXPECT_EQ(readFile("log.csv"),
            "5-3-2026;9:5:7:42;1;7;HI;LO;\r\n5-3-2026;9:5:7:42;2;8;LO;HI;\r\n");
}

TEST_F(AcquisitionTest, NoColumnsTicked) {
  for (QCheckBox* box :
       {form_->GroupBox8->Checkbox_SaveDate, form_->GroupBox8->Checkbox_SaveTime,
        form_->GroupBox8->Checkbox_SaveDataCnt, form_->GroupBox8->Checkbox_SaveOutput})
    box->setChecked(false);
  clickRecording();
  form_->session().setDecimalPlaces(0);
  measurement(0, 7);
  EXPECT_EQ(readFile("log.csv"), "7;\r\n");
}

TEST_F(AcquisitionTest, SwitchingRecordingOffClosesTheFileAndStopsRecords) {
  writeFile("log.csv", "existing line\r\n");
  clickRecording();
  measurement(0, 1);
  EXPECT_TRUE(form_->GroupBox8->Recording.fileOpen());
  clickRecording();
  EXPECT_FALSE(form_->GroupBox8->Recording.fileOpen());
  measurement(0, 2);
  EXPECT_FALSE(form_->GroupBox8->LED_acq_active->isActive());
  EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), 1);
  EXPECT_TRUE(readFile("log.csv").startsWith("existing line\r\n5-3-2026;"));
  EXPECT_EQ(readFile("log.csv").count('\n'), 2);
}

// While records fail, the file name is light red and its tool tip says since when and why;
// the save lamp stays dark. The next record written clears both.
TEST_F(AcquisitionTest, FailingRecordsShowOnTheFileNameUntilARecordIsWritten) {
  const QString since = "Pomiary nie sa zapisywane do pliku od 2026-03-05 09:05:07\n";
#ifdef _WIN32
  // No named pipes in Windows' file system: a folder stands for what is not a file. The
  // system's reason for the missing folder is its own text (checked by prefix below).
  ASSERT_TRUE(QDir().mkpath(path("fifo")));
  const QString noSuchFile;
#else
  ASSERT_EQ(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
  const QString noSuchFile = QString::fromLocal8Bit(std::system_category().message(ENOENT));
#endif
  const struct {
    const char* name;
    QString hint;
  } cases[] = {
      {"missing/log.csv", since + "Nie mozna otworzyc pliku: " + noSuchFile},
      {"fifo", since + "To nie jest zwykly plik (potok, urzadzenie lub folder)"},
  };
  const QColor normal = form_->GroupBox8->Edit_FileName->palette().color(QPalette::Base);
  clickRecording();
  for (const auto& c : cases) {
    form_->GroupBox8->Edit_FileName->setText(path(c.name));
    measurement(0, 1);
    form_->GroupBox8->setClockHook(
        [] { return kl::acquisition::LocalTimestamp{2026, 3, 5, 9, 6, 0, 0}; });
    measurement(0, 2);  // the time stays that of the first failed record
    EXPECT_FALSE(form_->GroupBox8->LED_data_save->isActive()) << c.name;
    EXPECT_FALSE(form_->GroupBox8->Recording.fileOpen());
    EXPECT_EQ(form_->GroupBox8->Edit_FileName->palette().color(QPalette::Base),
              kl::ui::kColourOffRed);
    const QString hint = form_->GroupBox8->Edit_FileName->property("hint").toString();
    if (c.hint.endsWith(QStringLiteral(": "))) {
      EXPECT_TRUE(hint.startsWith(c.hint) && hint.size() > c.hint.size()) << hint.toStdString();
    } else {
      EXPECT_EQ(hint, c.hint);
    }
    EXPECT_FALSE(form_->GroupBox8->Edit_FileName->toolTip().isEmpty());

    form_->GroupBox8->setClockHook(
        [] { return kl::acquisition::LocalTimestamp{2026, 3, 5, 9, 5, 7, 42}; });
    form_->GroupBox8->Edit_FileName->setText(path("log.csv"));
    measurement(0, 3);  // tried again, and written
    EXPECT_TRUE(form_->GroupBox8->LED_data_save->isActive());
    EXPECT_EQ(form_->GroupBox8->Edit_FileName->palette().color(QPalette::Base), normal);
    EXPECT_TRUE(form_->GroupBox8->Edit_FileName->toolTip().isEmpty());
    form_->GroupBox8->Recording.file()
        .close();  // the lamp stays lit: the next failure must put it out
  }
  EXPECT_EQ(readFile("log.csv").count('\n'), 2);
  EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(),
            6);  // failed records still count
}

TEST_F(AcquisitionTest, AFailingLogsToolTipFollowsTheLanguageAndGoesWithRecording) {
  writeFile("lang.ini",
            "[English]\r\nHINT_LOGFAILED=Readings not written to the file since\r\n"
            "HINT_LOGNOTFILE=Not a regular file\r\n");
  form_.reset();
  start();
  form_->DisplayTimer->stop();
  form_->GroupBox8->setClockHook(
      [] { return kl::acquisition::LocalTimestamp{2026, 3, 5, 9, 5, 7, 42}; });
  form_->GroupBox8->Edit_FileName->setText(dir_.path());  // a folder
  form_->ComboBoxLanguage->setCurrentIndex(0);            // Polski: not in this lang.ini
  form_->ComboBoxLanguageChange();
  clickRecording();
  measurement(0, 1);
  EXPECT_EQ(form_->GroupBox8->Edit_FileName->property("hint").toString(),
            "Pomiary nie sa zapisywane do pliku od 2026-03-05 09:05:07\n"
            "To nie jest zwykly plik (potok, urzadzenie lub folder)");
  form_->ComboBoxLanguage->setCurrentIndex(1);
  form_->ComboBoxLanguageChange();
  EXPECT_EQ(form_->GroupBox8->Edit_FileName->property("hint").toString(),
            "Readings not written to the file since 2026-03-05 09:05:07\nNot a regular file");
  clickRecording();  // off: nothing can fail any more
  EXPECT_TRUE(form_->GroupBox8->Edit_FileName->toolTip().isEmpty());
  EXPECT_NE(form_->GroupBox8->Edit_FileName->palette().color(QPalette::Base),
            kl::ui::kColourOffRed);
}

TEST_F(AcquisitionTest, CloseRequestSwitchesToANewFileName) {
  clickRecording();
  measurement(0, 1);
  form_->GroupBox8->Edit_FileName->setText(path("second.csv"));
  measurement(0, 2);  // still the open file
  form_->GroupBox8->Recording.file().requestClose();
  measurement(0, 3);  // written, then the file is closed
  EXPECT_FALSE(form_->GroupBox8->Recording.fileOpen());
  measurement(0, 4);
  EXPECT_EQ(readFile("log.csv").count('\n'), 3);
  EXPECT_TRUE(readFile("second.csv").contains(";4;"));
}

TEST_F(AcquisitionTest, Din1TriggeringDisablesTheRateListAndRecordsEdges) {
  clickRecording();
  QTest::mouseClick(form_->GroupBox8->Checkbox_DIN1, Qt::LeftButton);
  EXPECT_FALSE(form_->GroupBox8->ComboBox_AcquistionTime->isEnabled());
  for (std::uint8_t io : {0, 4, 4, 4, 0, 4}) measurement(io, 1);
  EXPECT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), 2);
}

TEST_F(AcquisitionTest, ChoosingTheLogFileAppliesTheExtensionRuleAndStoresTheName) {
  struct Case {
    const char* chosen;
    const char* shown;
  };
  QString lastStart = "unset";
  for (const Case& c :
       {Case{"/tmp/a/data", "/tmp/a/data.csv"}, Case{"/tmp/a/data.csv", "/tmp/a/data.csv"},
        Case{"/tmp/a/data.CSV", "/tmp/a/data.CSV.csv"},
        Case{"/tmp/a/data.txt", "/tmp/a/data.txt.csv"},
        Case{"/tmp/a.b/data", "/tmp/a.b/data.csv"}}) {
    form_->GroupBox8->setSaveDialogHook([&](const QString& start) {
      lastStart = start;
      return QString(c.chosen);
    });
    QTest::mouseClick(form_->GroupBox8->Button_SaveFilePath, Qt::LeftButton);
    EXPECT_EQ(form_->GroupBox8->Edit_FileName->text(), c.shown);
    EXPECT_TRUE(readFile("config.ini").contains(QByteArray("FileName=") + c.shown));
  }
  EXPECT_EQ(lastStart, "/tmp/a/data.txt");  // the name last chosen, not the field
  form_->GroupBox8->setSaveDialogHook([](const QString&) { return QString(); });  // cancelled
  const QByteArray before = readFile("config.ini");
  QTest::mouseClick(form_->GroupBox8->Button_SaveFilePath, Qt::LeftButton);
  EXPECT_EQ(form_->GroupBox8->Edit_FileName->text(), "/tmp/a.b/data.csv");
  EXPECT_EQ(readFile("config.ini"), before);
}

// At "100 / s." every measurement report the indicator streams while recording is on becomes
// one line, numbered without a gap.
// The trend chart marks the reports a record was written from: every one the scheduler
// chose, also once the record number has stopped at its largest value.
TEST_F(AcquisitionTest, TrendMarksFollowTheRecordsWritten) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  form_->GroupBox8->Recording.continueNumbering(kMax - 1);
  form_->session().setDecimalPlaces(0);
  clickRecording();
  for (float value : {1, 2, 3}) measurement(0, value);
  clickRecording();  // off
  measurement(0, 4);
  ASSERT_EQ(form_->GroupBox8->Recording.scheduler().recordCounter(), kMax);
  const auto& history = form_->TabSheet_Trend->liveHistory();
  ASSERT_EQ(history.size(), 4u);
  for (std::uint64_t i = 0; i < 4; ++i) {
    EXPECT_EQ((history.at(i).status & kl::trend::kStatusRecord) != 0, i < 3) << i;
  }
  EXPECT_EQ(readFile("log.csv").count('\n'), 3);
}

TEST_F(AcquisitionTest, DemoIndicatorRecordsEveryReportWithoutGaps) {
  form_->GroupBox8->setClockHook(&kl::acquisition::ReadLocalClock);
  auto indicator = plugIndicator(100);
  // Connected, with the configuration shown: from now on only measurements arrive.
  ASSERT_TRUE(WaitUntil([&] {
    return form_->session().linkActive() &&
           form_->GroupBox1->USBCOM_Status->text().contains(kl::shell::kVersionPrefix);
  }));
  ASSERT_EQ(form_->GroupBox8->ComboBox_AcquistionTime->currentIndex(), 0);
  clickRecording();
  const std::uint64_t handledBefore = form_->session().reportsHandled();
  ASSERT_TRUE(WaitUntil(
      [&] { return form_->GroupBox8->Recording.scheduler().recordCounter() >= 200; }, 60000));
  const std::uint64_t handledWhileRecording = form_->session().reportsHandled() - handledBefore;
  clickRecording();
  const QList<QByteArray> lines = readFile("log.csv").split('\n');
  EXPECT_EQ(std::uint64_t(lines.size() - 1), handledWhileRecording);
  EXPECT_TRUE(lines.last().isEmpty());
  const QRegularExpression format(
      "^\\d{1,2}-\\d{1,2}-\\d{4};\\d{1,2}:\\d{1,2}:\\d{1,2}:\\d{1,3};(\\d+);[^;]+;(HI|LO);(HI|LO);"
      "\r$");
  for (int i = 0; i + 1 < lines.size(); ++i) {
    const auto match = format.match(QString::fromLatin1(lines[i]));
    ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(match.captured(1).toInt(), i + 1);
  }
}

}  // namespace
}  // namespace kl::testing
