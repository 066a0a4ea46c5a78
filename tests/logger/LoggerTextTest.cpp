// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's command line, its settings precedence and its status and event lines.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include "Version.h"
#include "logger/core/LoggerOptions.h"
#include "logger/core/RecorderSettings.h"
#include "logger/core/StatusText.h"

namespace kl::logger {
namespace {

using Action = LoggerOptions::Action;

LoggerOptions Parse(std::vector<std::string_view> args) {
  return ParseLoggerOptions(args);
}

TEST(LoggerOptions, ValuesAreTakenInBothForms) {
  const LoggerOptions o =
      Parse({"--config", "a.ini", "--file=/x/log.csv", "--rate", "10 / s.", "--din1-trigger",
             "--columns", "time,outputs", "--decimal-separator=,", "--duration", "2h", "--records",
             "50", "--demo", "--device", "/dev/hidraw3", "--quiet"});
  ASSERT_EQ(o.action, Action::Run) << o.error;
  EXPECT_EQ(o.configFile, "a.ini");
  EXPECT_EQ(o.overrides.fileName, "/x/log.csv");
  EXPECT_EQ(o.overrides.rateIndex, 3);
  EXPECT_EQ(o.overrides.din1Trigger, true);
  ASSERT_TRUE(o.overrides.columns);
  EXPECT_FALSE(o.overrides.columns->date);
  EXPECT_TRUE(o.overrides.columns->time);
  EXPECT_FALSE(o.overrides.columns->recordNumber);
  EXPECT_TRUE(o.overrides.columns->outputs);
  EXPECT_EQ(o.overrides.decimalSeparator, ",");
  EXPECT_EQ(o.duration, std::chrono::hours(2));
  EXPECT_EQ(o.records, 50);
  EXPECT_TRUE(o.demo);
  EXPECT_EQ(o.devicePath, "/dev/hidraw3");
  EXPECT_TRUE(o.quiet);
}

TEST(LoggerOptions, NothingGivenLeavesEverySettingToTheFile) {
  const LoggerOptions o = Parse({});
  EXPECT_EQ(o.action, Action::Run);
  EXPECT_FALSE(o.overrides.fileName || o.overrides.rateIndex || o.overrides.din1Trigger ||
               o.overrides.columns || o.overrides.decimalSeparator || o.duration || o.records);
}

TEST(LoggerOptions, AcceptedValues) {
  struct Case {
    std::vector<std::string_view> args;
    std::function<bool(const LoggerOptions&)> holds;
  };
  const std::vector<Case> cases = {
      {{"--rate", "0"}, [](auto& o) { return o.overrides.rateIndex == 0; }},
      {{"--rate", "8"}, [](auto& o) { return o.overrides.rateIndex == 8; }},
      {{"--rate", "1 / min"}, [](auto& o) { return o.overrides.rateIndex == 6; }},
      {{"--rate", "10/MIN"}, [](auto& o) { return o.overrides.rateIndex == 5; }},
      {{"--rate=100 / s."}, [](auto& o) { return o.overrides.rateIndex == 0; }},
      {{"--din1-trigger=off"}, [](auto& o) { return o.overrides.din1Trigger == false; }},
      {{"--columns", "none"},
       [](auto& o) {
         auto c = *o.overrides.columns;
         return !c.date && !c.time && !c.recordNumber && !c.outputs;
       }},
      {{"--columns", "count,date,time,outputs"},
       [](auto& o) {
         auto c = *o.overrides.columns;
         return c.date && c.time && c.recordNumber && c.outputs;
       }},
      {{"--duration", "90"}, [](auto& o) { return o.duration == std::chrono::seconds(90); }},
      {{"--duration", "15m"}, [](auto& o) { return o.duration == std::chrono::minutes(15); }},
      {{"--duration", "1d"}, [](auto& o) { return o.duration == std::chrono::hours(24); }},
      {{"--records", "2147483647"}, [](auto& o) { return o.records == 2147483647; }},
      {{"--help", "--version"}, [](auto& o) { return o.action == Action::Help; }},
      {{"--version"}, [](auto& o) { return o.action == Action::Version; }},
      {{"--demo=3", "--list"}, [](auto& o) { return o.list && o.demo == 3; }},
      {{"--serial", "A1B2", "--compare-profile", "p.ini"},
       [](auto& o) { return o.serial == "A1B2" && o.profile; }},
      {{"--all", "--compare-profile", "p.ini"}, [](auto& o) { return o.all && o.profile; }},
      {{"--audit=a.csv", "--again", "--provision", "p.ini", "--demo=2"},
       [](auto& o) {
         return o.provision && o.provision->profile == "p.ini" && o.provision->audit == "a.csv" &&
                o.provision->again && o.demo == 2;
       }},
      {{"--device", "/dev/hidraw3", "--load-profile=p.ini", "--demo"},
       [](auto& o) {
         return o.profile && o.profile->kind == profile::ProfileCommand::Kind::Load &&
                o.profile->file == "p.ini" && o.demo && o.devicePath == "/dev/hidraw3";
       }},
      // Help wins over a conflict.
      {{"--save-profile", "p.ini", "--rate", "1", "--help"},
       [](auto& o) { return o.action == Action::Help; }},
  };
  for (const Case& c : cases) {
    const LoggerOptions o = Parse(c.args);
    EXPECT_NE(o.action, Action::Error) << c.args[0] << ": " << o.error;
    EXPECT_TRUE(c.holds(o)) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
  }
}

TEST(LoggerOptions, RefusedValuesGiveOneLineNamingTheArgument) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view mentions;
  };
  const std::vector<Case> cases = {
      {{"--rate", "9"}, "'9' for --rate"},
      {{"--rate", "-1"}, "'-1' for --rate"},
      {{"--rate", "7 / s."}, "'7 / s.' for --rate"},
      {{"--rate", ""}, "'' for --rate"},
      {{"--rate"}, "--rate needs a value"},
      {{"--columns", "date,,time"}, "for --columns"},
      {{"--columns", "none,date"}, "for --columns"},
      {{"--columns", "Date"}, "for --columns"},
      {{"--columns", ""}, "for --columns"},
      {{"--decimal-separator", ";"}, "for --decimal-separator"},
      {{"--duration", "0"}, "for --duration"},
      {{"--duration", "5w"}, "for --duration"},
      {{"--duration", "-5s"}, "for --duration"},
      {{"--duration", "99999999999d"}, "for --duration"},
      {{"--records", "0"}, "for --records"},
      {{"--records", "2147483648"}, "for --records"},
      {{"--records", "12x"}, "for --records"},
      {{"--din1-trigger=maybe"}, "for --din1-trigger"},
      {{"--demo=yes"}, "'yes' for --demo: expected a number of virtual indicators from 1 to 16"},
      {{"--demo=0"}, "for --demo"},
      {{"--demo=17"}, "for --demo"},
      {{"--serial", ""}, "for --serial"},
      // Choices and modes that mean nothing together.
      {{"--serial", "A1", "--device", "/dev/hidraw3"}, "--serial and --device cannot be given"},
      {{"--list", "--rate", "1"}, "--list cannot be used with --rate"},
      {{"--list", "--save-profile", "p.ini"}, "--list cannot be used with --save-profile"},
      {{"--list", "--serial", "A1"}, "--list lists every indicator"},
      {{"--all"}, "--all needs --compare-profile or --load-profile"},
      {{"--all", "--save-profile", "p.ini"}, "--all needs --compare-profile or --load-profile"},
      {{"--all", "--load-profile", "p.ini", "--serial", "A1"}, "--all takes every indicator"},
      {{"--provision", "p.ini"}, "--provision needs --audit FILE"},
      {{"--audit", "a.csv"}, "--audit needs --provision"},
      {{"--again"}, "--again needs --provision"},
      {{"--provision", "p.ini", "--audit", "a.csv", "--file", "x.csv"},
       "--file cannot be used with --provision"},
      {{"--provision", "p.ini", "--audit", "a.csv", "--load-profile", "p.ini"},
       "--provision and --load-profile cannot be given together"},
      {{"--provision", "p.ini", "--audit", "a.csv", "--device", "/dev/hidraw3"},
       "--provision takes every indicator plugged in"},
      {{"--file", ""}, "for --file"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"data.csv"}, "unexpected argument 'data.csv'"},
      {{"--help", "--rate", "x"}, "for --rate"},  // a mistake is reported even beside --help
      {{"--file", "a\nb", "--rate", "x"}, "for --rate"},
      {{"--rate", "\x1b[2J"}, "'\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    const LoggerOptions o = Parse(c.args);
    ASSERT_EQ(o.action, Action::Error) << c.args[0];
    EXPECT_NE(o.error.find(c.mentions), std::string::npos) << o.error;
    EXPECT_TRUE(o.error.starts_with("kl709r-log: ")) << o.error;
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
  }
}

