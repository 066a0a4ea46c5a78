// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ui/ReportCommandRun.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <filesystem>

#include "report/ui/ReportJob.h"
#include "report/ui/ReportPage.h"
#include "shell/core/AppInfo.h"
#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/LanguageFile.h"
#include "shell/core/SettingsKeys.h"
#include "trend/core/RecordedFile.h"

namespace kl::report {
namespace {

// The language file's section: the option's, else the window's choice in config.ini.
std::string LanguageSection(const ReportOptions& options, const shell::AppPaths& paths) {
  // Makes a report from a recorded file without a window, all on the calling thread. The file is
  // read into a fresh history and narrowed to the --from/--to range. A ReportJob is then filled
  // with texts from the language file and with the file's name, size source and number format.
  // chartMaker then draws the chart, and the PDF is written to the output path. Failures go to
  // stderr through Fail and return 1 for reading, an empty range or writing, and 2 for times that
  // make no range.
  if (options.language) {
    // Any language value other than "pl" selects the English section.
    return std::string(*options.language == "pl" ? shell::kPolishSection : shell::kEnglishSection);
  }
  namespace keys = shell::settings;
  // Without the option, the language index stored in the settings file, or its default, picks the
  // section.
  const shell::IniFile ini(paths.configFile, paths.startingValues);
  return std::string(shell::LanguageSectionAt(
      ini.readInteger(keys::kSection, keys::kLanguage, keys::kLanguageDefault)));
}

void Fail(const std::string& what) {
  // Each line is prefixed with the program's command name, e.g. "<command>: cannot read data.csv:
  // <reason>".
  std::fprintf(stderr, "%s: %s\n", kProgramCommand, what.c_str());
}

// The day a file's records without a date belong to: the day it was last changed.
trend::CalendarDay FileDay(const QString& path) {
  // The file's last-modified local date gives undated records their day.
  const QDate day = QFileInfo(path).lastModified().date();
  return {day.year(), day.month(), day.day()};
}

}  // namespace

int RunReportCommand(const ReportOptions& options, const shell::AppPaths& paths,
                     const ReportChartMaker& chartMaker) {
  const std::filesystem::path input = shell::PathFromUtf8(options.input);
  auto history = std::make_shared<trend::HistoryStore>();
  trend::ReadOptions readOptions;
  readOptions.undatedDay = FileDay(QString::fromStdString(options.input));
  const trend::ReadResult read = trend::ReadRecordedFile(
      QFile::encodeName(QString::fromStdString(options.input)).toStdString(), *history,
      readOptions);
  if (!read.error.empty()) {
    Fail("cannot read " + options.input + ": " + read.error);
    return 1;
  }
  // By default the whole file is covered; t1 is one past the last time because the range is
  // half-open, so times 1000..5000 give [1000, 5001).
  double t0 = static_cast<double>(history->firstTime()),
         t1 = static_cast<double>(history->lastTime()) + 1;
  if (options.from) {
    // The file's first time is the reference for resolving the option; a time that cannot be
    // resolved ends with code 2.
    const auto from = ResolveReportTime(*options.from, history->firstTime());
    if (!from) return Fail("--from: no such local time"), 2;
    t0 = static_cast<double>(*from);
  }
  if (options.to) {
    const auto to = ResolveReportTime(*options.to, history->firstTime());
    if (!to) return Fail("--to: no such local time"), 2;
    // --to is inclusive, so one is added as for the default end.
    t1 = static_cast<double>(*to) + 1;
  }
  // --from and --to at the same millisecond give t1 = t0 + 1 and pass; an earlier --to fails with
  // code 2.
  if (t1 <= t0) return Fail("--to lies before --from"), 2;

  ReportJob job;
  job.history = history;
  // This fills the job's period with the first and last sample times inside [t0, t1).
  if (!PeriodOf(*history, t0, t1, job.input.from, job.input.to)) {
    Fail(options.input + " holds no record in the time range");
    return 1;
  }
  const shell::LanguageFile language(paths.languageFile);
  const std::string section = LanguageSection(options, paths);
  // The lambda captures language and section by reference, but TextTable calls it only inside its
  // constructor and keeps copies of the strings.
  job.texts = TextTable([&](const char* key, const char* fallback) {
    return QString::fromStdString(language.translate(section, key, fallback));
  });
  // Without --title, the default title is used in the chosen language.
  job.input.title = options.title ? *options.title : job.texts.text(kDefaultTitle);
  job.input.source.isFile = true;
  job.input.source.fileName = shell::Utf8Path(input.filename());
  job.sourceFile = input;
  job.input.decimals = read.valueDecimals;
  // The file's own decimal separator, else the locale's.
  const QString point = QLocale::system().decimalPoint();
  // A file whose values use ',' gives ","; a file without a separator falls back to the locale's,
  // then to ".".
  job.input.decimalSeparator = read.valueSeparator != 0 ? std::string(1, read.valueSeparator)
                               : point.isEmpty()        ? std::string(".")
                                                        : point.toStdString();
  // The chart is made and used on this thread, with no worker.
  const ChartDrawer chart = chartMaker(job);
  const WriteOutcome outcome =
      WriteReport(job, chart, QPageSize(ReportPageSizeFor(QLocale::system())), options.output);
  if (!outcome.written) {
    Fail("cannot write " + options.output + ": " + outcome.reason);
    return 1;
  }
  return 0;
}

}  // namespace kl::report
