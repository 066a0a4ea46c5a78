// SPDX-License-Identifier: GPL-3.0-or-later
// The built kl709r-log from outside: help without a display, usage errors before anything is
// opened, the end on each termination signal with whole lines, the stop conditions, and the
// profile operations with their exit codes.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>

#include "LoggerTestSupport.h"
#include "Version.h"
#include "configuration/core/Profile.h"
#include "device/virtual/VirtualIndicatorModel.h"

namespace kl::logger {
namespace {

using test::Lines;
using test::ReadAll;
using test::WaitUntil;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(config().toStdString()) << "";  // the defaults: every column, "100 / s."
  }
  QString config() const { return dir_.filePath("empty.ini"); }
  QString log() const { return dir_.filePath("log.csv"); }

  // Starts the program with no display at all.
  void start(const QStringList& args) {
    // The copied environment drops every display variable, so any run that needed a window system
    // would fail here; the tests thereby show that the command-line paths work headless.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(KL_LOGGER_BINARY), args);
    // This only confirms the launch; the end of the run is awaited separately through ended().
    ASSERT_TRUE(process_.waitForStarted());
  }
  bool ended(int timeoutMs = 10000) {
    // Polls until the process is no longer running; false means it was still running after
    // timeoutMs, 10 s by default.
    return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
  }
  // readAllStandardError drains the buffer, so each test reads it once per run, and a later call
  // returns only what arrived after the earlier one.
  std::string errors() { return process_.readAllStandardError().toStdString(); }

  // Every line whole and numbered 1, 2, ... (the record number is the third column).
  static void ExpectWholeNumberedLines(const std::string& text, std::size_t atLeast) {
    bool whole = false;
    // Through whole, Lines tells whether the text ends at a line break, as the message below
    // expects.
    const auto lines = Lines(text, &whole);
    EXPECT_TRUE(whole) << "the file ends inside a line";
    ASSERT_GE(lines.size(), atLeast);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The record number sits between the second and third separator. For example, in
      // "d;t;7;1.00;HI;LO;" the first ';' is at 1, the second at 3 and the third at 5, so
      // substr(4, 1) gives "7".
      const std::size_t second = lines[i].find(';', lines[i].find(';') + 1);
      const std::size_t third = lines[i].find(';', second + 1);
      ASSERT_NE(third, std::string::npos) << lines[i];
      // Comparing with i + 1 requires numbering from 1 with no gap and no repeat.
      EXPECT_EQ(lines[i].substr(second + 1, third - second - 1), std::to_string(i + 1));
      // The last two fields must each be HI or LO, in any combination, and be followed by the
      // closing ';'. Only a line written to its end passes.
      EXPECT_TRUE(lines[i].ends_with(";HI;LO;") || lines[i].ends_with(";LO;LO;") ||
                  lines[i].ends_with(";HI;HI;") || lines[i].ends_with(";LO;HI;"))
          << lines[i];
    }
  }

  QTemporaryDir dir_;
  // One QProcess serves every start() within a test, so each run is read and awaited before the
  // next one begins.
  QProcess process_;
};

TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay) {
  start({"--help"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(process_.exitCode(), 0);
  EXPECT_TRUE(process_.readAllStandardOutput().startsWith("Usage: kl709r-log"));
  start({"--version"});
  ASSERT_TRUE(ended());
  // Exactly the program name, the version constant and one newline, with nothing else on standard
  // output.
  EXPECT_EQ(process_.readAllStandardOutput(),
            QByteArray("kl709r-log ") + kl::kProgramVersion + "\n");
}

TEST_F(ProgramTest, UsageErrorsExitWithTwoBeforeAnythingIsOpened) {
  // A FIFO without a writer as the settings file: refused at once, never opened for reading.
  ASSERT_EQ(::mkfifo(dir_.filePath("fifo.ini").toLocal8Bit().constData(), 0600), 0);
  // Each list adds one option or file that must be refused as a usage error. The FIFO case would
  // block if the program opened the FIFO for reading.
  const QStringList cases[] = {
      {"--config", dir_.filePath("fifo.ini")},
      {"--config", dir_.path()},
      {"--rate", "11"},
      {"--columns", "date,value"},
      {"--records", "0"},
      {"--bogus"},
      {"--config", dir_.filePath("missing.ini")},
  };
  for (const QStringList& bad : cases) {
    // --file is given each time so that the absence of the log can show the refusal came before it
    // was opened.
    start(QStringList{"--demo", "--file", log()} + bad);
    ASSERT_TRUE(ended());
    // NormalExit separates a deliberate exit code from an end by signal or crash.
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 2) << bad.join(' ').toStdString();
    const std::string err = errors();
    // The diagnosis must be exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(QFile::exists(log()));
  }
}

// The service's shipped log.ini, as shipped and with its [MQTT] lines uncommented as the README
// says: no setting is refused or unknown (its commented lines are comments).
TEST_F(ProgramTest, TheShippedServiceSettingsStartWithoutAWarning) {
  std::string shipped = ReadAll(QStringLiteral(KL_SHIPPED_LOG_INI));
  ASSERT_NE(shipped.find("FileName=/var/lib/kl709r-pc/data.csv"), std::string::npos);
  // 27 is the length of the shipped path. Replacing it moves the log into the temporary folder,
  // where the run can write it.
  shipped.replace(shipped.find("/var/lib/kl709r-pc/data.csv"), 27, log().toStdString());
  std::ofstream(dir_.filePath("pw").toStdString()) << "secret\n";
  ::chmod(dir_.filePath("pw").toLocal8Bit().constData(), 0600);
  std::string uncommented = shipped;
  for (const char* key : {"URL=", "CaFile=", "User=", "PasswordFile=", "DeviceId="}) {
    const std::size_t at = uncommented.find(std::string(";") + key);
    ASSERT_NE(at, std::string::npos) << key;
    // This removes only the ';' in front of the key, which turns the commented line into a
    // setting. The assertion fails if the shipped file lacks any of these commented keys.
    uncommented.erase(at, 1);
  }
  // Reachable names only: a broker nobody answers at, files that exist.
  const auto set = [&](const std::string& key, const std::string& value) {
    // Searching for the key after a newline and adding 1 gives the start of that line. The value
    // runs up to the next CR or LF, so the line's own ending is kept.
    const std::size_t at = uncommented.find("\n" + key) + 1;
    uncommented.replace(at, uncommented.find_first_of("\r\n", at) - at, key + value);
  };
  set("URL=", "mqtt://127.0.0.1:1");
  set("CaFile=", KL_SHIPPED_LOG_INI);
  set("PasswordFile=", dir_.filePath("pw").toStdString());
  for (const std::string& text : {shipped, uncommented}) {
    // Written in binary so that the file's line endings stay as they are.
    std::ofstream(dir_.filePath("log.ini").toStdString(), std::ios::binary) << text;
    QFile::remove(log());
    // --records 3 lets each run end by itself, and the removal above makes the count of 3 lines
    // belong to this run alone.
    start({"--demo", "--config", dir_.filePath("log.ini"), "--records", "3"});
    ASSERT_TRUE(ended());
    EXPECT_EQ(process_.exitCode(), 0);
    const std::string err = errors();
    EXPECT_EQ(err.find("log.ini:"), std::string::npos) << err;
    EXPECT_EQ(err.find("unknown setting"), std::string::npos) << err;
    // The absence of any warning is required only of the text as shipped. The uncommented one must
    // merely have no refused or unknown setting.
    if (text == shipped) {
      EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    }
    EXPECT_EQ(Lines(ReadAll(log())).size(), 3u);
  }
}

TEST_F(ProgramTest, EachTerminationSignalEndsCleanlyWithWholeLines) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    QFile::remove(log());
    start({"--demo", "--config", config(), "--file", log()});
    // Waiting for 30 lines makes the signal arrive while records are being written.
    ASSERT_TRUE(WaitUntil([&] { return Lines(ReadAll(log())).size() >= 30; }));
    ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), signal), 0);
    ASSERT_TRUE(ended());
    // A normal exit with code 0 shows that the program handled the signal and ended itself rather
    // than being killed by it.
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(process_.exitCode(), 0) << signal;
    ExpectWholeNumberedLines(ReadAll(log()), 30);
    const std::string err = errors();
    // "stopped (SIG" matches whichever signal name is reported.
    EXPECT_NE(err.find("stopped (SIG"), std::string::npos) << err;
    EXPECT_NE(err.find("indicator connected"), std::string::npos) << err;
  }
}