// A value that may hold a secret is never repeated: the option and the reason only.
TEST(LoggerOptions, RefusalsNeverRepeatAValueThatMayHoldASecret) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--mqtt", "mqtt://meter7:Hunter2-Secret@127.0.0.1:1883"},
      {"--mqtt=mqtts://meter7:Hunter2-Secret@broker"},
      {"--mqtt-user", "meter7\tHunter2-Secret"},
      {"--mqtt-password=Hunter2-Secret"},
      {"--mqtt-password-file", std::string_view("Hunter2-Secret\0", 15)},
      {"--mqtt-device-id", "Hunter2-Secret/x"},
  };
  for (const auto& args : cases) {
    const LoggerOptions o = Parse(args);
    ASSERT_EQ(o.action, Action::Error) << args[0];
    EXPECT_EQ(o.error.find("Hunter2"), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("--mqtt"), std::string::npos) << o.error;
  }
  EXPECT_NE(Parse({"--mqtt", "mqtt://u:p@h"}).error.find("must not hold a user or password"),
            std::string::npos);
}

TEST(LoggerOptions, HelpListsEveryOptionOfTheTable) {
  const std::string usage = LoggerUsage();
  for (const OptionInfo& info : OptionTable()) {
    EXPECT_NE(usage.find(std::string(info.name)), std::string::npos) << info.name;
  }
  EXPECT_EQ(LoggerVersion(), std::string("kl709r-log ") + kl::kProgramVersion + "\n");
}

