// SPDX-License-Identifier: GPL-3.0-or-later
// kl709r-pc --report from outside, without a display: the page's text as pdftotext reads it
// holds every figure of the data written here, the page as pdftoppm draws it shows the trace
// inside the chart's frame, and files that cannot be read or written end with their codes.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "configuration/core/ValueFormat.h"

namespace kl::report {
namespace {

// Runs the built report program as a child process on a CSV written here, then checks the PDF with
// pdftotext, pdfimages and pdftoppm. Fixture makes the records and CsvOf writes them as
// semicolon-separated lines. ExpectedFigures computes minimum, maximum, mean, sample deviation,
// count and first and last time on its own, and the extracted page text is searched for each.
// run() removes every display variable and sets TZ=UTC with a UTF-8 C locale, so the program must
// work without a display and its times match TimeOf. Each test gets its own QTemporaryDir as
// working directory.
struct Record {
  int minute, second, millisecond;
  double value;  // with three decimals
};

// Ten minutes of a slow wave with three decimals, one record a second, on 05.03.2026 (UTC).
std::vector<Record> Fixture() {
  std::vector<Record> records;
  for (int i = 0; i < 600; ++i) {
    // The value is 10 + 5·sin(i/30), rounded to three decimals, with 7 added at record 321. Record
    // 5 gets 250 ms so that a millisecond time appears. Minute and second come from i, so i = 61
    // is 09:01:01.
    const double value =
        std::round((10 + 5 * std::sin(i / 30.0) + (i == 321 ? 7 : 0)) * 1000) / 1000;
    records.push_back({i / 60, i % 60, i == 5 ? 250 : 0, value});
  }
  return records;
}

// Fields are date;time;number;value;HI;LO; with CRLF endings, unpadded time parts, numbers counted
// from 1 and a decimal comma. For example, record i = 5 gives 5-3-2026;9:0:5:250;6;10,829;HI;LO;.
QByteArray CsvOf(const std::vector<Record>& records) {
  QByteArray csv;
  int number = 0;
  for (const Record& r : records) {
    const std::string value = configuration::FormatValue(r.value, 3, ",");
    csv += QStringLiteral("5-3-2026;9:%1:%2:%3;%4;%5;HI;LO;\r\n")
               .arg(r.minute)
               .arg(r.second)
               .arg(r.millisecond)
               .arg(++number)
               .arg(QString::fromStdString(value))
               .toLatin1();
  }
  return csv;
}

// Zero-padded form; for example, i = 5 gives 05.03.2026 09:00:05.250.
QString TimeOf(const Record& r) {
  return QStringLiteral("05.03.2026 09:%1:%2.%3")
      .arg(r.minute, 2, 10, QLatin1Char('0'))
      .arg(r.second, 2, 10, QLatin1Char('0'))
      .arg(r.millisecond, 3, 10, QLatin1Char('0'));
}

// The figures as the report must show them, computed here the plain way.
QStringList ExpectedFigures(const std::vector<Record>& records) {
  // The first sample at each extreme (min_element and max_element return the first).
  auto byValue = [](const Record& a, const Record& b) { return a.value < b.value; };
  const auto low = std::min_element(records.begin(), records.end(), byValue);
  const auto high = std::max_element(records.begin(), records.end(), byValue);
  double sum = 0;
  for (const Record& r : records) sum += r.value;
  const double mean = sum / static_cast<double>(records.size());
  double squares = 0;
  for (const Record& r : records) squares += (r.value - mean) * (r.value - mean);
  // The divisor is n - 1, the sample standard deviation, so the slice needs at least two records.
  // Mean and deviation are formatted with three decimals and a comma, like the CSV values.
  const double deviation = std::sqrt(squares / static_cast<double>(records.size() - 1));
  auto number = [](double v) {
    return QString::fromStdString(configuration::FormatValue(v, 3, ","));
  };
  // Minimum and maximum carry the time of their first occurrence in brackets. The mean, deviation,
  // record count and first and last times follow, each searched for as a substring.
  return {number(low->value) + QStringLiteral(" (") + TimeOf(*low) + QStringLiteral(")"),
          number(high->value) + QStringLiteral(" (") + TimeOf(*high) + QStringLiteral(")"),
          number(mean),
          number(deviation),
          QString::number(records.size()),
          TimeOf(records.front()),
          TimeOf(records.back())};
}

class ReportProgramTest : public testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  // A failed ASSERT here only leaves this helper; the test goes on.
  void writeCsv(const QString& name, const QByteArray& content) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }

