// SPDX-License-Identifier: GPL-3.0-or-later
// kl709r-log: records the indicator's measurements without a window, for a service or a
// terminal. Qt Core's event loop only: it needs no display.
//
// With a profile option it instead saves, compares or loads the indicator's configuration.
//
// Exit codes: 0 normal end (a termination signal, --records or --duration reached; a profile
// saved, equal, or loaded and verified), 1 runtime failure, 2 usage error (reported before
// anything is opened), 3 the indicator's configuration differs from the profile.

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/virtual/DemoController.h"
#include "logger/app/ConsoleOutput.h"
#include "logger/core/LoggerOptions.h"
#include "logger/core/MqttOutput.h"
#include "logger/core/ProfileRun.h"
#include "logger/core/Recorder.h"
#include "logger/core/RecorderSettings.h"
#include "logger/core/StatusFeed.h"
#include "shell/core/AppInfo.h"
#include "shell/core/AppPaths.h"
#include "shell/core/CommandLine.h"
#include "shell/core/DurableFile.h"
#include "shell/core/TerminationSignals.h"
#ifdef KL_WITH_HTTP
#include "logger/app/StatusServer.h"
#endif

namespace {

using kl::logger::LoggerOptions;

constexpr int kExitRuntimeFailure = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return kExitUsage;
}

// The settings file: the one named, or the window's config.ini found by the window's rules.
std::filesystem::path SettingsFile(const LoggerOptions& options) {
  if (options.configFile) return std::filesystem::path(*options.configFile);
  return kl::shell::LocateConfigFile(
      QCoreApplication::applicationDirPath().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
}

// Each line of the text on the stream; named: after the program's name.
void PrintLines(std::FILE* stream, const std::string& text, bool named) {
  const std::string prefix = named ? std::string(kl::logger::kLoggerName) + ": " : "";
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::fprintf(stream, "%s%s\n", prefix.c_str(), text.substr(start, end - start).c_str());
  }
}

// The status page and metrics, when asked for: fed through the recorder's observer, before
// the MQTT output. A server that cannot listen is a warning; recording goes on.
#ifdef KL_WITH_HTTP
std::unique_ptr<kl::logger::StatusServer> StartStatusServer(const LoggerOptions& options,
                                                            std::string_view settingsText,
                                                            kl::logger::Recorder& recorder,
                                                            kl::logger::ConsoleOutput& output) {
  const kl::logger::HttpSetup setup = kl::logger::ReadHttpSetup(settingsText, options.http);
  for (const std::string& warning : setup.warnings) output.event(true, "HTTP: " + warning);
  if (!setup.listen) return nullptr;
  const std::filesystem::path exeDir = QCoreApplication::applicationDirPath().toStdString();
  const std::filesystem::path languageFile =
      kl::shell::ChooseLanguageFile(exeDir, std::filesystem::is_regular_file(exeDir / "lang.ini"),
                                    kl::shell::InstalledDataDir(exeDir));
  auto server = std::make_unique<kl::logger::StatusServer>(
      recorder, setup, languageFile, kl::logger::WindowLanguageSection(settingsText));
  if (const auto error = server->start()) {
    output.event(true, "HTTP: cannot serve the status page at " + *error);
    return nullptr;
  }
  output.event(false, "status page and metrics at http://" + setup.listen->text() + "/");
  return server;
}
#endif

std::unique_ptr<kl::logger::MqttOutput> StartMqtt(const kl::logger::MqttSetup& setup,
                                                  kl::logger::Recorder& recorder,
                                                  kl::logger::ConsoleOutput& output) {
  if (!setup.enabled) return nullptr;
  auto mqtt = std::make_unique<kl::logger::MqttOutput>(
      setup.settings, setup.password,
      [&output](bool warning, const std::string& text) { output.event(warning, text); });
  recorder.addRecordObserver(mqtt.get());
  mqtt->start();
  return mqtt;
}

// --duration: the recorder stops when the timer runs out.
void StopAfter(QTimer& deadline, std::chrono::milliseconds duration,
               kl::logger::Recorder& recorder) {
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.setInterval(duration);
  QObject::connect(&deadline, &QTimer::timeout, &recorder,
                   [&recorder] { recorder.stop("duration reached"); });
  deadline.start();
}

int Record(int argc, char* argv[], const LoggerOptions& options);

// A profile operation: the profile is checked before any device is looked for.
int RunProfile(int argc, char* argv[], const LoggerOptions& options) {
  QCoreApplication app(argc, argv);
  kl::logger::ProfileRun run(options.profile->kind, options.profile->file);
  if (run.checkProfile()) {
    if (options.devicePath) run.setDevicePath(*options.devicePath);
    QObject::connect(&run, &kl::logger::ProfileRun::finished, &app,
                     [] { QCoreApplication::exit(0); });
    run.start(kl::hid::CreateController(options.demo));
    app.exec();
  }
  PrintLines(stdout, run.output(), false);
  PrintLines(stderr, run.errors(), true);
  return run.exitCode();
}