// defaults < settings file < command line, key by key.
TEST(RecorderSettings, FileOverridesDefaultsAndOptionsOverrideTheFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("log.ini").toStdString();
  std::ofstream(path) << "[Options]\r\nFileName=/var/lib/x.csv\r\nDataAcquistionSpeed=4\r\n"
                         "SaveTime=0\r\nSaveOutputs=yes\r\nDIN1trigger=2\r\n"
                         "Checkbox_DataAcquistion=0\r\n[Recorder]\r\nDecimalSeparator=,\r\n";
  RecorderSettings s = DefaultSettings(".");
  ApplySettingsFile(s, ReadSettingsText(path, true).content);
  EXPECT_EQ(s.fileName, "/var/lib/x.csv");
  EXPECT_EQ(s.rateIndex, 4);
  EXPECT_TRUE(s.din1Trigger);          // 2 reads as true
  EXPECT_TRUE(s.columns.date);         // missing: default
  EXPECT_FALSE(s.columns.time);        // from the file
  EXPECT_TRUE(s.columns.outputs);      // "yes" is no number: the value before it stays
  EXPECT_EQ(s.decimalSeparator, ",");  // the recorder's own key

  SettingOverrides o;
  o.rateIndex = 0;
  o.din1Trigger = false;
  o.decimalSeparator = ".";
  ApplyOverrides(s, o);
  EXPECT_EQ(s.fileName, "/var/lib/x.csv");  // not given: the file's
  EXPECT_EQ(s.rateIndex, 0);
  EXPECT_FALSE(s.din1Trigger);
  EXPECT_FALSE(s.columns.time);
  EXPECT_EQ(s.decimalSeparator, ".");
}

