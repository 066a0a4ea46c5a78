// SPDX-License-Identifier: GPL-3.0-or-later
// The trend tab in the window: texts, the live chart, zoom, pan, Follow, the cursor,
// opening a recorded file and saving pictures.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#ifdef KL_WITH_SVG
#include <QSvgRenderer>
#endif
#include <QTabWidget>
#include <QWheelEvent>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "WindowFixture.h"
#include "trend/core/TrendSample.h"
#include "trend/ui/TrendTab.h"

namespace kl::testing {
namespace {

using kl::trend::TrendChart;
using kl::trend::TrendTab;

class TrendTest : public WindowTest {
 protected:
  TrendTab* tab() const { return form_->TabSheet_Trend; }
  TrendChart* chart() const { return tab()->chart(); }

  void mouse(QEvent::Type type, double x, Qt::MouseButtons buttons) {
    const QPointF at(x, 200);
    QMouseEvent event(type, at, chart()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(chart(), &event);
  }
  void wheel(double x, int notches) {
    const QPointF at(x, 200);
    QWheelEvent event(at, chart()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart(), &event);
  }
  double spanWidth() const {
    const auto [t0, t1] = chart()->visibleSpan();
    return t1 - t0;
  }
};

TEST_F(TrendTest, TheFourthTabInBothLanguages) {
  QFile::copy(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"), path("lang.ini"));
  start();
  ASSERT_EQ(form_->PageControl1->count(), 4);
  EXPECT_EQ(form_->PageControl1->widget(3), tab());
  EXPECT_EQ(form_->PageControl1->tabText(3), "Trend");  // English at the first start
  EXPECT_EQ(tab()->Checkbox_TrendFollow->text(), "Follow");
  form_->ComboBoxLanguage->setCurrentIndex(0);
  form_->ComboBoxLanguageChange();
  EXPECT_EQ(form_->PageControl1->tabText(3), "Wykres");
  EXPECT_EQ(tab()->Checkbox_TrendFollow->text(), QString::fromUtf8("Śledź"));
  EXPECT_EQ(tab()->ComboBox_TrendWindow->itemText(5), QString::fromUtf8("Cała sesja"));
  EXPECT_EQ(form_->size(), QSize(570, 677));
}

TEST_F(TrendTest, TheChartFillsFromTheVirtualIndicatorWithinASecond) {
  plugIndicator(100);
  start();
  EXPECT_TRUE(WaitUntil([&] { return tab()->liveHistory().size() >= 20; }, 1000));
  EXPECT_TRUE(chart()->follow());
  EXPECT_NE(chart()->statisticsText(), "");
  // The chart ends at the newest sample.
  EXPECT_EQ(chart()->visibleSpan().second, tab()->liveHistory().lastTime() + 1.0);
}

TEST_F(TrendTest, ALinkDownLeavesABreakInTheHistory) {
  auto indicator = plugIndicator(100);
  start();
  ASSERT_TRUE(WaitUntil([&] { return tab()->liveHistory().size() >= 5; }));
  controller_->unplug(indicator);
  ASSERT_TRUE(WaitUntil([&] { return form_->session().link().deviceReady() == 0; }));
  const std::uint64_t before = tab()->liveHistory().size();
  plug(kl::hid::VirtualHidDevice::Indicator(100));
  ASSERT_TRUE(WaitUntil([&] { return tab()->liveHistory().size() > before; }));
  EXPECT_NE(tab()->liveHistory().at(before).status & kl::trend::kStatusBreak, 0);
}

QImage Rendered(const TrendChart& chart) {
  QImage image(chart.size(), QImage::Format_RGB32);
  QPainter painter(&image);
  chart.render(painter, image.size());
  return image;
}

// P1, P2 and the hysteresis band are of the scaled value; they are left out while the
// chart shows the unscaled one.
TEST(TrendChartThresholds, DrawnForTheScaledValueOnly) {
  const QColor threshold(200, 90, 0);
  kl::trend::HistoryStore store;
  for (int i = 0; i < 1000; ++i) {
    // The same numbers in both: the lines would show in either if drawn.
    store.append(1'700'000'000'000 + i * 10, float(i % 100), float(i % 100), 0);
  }
  TrendChart chart({});
  chart.resize(561, 440);
  chart.setStore(&store);
  chart.setThresholds({true, 30, 70, 5});
  for (auto [channel, drawn] :
       {std::pair{kl::trend::Channel::Value, true}, std::pair{kl::trend::Channel::Raw, false}}) {
    chart.setChannel(channel);
    const QImage image = Rendered(chart);
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) pixels += image.pixelColor(x, y) == threshold;
    }
    EXPECT_EQ(pixels > 100, drawn) << pixels;
  }
}

// The cursor reads the view as it is now, not as it was painted last: with Follow on the
// view moves on with every report between two paints.
TEST(TrendChartCursor, TheValueLiesInTheColumnsRangeAfterTheViewMoved) {
  kl::trend::HistoryStore store;
  constexpr kl::trend::TimeMs kStart = 1'700'000'000'000;
  auto append = [&](int from, int to) {
    for (int i = from; i < to; ++i) store.append(kStart + i * 10, float(i), 0, 0);
  };
  append(0, 2000);
  TrendChart chart({});
  chart.resize(561, 440);
  chart.setStore(&store);
  chart.setSpan(10'000);
  Rendered(chart);
  append(2000, 2500);  // half a window later, not painted yet
  for (double x : {60.0, 300.0, 550.0}) {
    const QString text = chart.cursorText(x);
    const QRegularExpression numbers(
        QStringLiteral("  \\D+ ([0-9.]+)   \\(min ([0-9.]+), max ([0-9.]+)\\)"));
    const auto match = numbers.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    const double value = match.captured(1).toDouble();
    EXPECT_GE(value, match.captured(2).toDouble()) << text.toStdString();
    EXPECT_LE(value, match.captured(3).toDouble()) << text.toStdString();
    EXPECT_GE(value, 1000) << text.toStdString();  // within the newest 10 s
  }
}

// The status lanes drawn at a short window, where each pixel column holds about two
// reports: a report that comes a little late leaves a column empty. The lanes must run on
// through it, and stop only where the link was down.
TEST(TrendChartLanes, KeepTheirStateAcrossEmptyColumnsButNotAcrossALinkDown) {
  const QColor on(154, 205, 50);  // the lane colour of a relay or input that is on
  struct Case {
    const char* name;
    bool linkDown;
    bool hole;  // in the lanes over the late report's gap
  };
  for (const Case& test : {Case{"a late report", false, false}, Case{"link down", true, true}}) {
    SCOPED_TRACE(test.name);
    kl::trend::HistoryStore store;
    constexpr kl::trend::TimeMs kStart = 1'700'000'000'000;
    kl::trend::TimeMs t = kStart;
    for (int i = 0; i < 1000; ++i) {
      if (i == 500) {
        t += 60;  // late: the columns around here hold no report
        if (test.linkDown) store.markBreak();
      }
      store.append(t, float(i % 20), 0, kl::trend::kStatusIoBits);
      t += 10;
    }
    TrendChart chart({});
    chart.resize(561, 440);
    chart.setStore(&store);
    chart.setSpan(10'000);
    const QImage image = Rendered(chart);
    // The lanes: the rows in the lower part that are lit at the right edge of the data.
    const int right = image.width() - 10;
    std::vector<int> laneRows;
    for (int y = image.height() / 2; y < image.height(); ++y) {
      if (image.pixelColor(right, y) == on) laneRows.push_back(y);
    }
    ASSERT_GE(laneRows.size(), 4u * 5);  // four lanes of a few rows each
    for (int y : laneRows) {
      int unlit = 0;
      for (int x = 60; x <= right; ++x) unlit += image.pixelColor(x, y) != on;
      if (test.hole) {
        EXPECT_GT(unlit, 0) << "row " << y;
        EXPECT_LT(unlit, 10) << "row " << y;
      } else {
        EXPECT_EQ(unlit, 0) << "row " << y;
      }
    }
  }
}

TEST_F(TrendTest, ZoomPanFollowAndCursor) {
  start();
  for (int i = 0; i < 6000; ++i) {
    tab()->addMeasurementAt(1'700'000'000'000 + i * 10, float(i % 100), 0, 0, i % 10 == 0);
  }
  tab()->ComboBox_TrendWindow->setCurrentIndex(0);  // 10 s
  EXPECT_DOUBLE_EQ(spanWidth(), 10'000);

  wheel(300, 1);  // in, around the pointer; Follow keeps the newest data at the right
  EXPECT_NEAR(spanWidth(), 8'000, 1);
  EXPECT_TRUE(chart()->follow());
  wheel(300, -2);
  EXPECT_NEAR(spanWidth(), 12'500, 1);

  const double rightBefore = chart()->visibleSpan().second;
  mouse(QEvent::MouseButtonPress, 300, Qt::LeftButton);
  mouse(QEvent::MouseMove, 400, Qt::LeftButton);  // drag right: back in time
  mouse(QEvent::MouseButtonRelease, 400, Qt::NoButton);
  EXPECT_FALSE(chart()->follow());
  EXPECT_FALSE(tab()->Checkbox_TrendFollow->isChecked());
  EXPECT_LT(chart()->visibleSpan().second, rightBefore);
  EXPECT_NEAR(spanWidth(), 12'500, 1);

  // Not following, the wheel keeps the time under the pointer in place.
  const auto [t0, t1] = chart()->visibleSpan();
  const double x = 200, plotLeft = 58, plotWidth = chart()->width() - 66;
  const double under = t0 + (x - plotLeft) / plotWidth * (t1 - t0);
  wheel(x, 3);
  const auto [u0, u1] = chart()->visibleSpan();
  EXPECT_NEAR(u0 + (x - plotLeft) / plotWidth * (u1 - u0), under, 1);

  mouse(QEvent::MouseMove, 250, Qt::NoButton);
  const QString cursor = tab()->Label_TrendCursor->text();
  EXPECT_FALSE(cursor.isEmpty());
  EXPECT_TRUE(cursor.contains(QStringLiteral("value")) ||
              cursor.contains(QString::fromUtf8("wartość")))
      << cursor.toStdString();

  mouse(QEvent::MouseButtonDblClick, 250, Qt::LeftButton);
  EXPECT_TRUE(chart()->follow());
  EXPECT_TRUE(tab()->Checkbox_TrendFollow->isChecked());
  EXPECT_EQ(chart()->visibleSpan().second, tab()->liveHistory().lastTime() + 1.0);
}

TEST_F(TrendTest, SavedPicturesAreValidPngAndSvg) {
  start();
  for (int i = 0; i < 500; ++i) tab()->addMeasurement(float(i % 37), 0, 1, false);
  ASSERT_TRUE(tab()->savePicture(path("chart.png")));
  QImage png;
  ASSERT_TRUE(png.load(path("chart.png"), "PNG"));
  EXPECT_EQ(png.size(), chart()->size());
#ifdef KL_WITH_SVG
  ASSERT_TRUE(tab()->savePicture(path("chart.svg")));
  QSvgRenderer svg(path("chart.svg"));
  EXPECT_TRUE(svg.isValid());
  EXPECT_TRUE(readFile("chart.svg").contains("<svg"));
#else
  // Without Qt Svg an .svg name is refused, and nothing (no PNG in disguise) is written.
  EXPECT_FALSE(tab()->savePicture(path("chart.svg")));
  EXPECT_FALSE(QFile::exists(path("chart.svg")));
#endif
  EXPECT_FALSE(tab()->savePicture(path("missing/folder/chart.png")));
}

TEST_F(TrendTest, OpensARecordedFileAndReportsDamagedLines) {
  QByteArray csv;
  for (int i = 0; i < 3000; ++i) {
    csv += QByteArray("5-3-2026;9:") + QByteArray::number(i / 600) + ':' +
           QByteArray::number(i / 10 % 60) + ':' + QByteArray::number(i % 10 * 100) + ';' +
           QByteArray::number(i) + ";" + QByteArray::number(i % 50) + ",5;HI;LO;\r\n";
    if (i == 1000) csv += "broken line\r\n";
  }
  writeFile("data.csv", csv);
  start();
  tab()->setOpenDialogHook([&] { return path("data.csv"); });
  tab()->Button_TrendOpen->click();
  ASSERT_TRUE(WaitUntil([&] { return tab()->showingFile(); }, 5000));
  EXPECT_FALSE(tab()->reading());
  EXPECT_EQ(tab()->fileHistory()->size(), 3000u);
  const QString info = tab()->Label_TrendInfo->text();
  EXPECT_TRUE(info.contains("3000")) << info.toStdString();
  EXPECT_TRUE(info.contains("1002")) << info.toStdString();  // the damaged line's number
  EXPECT_TRUE(chart()->statisticsText().contains("3000"));
  EXPECT_TRUE(tab()->Button_TrendLive->isEnabled());
  tab()->Button_TrendLive->click();
  EXPECT_FALSE(tab()->showingFile());
}

// Reading runs on a worker thread: the window keeps working, and Cancel stops it.
TEST_F(TrendTest, ReadingAHugeFileCanBeCancelled) {
  writeFile("huge.csv", "1;\r\n2;\r\n");
  ASSERT_TRUE(QFile::resize(path("huge.csv"), qint64{2} << 30));  // sparse
  start();
  tab()->openFile(path("huge.csv"));
  auto* progress = tab()->findChild<QProgressDialog*>(QStringLiteral("TrendProgress"));
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(tab()->reading());
  QPushButton* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  ASSERT_TRUE(WaitUntil([&] { return !tab()->reading(); }, 5000));
  EXPECT_FALSE(tab()->showingFile());
  EXPECT_FALSE(tab()->Label_TrendInfo->text().isEmpty());
}

// The file line in Polish takes the noun's form from the number: 1 rekord, 3 rekordy,
// 13 rekordów, 22 rekordy; the damaged lines likewise.
TEST_F(TrendTest, PolishCountsTakeTheirPluralForms) {
  QFile::copy(QStringLiteral(KL_SOURCE_DIR "/lang/lang.ini"), path("lang.ini"));
  start();
  form_->ComboBoxLanguage->setCurrentIndex(0);
  form_->ComboBoxLanguageChange();
  const struct {
    int records, damaged;
    const char* expected;
  } cases[] = {
      {1, 0, "1 rekord, 0 uszkodzonych linii"},
      {3, 1, "3 rekordy, 1 uszkodzona linia"},
      {13, 2, "13 rekordów, 2 uszkodzone linie"},
      {22, 5, "22 rekordy, 5 uszkodzonych linii"},
  };
  for (const auto& c : cases) {
    QByteArray csv;
    for (int i = 0; i < c.records; ++i) csv += "1,5;\r\n";
    for (int i = 0; i < c.damaged; ++i) csv += "x\r\n";
    writeFile("counts.csv", csv);
    tab()->openFile(path("counts.csv"));
    ASSERT_TRUE(WaitUntil([&] { return !tab()->reading(); }, 5000));
    EXPECT_EQ(tab()->Label_TrendInfo->text().section(QStringLiteral("; "), 0, 0),
              QString::fromUtf8("Plik counts.csv: ") + QString::fromUtf8(c.expected));
  }
}

#ifndef _WIN32
// A FIFO is not read (reading it would wait for a writer): the reading ends at once with
// the file's error, and "Open…" works again.
TEST_F(TrendTest, AFifoIsRefusedAtOnce) {
  const QByteArray fifo = QFile::encodeName(path("pipe.csv"));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  start();
  tab()->openFile(path("pipe.csv"));
  if (!WaitUntil([&] { return !tab()->reading(); }, 10000)) {
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);  // lets the reader go
    if (writer >= 0) ::close(writer);
    FAIL() << "the reader waits on the FIFO";
  }
  EXPECT_FALSE(tab()->showingFile());
  EXPECT_TRUE(tab()->Label_TrendInfo->text().contains("pipe.csv"));
  EXPECT_TRUE(tab()->Button_TrendOpen->isEnabled());
  const auto* progress = tab()->findChild<QProgressDialog*>(QStringLiteral("TrendProgress"));
  EXPECT_TRUE(progress == nullptr || !progress->isVisible());
}
#endif

// A reader that blocks (a hung network file) is given up at once by Cancel and by closing
// the window; what it reads after that is thrown away.
TEST_F(TrendTest, ABlockedReaderNeverHoldsTheWindow) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
  };
  auto gate = std::make_shared<Gate>();
  auto blockingReader = [gate](const std::string&, kl::trend::HistoryStore& store,
                               const kl::trend::ReadOptions&) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    ++gate->running;
    gate->changed.notify_all();
    gate->changed.wait(lock, [&] { return gate->open; });
    store.append(1000, 1, 1, 0);
    --gate->running;
    gate->changed.notify_all();
    return kl::trend::ReadResult{};
  };
  auto waitRunning = [&](int count) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    return gate->changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return gate->running == count; });
  };
  start();
  tab()->setFileReader(blockingReader);
  tab()->openFile(path("first.csv"));
  ASSERT_TRUE(waitRunning(1));
  auto* progress = tab()->findChild<QProgressDialog*>(QStringLiteral("TrendProgress"));
  ASSERT_NE(progress, nullptr);
  progress->findChild<QPushButton*>()->click();
  EXPECT_FALSE(tab()->reading());
  EXPECT_TRUE(tab()->Button_TrendOpen->isEnabled());
  EXPECT_FALSE(tab()->Label_TrendInfo->text().isEmpty());

  tab()->openFile(path("second.csv"));  // another file while the first reader still hangs
  ASSERT_TRUE(waitRunning(2));
  form_.reset();  // closing the window returns with both readers blocked
  {
    const std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();
  EXPECT_TRUE(waitRunning(0));
  Pump();  // nothing they post reaches the closed window
}

}  // namespace
}  // namespace kl::testing