TEST_F(ProgramTest, RecordsStopsAfterExactlyThatMany) {
  start({"--demo", "--quiet", "--config", config(), "--file", log(), "--records", "57"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(process_.exitCode(), 0);
  ExpectWholeNumberedLines(ReadAll(log()), 57);
  // The helper only checks for at least 57 lines, so this line pins the count to exactly 57.
  EXPECT_EQ(Lines(ReadAll(log())).size(), 57u);
  EXPECT_EQ(errors(), "");  // --quiet: nothing to say
}

TEST_F(ProgramTest, DurationEndsTheRunNoEarlier) {
  QElapsedTimer clock;
  // The clock starts before launch, so the check of at least 1000 ms means the 1 s duration was
  // not cut short.
  clock.start();
  start({"--demo", "--config", config(), "--file", log(), "--duration", "1s", "--rate", "1"});
  ASSERT_TRUE(ended());
  EXPECT_GE(clock.elapsed(), 1000);
  EXPECT_EQ(process_.exitCode(), 0);
  EXPECT_NE(errors().find("stopped (duration reached)"), std::string::npos);
  bool whole = false;
  // Only the whole flag is used; the lines themselves are discarded.
  Lines(ReadAll(log()), &whole);
  EXPECT_TRUE(whole);
}

// Each --demo run starts a fresh virtual indicator with its factory settings.
TEST_F(ProgramTest, ProfileSaveCompareLoadFromTheCommandLine) {
  const QString profile = dir_.filePath("tank.ini");
  // Returns the exit code with standard output, and requires an empty standard error for every
  // profile operation.
  const auto runProfile = [&](const char* option) {
    start({"--demo", option, profile});
    EXPECT_TRUE(ended());
    EXPECT_EQ(errors(), "");
    return std::pair(process_.exitCode(), process_.readAllStandardOutput().toStdString());
  };
  EXPECT_EQ(runProfile("--save-profile"),
            std::pair(0, "profile saved to " + profile.toStdString() + "\n"));
  EXPECT_EQ(runProfile("--compare-profile"),
            std::pair(0, std::string("all 15 parameters match\n")));

  std::string text = ReadAll(profile);
  // The factory P1 of 60 appears as a line of its own with CRLF endings.
  ASSERT_NE(text.find("\r\nP1=60\r\n"), std::string::npos) << text;
  text.replace(text.find("P1=60"), 5, "P1=0.1");
  // Six characters "ADDR=1" become "ADDR=17", and the "\r" after them is kept. Matching on the
  // "\r" avoids hitting a longer ADDR value.
  text.replace(text.find("ADDR=1\r"), 6, "ADDR=17");
  std::ofstream(profile.toStdString(), std::ios::binary) << text;
  // Exit code 3 marks differences, each listed as the indicator's value followed by the profile's.
  EXPECT_EQ(runProfile("--compare-profile"),
            std::pair(3, std::string("parameters that differ (indicator -> profile):\n"
                                     "P1 60 -> 0.1\nADDR 1 -> 17\n")));
  // Only the groups holding the two changed keys are written, and the read-back then matches all
  // 15.
  EXPECT_EQ(runProfile("--load-profile"),
            std::pair(0, std::string("written: relay, RS485; all 15 parameters match\n")));
}

// Three virtual indicators from outside: listed, one chosen by serial number, the production
// line ended by SIGTERM with its audit file, and a compare over all of them.
TEST_F(ProgramTest, SeveralVirtualIndicators) {
  start({"--demo=3", "--list"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(process_.exitCode(), 0);
  EXPECT_EQ(process_.readAllStandardOutput(),
            "NODE       SERIAL  FIRMWARE  ACCESS\n"
            "(virtual)  DEMO1   1.01      read-write\n"
            "(virtual)  DEMO2   1.01      read-write\n"
            "(virtual)  DEMO3   1.01      read-write\n");

  const QString profile = dir_.filePath("line.ini");
  start({"--demo=3", "--serial", "DEMO2", "--save-profile", profile});
  ASSERT_TRUE(ended());
  EXPECT_EQ(process_.exitCode(), 0) << errors();
  // ADDR=2 shows that the saved settings came from DEMO2.
  EXPECT_NE(ReadAll(profile).find("\r\nADDR=2\r\n"), std::string::npos);  // DEMO2's own

  const QString audit = dir_.filePath("audit.csv");
  start({"--demo=3", "--provision", profile, "--audit", audit});
  // Four lines are the header and one result per indicator; SIGTERM then ends the otherwise
  // open-ended run.
  ASSERT_TRUE(WaitUntil([&] { return Lines(ReadAll(audit)).size() == 4; }));
  ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
  ASSERT_TRUE(ended());
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0) << errors();
  const std::vector<std::string> lines = Lines(ReadAll(audit));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "time;serial;firmware;result;groups written;reason;differences;");
  for (const std::string& line : lines) {
    if (line.find("DEMO2") != std::string::npos) {
      // DEMO2 already holds the profile's values, so it is verified with no group written.
      EXPECT_TRUE(line.ends_with(";DEMO2;1.01;verified;none;;;")) << line;
    }
  }

  // Each run starts the virtual indicators from their own settings: two differ again.
  start({"--demo=3", "--all", "--compare-profile", profile});
  ASSERT_TRUE(ended());
  // Exit 3 because the other two indicators differ from DEMO2's profile.
  EXPECT_EQ(process_.exitCode(), 3) << errors();
  const std::string results = process_.readAllStandardOutput().toStdString();
  // One result line per indicator.
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 3) << results;
  EXPECT_NE(results.find("\nDEMO2 (virtual): all 15 parameters match\n"), std::string::npos);
}

TEST_F(ProgramTest, ProfileFailuresExitWithOneAndOneClearLine) {
  const QString bad = dir_.filePath("bad.ini");
  std::ofstream(bad.toStdString()) << "[KL709R]\r\nP1=x\r\n";
  const QString range = dir_.filePath("range.ini");
  std::string text = profile::ProfileText(
      profile::ValuesOf(device::VirtualIndicatorModel::FactorySettings()), "", "", "");
  // The factory profile with LED raised from 5 to 10.
  text.replace(text.find("LED=5"), 5, "LED=10");
  std::ofstream(range.toStdString(), std::ios::binary) << text;
  const struct {
    QStringList args;
    std::string says;
  } cases[] = {
      {{"--load-profile", bad}, "line 2, key P1: \"x\" is not a number"},
      {{"--load-profile", range}, "key LED: 10 is outside the indicator's range 0 ... 9; nothing"},
      {{"--compare-profile", dir_.filePath("missing.ini")}, "missing.ini"},
      {{"--save-profile", dir_.filePath("no/folder/p.ini")},
       "unable to write to " + dir_.filePath("no/folder/p.ini").toStdString() +
           ": No such file or directory"},
      {{"--save-profile", dir_.filePath("shared/p.ini")}, "symbolic link"},
  };
  // A link in a sticky, world-writable folder, as another user could plant it in /tmp.
  QDir(dir_.path()).mkdir("shared");
  // 01777 makes the folder sticky and world-writable.
  ASSERT_EQ(::chmod(dir_.filePath("shared").toLocal8Bit().constData(), 01777), 0);
  std::ofstream(dir_.filePath("private.txt").toStdString()) << "private\n";
  // shared/p.ini is a symbolic link to private.txt, so a save that followed it would overwrite
  // private.txt.
  ASSERT_TRUE(QFile::link(dir_.filePath("private.txt"), dir_.filePath("shared/p.ini")));
  for (const auto& c : cases) {
    start(QStringList{"--demo"} + c.args);
    ASSERT_TRUE(ended());
    EXPECT_EQ(process_.exitCode(), 1) << c.says;
    const std::string err = errors();
    // Every failure is one line starting with the program's name.
    EXPECT_TRUE(err.starts_with("kl709r-log: ")) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(process_.readAllStandardOutput(), "");
  }
  // private.txt is unchanged, so the link was refused and not followed.
  EXPECT_EQ(ReadAll(dir_.filePath("private.txt")), "private\n");
}

TEST_F(ProgramTest, ProfileUsageErrorsExitWithTwoBeforeAnythingIsOpened) {
  const QString profile = dir_.filePath("p.ini");
  const struct {
    QStringList args;
    std::string says;
  } cases[] = {
      {{"--save-profile", profile, "--load-profile", profile}, "cannot be given together"},
      {{"--save-profile", profile, "--save-profile", profile}, "given twice"},
      {{"--save-profile", profile, "--rate", "1"}, "--rate cannot be used with --save-profile"},
      {{"--file", log(), "--compare-profile", profile}, "--file cannot be used"},
      {{"--load-profile", profile, "--config", config()}, "--config cannot be used"},
      {{"--save-profile"}, "needs a value"},
      {{"--save-profile="}, "expected a path"},
  };
  for (const auto& c : cases) {
    start(QStringList{"--demo"} + c.args);
    ASSERT_TRUE(ended());
    EXPECT_EQ(process_.exitCode(), 2) << c.says;
    const std::string err = errors();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Neither the profile nor a log may exist, so the refusal came before any file was opened.
    EXPECT_FALSE(QFile::exists(profile));
    EXPECT_FALSE(QFile::exists(log()));
  }
}

}  // namespace
}  // namespace kl::logger