TEST(RecorderSettings, MissingFileAndBadSeparatorKeepTheDefaults) {
  RecorderSettings s = DefaultSettings(",");
  const SettingsText missing = ReadSettingsText("/nonexistent/log.ini", false);
  EXPECT_FALSE(missing.error) << "the window's config.ini may be missing";
  ApplySettingsFile(s, missing.content);
  EXPECT_EQ(s.fileName, "data.csv");
  EXPECT_EQ(s.rateIndex, 0);
  EXPECT_FALSE(s.din1Trigger);
  EXPECT_TRUE(s.columns.date && s.columns.time && s.columns.recordNumber && s.columns.outputs);
  EXPECT_EQ(s.decimalSeparator, ",");
  EXPECT_EQ(DefaultSettings("٫").decimalSeparator, ".");  // a separator the CSV cannot hold
}

// The recorder's own settings files take ";" and "#" comment lines; the window's config.ini
// keeps the window's rules, where such a line is a key.
TEST(RecorderSettings, CommentLinesInTheRecordersOwnFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("log.ini").toStdString();
  std::ofstream(path) << "\xEF\xBB\xBF; first line\r\n[Options]\r\n;FileName=/commented.csv\r\n"
                         "  # DataAcquistionSpeed=7\r\nDataAcquistionSpeed=4\r\n[MQTT]\r\n"
                         ";URL=mqtt://broker.example:1883\r\n#User=kl709r\r\n";
  const SettingsText own = ReadSettingsText(path, true);
  ASSERT_FALSE(own.error);
  RecorderSettings s = DefaultSettings(".");
  ApplySettingsFile(s, own.content);
  EXPECT_EQ(s.fileName, "data.csv");
  EXPECT_EQ(s.rateIndex, 4);
  EXPECT_EQ(own.content.find("URL"), std::string::npos);
  EXPECT_NE(own.content.find("[MQTT]"), std::string::npos);

  const SettingsText window = ReadSettingsText(path, false);
  EXPECT_NE(window.content.find(";FileName=/commented.csv"), std::string::npos);
  RecorderSettings w = DefaultSettings(".");
  ApplySettingsFile(w, window.content);
  EXPECT_EQ(w.rateIndex, 4);
}

#ifndef _WIN32  // pipes and permission bits as POSIX has them
// A named settings file must be a regular file that can be read; what it is, is checked
// before it is opened, so a FIFO without a writer is refused at once.
TEST(RecorderSettings, ANamedFileThatIsNoReadableRegularFileIsRefusedWithTheReason) {
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("fifo.ini").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = dir.filePath("locked.ini").toStdString();
  std::ofstream(locked) << "[Options]\r\n";
  ::chmod(locked.c_str(), 0);
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "not a regular file"},
      {dir.path().toStdString(), "not a regular file"},
      {dir.filePath("missing.ini").toStdString(), "No such file"},
      {locked, ::geteuid() == 0 ? "" : "Permission denied"},
  };
  for (const auto& [file, reason] : cases) {
    const SettingsText text = ReadSettingsText(file, true);
    if (reason.empty()) continue;  // root reads any file
    ASSERT_TRUE(text.error) << file;
    EXPECT_NE(text.error->find(reason), std::string::npos) << *text.error;
  }
}
#endif

TEST(StatusText, StatusLineAndEventLine) {
  RecorderStatus s;
  EXPECT_EQ(FormatStatusLine(s),
            "waiting for the indicator | 0 records | 100 / s. | last - | 0 dropped");
  s.link = LinkState::Connected;
  s.firmware = "1.01";
  s.recordsWritten = 1;
  s.rateIndex = 42;  // outside the list: records like its first entry
  s.lastValue = "12,345";
  s.droppedReports = 3;
  s.fileFailing = true;
  EXPECT_EQ(FormatStatusLine(s),
            "connected, firmware 1.01 | 1 record (file not writable) | 100 / s. | last 12,345 | "
            "3 dropped");
  s.din1Trigger = true;
  EXPECT_NE(FormatStatusLine(s).find("| DIN1 edges |"), std::string::npos);
  EXPECT_EQ(FormatEventLine({2026, 3, 5, 9, 5, 7, 42}, "connected"),
            "2026-03-05 09:05:07 connected\n");
}

}  // namespace
}  // namespace kl::logger
