// SPDX-License-Identifier: GPL-3.0-or-later
// The trend tab's Report and Print: the page from the live history with the indicator's
// serial number, firmware and configuration, written beside the window; the title kept in
// config.ini; a file that cannot be written refused with its message.

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include <condition_variable>
#include <mutex>

#include "WindowFixture.h"
#include "report/ui/ReportActions.h"
#include "report/ui/ReportPage.h"
#include "trend/ui/TrendTab.h"

namespace kl::testing {
namespace {

using kl::trend::TrendTab;

// A PDF file holding each of the lines, as poppler's pdftotext reads it back. The Windows
// build's tests run under Wine, without poppler: there only the file itself is checked.
void ExpectPdfHolds(const QString& pdf, std::initializer_list<const char*> lines) {
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
  EXPECT_TRUE(file.read(5) == "%PDF-");
#ifndef _WIN32
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(process.waitForFinished(30'000));
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  for (const char* line : lines) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
  }
#else
  (void)lines;
#endif
}

class ReportTest : public WindowTest {
 protected:
  TrendTab* tab() const { return form_->TabSheet_Trend; }
  kl::report::ReportActions* actions() const { return tab()->reportActions(); }

  // A connected indicator with its configuration read and some history.
  void startWithIndicator() {
    QFile::copy(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"), path("lang.ini"));
    plugIndicator(100);
    start();
    ASSERT_TRUE(WaitUntil(
        [&] { return form_->session().linkActive() && tab()->liveHistory().size() >= 30; }, 5000));
    // The firmware comes with the configuration report, which follows the connection.
    ASSERT_TRUE(WaitUntil([&] { return form_->session().firmwareVersion() > 0; }));
    actions()->setTitleDialog(
        [](const QString&) { return std::optional<QString>(QStringLiteral("Tank 7 acceptance")); });
  }
  QString info() const { return tab()->Label_TrendInfo->text(); }
};

// The worker is held at its start: the window has returned from the click and goes on
// handling events while the report is being made, with its buttons off until it is done.
TEST_F(ReportTest, TheReportIsWrittenBesideTheWindowWithTheIndicatorsFacts) {
  startWithIndicator();
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  actions()->setWorkerGate([&] {
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return open; });
  });
  actions()->setFileDialog([&] { return path("live.pdf"); });
  tab()->Button_TrendReport->click();
  EXPECT_TRUE(actions()->busy());
  EXPECT_FALSE(tab()->Button_TrendReport->isEnabled());
  EXPECT_FALSE(tab()->Button_TrendPrint->isEnabled());
  const std::size_t before = tab()->liveHistory().size();
  EXPECT_TRUE(WaitUntil([&] { return tab()->liveHistory().size() > before + 10; }));  // still live
  EXPECT_FALSE(QFile::exists(path("live.pdf")));
  {
    const std::lock_guard<std::mutex> lock(mutex);
    open = true;
  }
  released.notify_all();
  ASSERT_TRUE(WaitUntil([&] { return !actions()->busy(); }, 10'000));
  EXPECT_EQ(info(), QStringLiteral("Report saved: live.pdf"));
  EXPECT_TRUE(tab()->Button_TrendReport->isEnabled());
  ExpectPdfHolds(path("live.pdf"),
                 {"Tank 7 acceptance", "KL709R indicator, serial number DEMO, firmware",
                  "Indicator configuration", "PK_MODE", "BAUD", "LED", "Time above P1", "Samples",
                  "Checked by:"});
  EXPECT_TRUE(readFile("config.ini").contains("ReportTitle=Tank 7 acceptance"));
}

TEST_F(ReportTest, PrintingPaintsTheSamePage) {
  startWithIndicator();
  actions()->setPrinterDialog([&] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path("printed.pdf"));
    return printer;
  });
  tab()->Button_TrendPrint->click();
  ASSERT_TRUE(WaitUntil([&] { return !actions()->busy(); }, 10'000));
  ExpectPdfHolds(path("printed.pdf"), {"Tank 7 acceptance", "serial number DEMO"});
}

TEST_F(ReportTest, AFileThatCannotBeWrittenIsRefusedInEitherLanguage) {
  startWithIndicator();
  actions()->setFileDialog([&] { return path("gone/r.pdf"); });
  tab()->Button_TrendReport->click();
  ASSERT_TRUE(WaitUntil([&] { return !actions()->busy(); }, 10'000));
  EXPECT_EQ(info(), QStringLiteral("Cannot save the report r.pdf (the folder does not exist)"));
  EXPECT_FALSE(QFile::exists(path("gone")));

  form_->ComboBoxLanguage->setCurrentIndex(0);
  form_->ComboBoxLanguageChange();
  EXPECT_EQ(tab()->Button_TrendReport->text(), QString::fromUtf8("Raport…"));
  EXPECT_EQ(tab()->Button_TrendPrint->text(), QString::fromUtf8("Drukuj…"));
  actions()->setFileDialog([&] { return path("raport.pdf"); });
  tab()->Button_TrendReport->click();
  ASSERT_TRUE(WaitUntil([&] { return !actions()->busy(); }, 10'000));
  EXPECT_EQ(info(), QString::fromUtf8("Raport zapisany: raport.pdf"));
  ExpectPdfHolds(path("raport.pdf"), {"Konfiguracja wskaźnika"});
}

TEST_F(ReportTest, CancellingTheTitleMakesNoReport) {
  startWithIndicator();
  actions()->setTitleDialog([](const QString&) { return std::nullopt; });
  bool asked = false;
  actions()->setFileDialog([&] {
    asked = true;
    return path("never.pdf");
  });
  tab()->Button_TrendReport->click();
  EXPECT_FALSE(asked);
  EXPECT_FALSE(actions()->busy());
}

TEST(ReportPage, LetterWhereTheLocaleUsesItA4Elsewhere) {
  const struct {
    const char* locale;
    QPageSize::PageSizeId size;
  } cases[] = {{"en_US", QPageSize::Letter}, {"en_CA", QPageSize::Letter},
               {"es_MX", QPageSize::Letter}, {"pl_PL", QPageSize::A4},
               {"en_GB", QPageSize::A4},     {"de_DE", QPageSize::A4},
               {"C", QPageSize::A4}};
  for (const auto& c : cases) {
    EXPECT_EQ(kl::report::ReportPageSizeFor(QLocale(QString::fromLatin1(c.locale))), c.size)
        << c.locale;
  }
}

}  // namespace
}  // namespace kl::testing