int Run(int argc, char* argv[]) {
  const std::vector<std::string> raw(argv + 1, argv + argc);
  const std::vector<std::string_view> args(raw.begin(), raw.end());
  const LoggerOptions options = kl::logger::ParseLoggerOptions(args);
  switch (options.action) {
    case LoggerOptions::Action::Error:
      return UsageError(options.error);
    case LoggerOptions::Action::Help:
      std::fputs(kl::logger::LoggerUsage().c_str(), stdout);
      return 0;
    case LoggerOptions::Action::Version:
      std::fputs(kl::logger::LoggerVersion().c_str(), stdout);
      return 0;
    case LoggerOptions::Action::Run:
      break;
  }
  if (options.profile) return RunProfile(argc, argv, options);
#ifndef KL_WITH_HTTP
  if (options.http)
    return UsageError(std::string(kl::logger::kLoggerName) +
                      ": --http: this build has no status server");
#endif
  return Record(argc, argv, options);
}

// Recording until a signal, the duration or the record limit ends it.
int Record(int argc, char* argv[], const LoggerOptions& options) {
  // Qt's own event loop rather than GLib's: the recorder wakes at every input report, and
  // GLib's loop spends more system calls and locking on each wake-up than Qt's.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  // The window's name, so that the window's config.ini is found in the same folder.
  QCoreApplication::setApplicationName(QString::fromLatin1(kl::kProgramCommand));
  const std::filesystem::path settingsFile = SettingsFile(options);
  const kl::logger::SettingsText settingsText =
      kl::logger::ReadSettingsText(settingsFile, options.configFile.has_value());
  if (settingsText.error) {
    return UsageError(std::string(kl::logger::kLoggerName) + ": cannot read the settings file '" +
                      kl::shell::PrintableArgument(kl::shell::Utf8Path(settingsFile)) +
                      "': " + *settingsText.error);
  }
  const QString point = QLocale::system().decimalPoint();
  kl::logger::RecorderSettings settings = kl::logger::DefaultSettings(point.toStdString());
  kl::logger::ApplySettingsFile(settings, settingsText.content);
  kl::logger::ApplyOverrides(settings, options.overrides);
  const kl::logger::MqttSetup mqttSetup =
      kl::logger::ReadMqttSetup(settingsText.content, kl::shell::Utf8Path(settingsFile),
                                options.mqtt, kl::publish::ProcessEnvironment);

  kl::shell::TerminationSignals termination;
  if (!termination.active()) {
    std::fprintf(stderr, "%s: cannot catch the termination signals\n",
                 kl::logger::kLoggerName.data());
    return kExitRuntimeFailure;
  }

  kl::logger::Recorder recorder(kl::hid::CreateController(options.demo), settings);
  kl::logger::ConsoleOutput output(options.quiet, [&recorder] { return recorder.status(); });
  recorder.setEventSink(
      [&output](bool warning, const std::string& text) { output.event(warning, text); });
  for (const std::string& warning : mqttSetup.warnings) output.event(true, "MQTT: " + warning);
  std::unique_ptr<kl::logger::MqttOutput> mqtt = StartMqtt(mqttSetup, recorder, output);
#ifdef KL_WITH_HTTP
  auto statusServer = StartStatusServer(options, settingsText.content, recorder, output);
  if (statusServer) {
    if (mqtt) statusServer->feed().setPublisherStats([&mqtt] { return mqtt->stats(); });
    recorder.addRecordObserver(&statusServer->feed());
  }
#endif
  recorder.setRecordLimit(options.records);
  if (options.devicePath) recorder.setDevicePath(*options.devicePath);

  QObject::connect(
      &termination, &kl::shell::TerminationSignals::requested, &recorder,
      [&recorder](int number) { recorder.stop(kl::shell::TerminationSignals::Name(number)); });
  QTimer deadline;
  if (options.duration) StopAfter(deadline, *options.duration, recorder);
  QObject::connect(&recorder, &kl::logger::Recorder::finished, &app, [&] {
    recorder.clearRecordObservers();
#ifdef KL_WITH_HTTP
    if (statusServer) statusServer->finish();
#endif
    if (mqtt) mqtt->stop();
    output.finish();
    QCoreApplication::exit(0);
  });
  recorder.start();
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  kl::shell::IgnoreBrokenPipes();
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kl::logger::kLoggerName.data(), e.what());
    return kExitRuntimeFailure;
  }
}
