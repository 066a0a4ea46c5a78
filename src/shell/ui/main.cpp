// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the application object, the one window, the message loop.

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/virtual/DemoController.h"
#include "report/core/ReportCommandLine.h"
#include "report/ui/ReportCommandRun.h"
#include "shell/core/AppInfo.h"
#include "shell/core/AppPaths.h"
#include "shell/core/CommandLine.h"
#include "shell/core/DisplayCheck.h"
#include "shell/core/TerminationSignals.h"
#include "shell/ui/QtStartGuard.h"
#include "shell/ui/TForm1.h"
#include "trend/ui/ReportChart.h"
#include "widgets/ui/ControlFactory.h"

namespace {

kl::shell::CommandLine Parse(const std::vector<std::string>& storage) {
  std::vector<std::string_view> args(storage.begin(), storage.end());
  return kl::shell::ParseCommandLine(args);
}

// Prints help, version or an error; returns the exit code, or -1 to run the window.
int HandleOptions(const kl::shell::CommandLine& options) {
  switch (options.action) {
    case kl::shell::CommandLine::Action::Help:
      std::fputs(kl::shell::UsageText().c_str(), stdout);
      return 0;
    case kl::shell::CommandLine::Action::Version:
      std::fputs(kl::shell::VersionText().c_str(), stdout);
      return 0;
    case kl::shell::CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n%s", options.error.c_str(), kl::shell::UsageText().c_str());
      return 2;
    case kl::shell::CommandLine::Action::Run:
      break;
  }
  return -1;
}

// Qt takes options of its own, each written with a single dash (-platform, -style ...).
bool MayBeQtOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && arg[1] != '-';
}

kl::shell::AppPaths ProgramPaths() {
  // From UTF-16 to the platform's own path encoding, so that every name survives.
  return kl::shell::ResolveAppPaths(
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()),
      kl::shell::DefaultUserConfigDir());
}

// --report: the page from a recorded file, with no window and no display (Qt's offscreen
// platform draws the fonts and the chart). Returns -1 when the command line asks for no report.
int RunReport(int argc, char* argv[], const std::vector<std::string>& raw) {
  const std::vector<std::string_view> views(raw.begin(), raw.end());
  const kl::report::ReportCommand command = kl::report::ParseReportCommand(views);
  if (command.kind == kl::report::ReportCommand::Kind::None) return -1;
  if (command.kind == kl::report::ReportCommand::Kind::Error) {
    std::fprintf(stderr, "%s\n%s", command.error.c_str(), kl::shell::UsageText().c_str());
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  // Qt's arguments as UTF-16, so that every file name survives on every platform.
  std::vector<std::string> storage;
  for (const QString& arg : app.arguments().mid(1)) storage.push_back(arg.toStdString());
  const std::vector<std::string_view> args(storage.begin(), storage.end());
  const kl::report::ReportCommand parsed = kl::report::ParseReportCommand(args);
  return kl::report::RunReportCommand(parsed.options, ProgramPaths(), kl::trend::MakeReportChart);
}

int Run(int argc, char* argv[]) {
  // Help, version and errors in our own options need no display: answer them before Qt starts.
  const std::vector<std::string> raw(argv + 1, argv + argc);
  if (const int code = RunReport(argc, argv, raw); code >= 0) return code;
  const kl::shell::CommandLine early = Parse(raw);
  // An error about what may be a Qt option is decided once Qt has taken its own options.
  if (early.action != kl::shell::CommandLine::Action::Error || !MayBeQtOption(early.argument)) {
    if (const int code = HandleOptions(early); code >= 0) return code;
  }
  // Without a display Qt would abort: say so in one line, and how to run the program instead.
  const kl::shell::DisplayCheck display =
      kl::shell::CheckDisplay(raw, [](const char* name) { return std::getenv(name); });
  if (!display.missing.empty()) {
    std::fprintf(stderr, "%s\n", display.missing.c_str());
    return 1;
  }
  kl::ui::QtStartGuard startGuard(display.unusable);  // a display that cannot be used
  QApplication app(argc, argv);
  startGuard.release();
  kl::ui::SetApplicationFont();
  std::vector<std::string> storage;
  for (const QString& arg : app.arguments().mid(1)) storage.push_back(arg.toStdString());
  const kl::shell::CommandLine options = Parse(storage);
  if (const int code = HandleOptions(options); code >= 0) return code;
  TForm1 form(ProgramPaths(), kl::hid::CreateController(options.demo));
  form.show();
  // kill, Ctrl+C, a closed terminal, a logout: each closes the window as the user would, so
  // the settings are written. Open dialogs close first, as if cancelled.
  kl::shell::TerminationSignals termination;
  QObject::connect(&termination, &kl::shell::TerminationSignals::requested, &app,
                   &QApplication::closeAllWindows);
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // A write never ends the program: to a reader that has gone it fails like any failed write.
  kl::shell::IgnoreBrokenPipes();
  QCoreApplication::setApplicationName(QString::fromLatin1(kl::kProgramCommand));
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Shown like any other escaped exception; the program still ends normally.
    if (QApplication::instance()) {
      QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                            QString::fromUtf8(e.what()));
    } else {
      std::fprintf(stderr, "%s: %s\n", kl::kProgramCommand, e.what());
    }
    return 0;
  }
}