  // Runs the program with no display at all; returns its exit code.
  int run(const QStringList& args, QString* errors = nullptr) {
    QProcess process;
    // Without DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM the program has no window system to use.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_.path());
    // KL_PROGRAM is a macro defined at compile time. The working directory is the temporary
    // folder, so relative names in args resolve there.
    process.start(QStringLiteral(KL_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(30'000));
    if (errors) *errors = QString::fromUtf8(process.readAllStandardError());
    // A crash or a kill gives -1, so it fails tests that expect 0, 1 or 2.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  // Runs a tool from PATH and returns its standard output; a timeout only marks the test as
  // failed.
  static QString tool(const QString& name, const QStringList& args) {
    QProcess process;
    process.start(name, args);
    EXPECT_TRUE(process.waitForFinished(30'000)) << name.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }
  QString pdfText(const QString& pdf) const {
    // -layout keeps the page's columns, so a label and its value stay on one line; the last
    // argument, -, sends the text to standard output.
    return tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  }

  QTemporaryDir dir_;
};

// The whole file is reported with a title in Polish. 600 records one second apart span 0:09:59.
TEST_F(ReportProgramTest, ThePageHoldsEveryFigureOfTheFile) {
  const std::vector<Record> records = Fixture();
  writeCsv(QStringLiteral("tank.csv"), CsvOf(records));
  ASSERT_EQ(run({QStringLiteral("--report"), QStringLiteral("tank.csv"), QStringLiteral("--output"),
                 QStringLiteral("tank.pdf"), QStringLiteral("--title"),
                 QStringLiteral("Próba ciśnienia 7"), QStringLiteral("--language"),
                 QStringLiteral("pl")}),
            0);
  const QString text = pdfText(path(QStringLiteral("tank.pdf")));
  for (const QString& figure : ExpectedFigures(records)) {
    EXPECT_TRUE(text.contains(figure)) << figure.toStdString() << "\n" << text.toStdString();
  }
  const QString size = QString::number(QFileInfo(path(QStringLiteral("tank.csv"))).size());
  // The file line must show the CSV's size in bytes as the file system reports it.
  for (const QString& line : {QStringLiteral("Próba ciśnienia 7"), QStringLiteral("Czas trwania"),
                              QStringLiteral("0:09:59"), QStringLiteral("Odchylenie standardowe"),
                              QStringLiteral("Plik tank.csv (") + size + QStringLiteral(" B)"),
                              QStringLiteral("Sprawdził:"), QStringLiteral("KL709R-PC")}) {
    EXPECT_TRUE(text.contains(line)) << line.toStdString();
  }
  // No configuration is known from a file; no thresholds either.
  EXPECT_FALSE(text.contains(QStringLiteral("Konfiguracja")));
  EXPECT_FALSE(text.contains(QStringLiteral("P1")));
}

// The bare --from takes the file's day, while --to has a full date. 09:02:00 to 09:06:30 covers
// records 120 through 390 inclusive, 271 records lasting 0:04:30, and the figures are computed
// again from that slice.
TEST_F(ReportProgramTest, APartOfTheFileInEnglish) {
  const std::vector<Record> records = Fixture();
  writeCsv(QStringLiteral("tank.csv"), CsvOf(records));
  ASSERT_EQ(run({QStringLiteral("--report"), QStringLiteral("tank.csv"), QStringLiteral("--output"),
                 QStringLiteral("part.pdf"), QStringLiteral("--from"), QStringLiteral("09:02:00"),
                 QStringLiteral("--to"), QStringLiteral("2026-03-05T09:06:30"),
                 QStringLiteral("--language"), QStringLiteral("en")}),
            0);
  const std::vector<Record> part(records.begin() + 120, records.begin() + 391);
  const QString text = pdfText(path(QStringLiteral("part.pdf")));
  for (const QString& figure : ExpectedFigures(part)) {
    EXPECT_TRUE(text.contains(figure)) << figure.toStdString() << "\n" << text.toStdString();
  }
  for (const QString& line :
       {QStringLiteral("Measurement report"), QStringLiteral("Standard deviation"),
        QStringLiteral("0:04:30"), QStringLiteral("Checked by:")}) {
    EXPECT_TRUE(text.contains(line)) << line.toStdString();
  }
}

// The chart is drawn, not pasted: no picture in the PDF, and the trace's blue lies inside
// the grey frame of the plot, across most of its width.
TEST_F(ReportProgramTest, TheTraceIsDrawnInsideTheChartFrame) {
  writeCsv(QStringLiteral("tank.csv"), CsvOf(Fixture()));
  ASSERT_EQ(run({QStringLiteral("--report"), QStringLiteral("tank.csv"), QStringLiteral("--output"),
                 QStringLiteral("tank.pdf")}),
            0);
  const QString images = tool(QStringLiteral("pdfimages"),
                              {QStringLiteral("-list"), path(QStringLiteral("tank.pdf"))});
  // The two lines are the column titles and the dashed rule beneath them, so no image is listed.
  EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2)
      << images.toStdString();  // the header only
  // -singlefile renders the first page to page.png without a page-number suffix, at 144 dpi.
  tool(QStringLiteral("pdftoppm"),
       {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"),
        QStringLiteral("-singlefile"), path(QStringLiteral("tank.pdf")),
        path(QStringLiteral("page"))});
  const QImage page(path(QStringLiteral("page.png")));
  ASSERT_FALSE(page.isNull());
  // The frame: the longest runs of its grey, across and down.
  auto frameGrey = [](QRgb c) {
    return std::abs(qRed(c) - 160) < 30 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
  };
  auto traceBlue = [](QRgb c) {
    return qBlue(c) > 140 && qRed(c) < 120 && qBlue(c) - qRed(c) > 80;
  };
  int top = -1, bottom = -1, left = page.width(), right = -1;
  // A row counts as frame edge when its longest grey run is over half the page width. top and
  // bottom are the first and last such rows, left and right the outer ends of their runs; end is
  // the last pixel of the best run.
  for (int y = 0; y < page.height(); ++y) {
    int run = 0, best = 0, end = 0;
    for (int x = 0; x < page.width(); ++x) {
      run = frameGrey(page.pixel(x, y)) ? run + 1 : 0;
      if (run > best) best = run, end = x;
    }
    if (best > page.width() / 2) {
      if (top < 0) top = y;
      bottom = y;
      left = std::min(left, end - best + 1);
      right = std::max(right, end);
    }
  }
  // The frame found must be more than 100 pixel rows tall before the trace is judged.
  ASSERT_GT(bottom - top, 100) << "no chart frame found";
  int inside = 0, outside = 0, first = page.width(), last = -1;
  // Every blue pixel counts as inside when it lies strictly within the frame edges, otherwise as
  // outside; the leftmost and rightmost blue columns are kept.
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (!traceBlue(page.pixel(x, y))) continue;
      const bool in = x > left && x < right && y > top && y < bottom;
      (in ? inside : outside)++;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  // The trace must span over nine tenths of the frame width; for example, a frame from x = 100 to
  // 1100 needs last - first > 900.
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(last - first, (right - left) * 9 / 10);
}

// Unreadable input, unwritable output and an empty time range end with code 1. Usage mistakes,
// such as --to 09:04 before --from 09:05, end with code 2. Each case's standard error must contain
// its message.
TEST_F(ReportProgramTest, WhatCannotBeReadOrWrittenEndsWithItsCode) {
  writeCsv(QStringLiteral("tank.csv"), CsvOf(Fixture()));
  // Two FIFOs serve as input and output names that are not regular files.
  ASSERT_EQ(::mkfifo(path(QStringLiteral("in.fifo")).toLocal8Bit().constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(path(QStringLiteral("out.fifo")).toLocal8Bit().constData(), 0600), 0);
  const QString csv = QStringLiteral("tank.csv");
  const struct {
    QStringList args;
    int code;
    const char* message;
  } cases[] = {
      {{QStringLiteral("--report"), QStringLiteral("missing.csv"), QStringLiteral("--output"),
        QStringLiteral("r.pdf")},
       1,
       "cannot read missing.csv"},
      {{QStringLiteral("--report"), QStringLiteral("in.fifo"), QStringLiteral("--output"),
        QStringLiteral("r.pdf")},
       1,
       "not a regular file"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("gone/r.pdf")},
       1,
       "the folder does not exist"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("out.fifo")},
       1,
       "not a regular file"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("/dev/null")},
       1,
       "not a regular file"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("r.pdf"),
        QStringLiteral("--from"), QStringLiteral("2020-01-01"), QStringLiteral("--to"),
        QStringLiteral("2020-01-02")},
       1,
       "no record in the time range"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("r.pdf"),
        QStringLiteral("--from"), QStringLiteral("09:05"), QStringLiteral("--to"),
        QStringLiteral("09:04")},
       2,
       "--to lies before --from"},
      {{QStringLiteral("--report"), csv}, 2, "needs --output"},
      {{QStringLiteral("--report"), csv, QStringLiteral("--output"), QStringLiteral("r.pdf"),
        QStringLiteral("--demo")},
       2,
       "unknown option '--demo'"},
  };
  for (const auto& c : cases) {
    QString errors;
    EXPECT_EQ(run(c.args, &errors), c.code) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(errors.contains(QString::fromUtf8(c.message))) << errors.toStdString();
  }
  // Nothing was made under any name, and the FIFO is still one.
  struct stat info {};
  ASSERT_EQ(::lstat(path(QStringLiteral("out.fifo")).toLocal8Bit().constData(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // Hidden and system entries are listed too, so any file a refused run left behind would show up;
  // only the three entries made here may remain.
  EXPECT_EQ(QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("in.fifo"), QStringLiteral("out.fifo"),
                         QStringLiteral("tank.csv")}));
}

}  // namespace
}  // namespace kl::report
