// SPDX-License-Identifier: GPL-3.0-or-later
// The built kl709r-log with the virtual indicator, publishing to a real Mosquitto broker on
// 127.0.0.1: what the broker delivers is checked against the CSV file the recorder wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <set>
#include <sstream>

#include "../shell/ScratchFolder.h"
#include "TestBroker.h"

namespace kl::publish {
namespace {

using shell::test::readBytes;
using shell::test::ScratchFolder;
using shell::test::writeBytes;
using test::BrokerOptions;
using test::Message;
using test::RecordNumbers;
using test::StartProgram;
using test::TestBroker;
using test::TestSubscriber;
using test::WaitUntil;

// The record topic gets one message per CSV line; the status topic holds online or offline.
constexpr const char* kRecordTopic = "kl709r/DEMO/record";
constexpr const char* kStatusTopic = "kl709r/DEMO/status";

// Splits text into its non-empty lines and drops one trailing carriage return from each, so the
// CSV file's CRLF lines compare as plain records; for example "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// getline yields no final empty field, so the CSV line "d;t;1;5;LO;LO;" splits into six fields,
// not seven.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// Finds "name": in a flat JSON object and takes the text up to the next comma or closing brace;
// for {"record":12,"pk1":true} the name pk1 gives true.
std::string JsonField(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return {};
  // Skips the name, its two quotes and the colon.
  const std::size_t start = at + name.size() + 3;
  const std::size_t end = json.find_first_of(",}", start);
  std::string value = json.substr(start, end - start);
  // String values come back without their quotes, while numbers and booleans come back exactly as
  // written.
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

// "5-3-2026;9:5:7:42" as the JSON time writes it, without the offset.
std::string IsoFromCsv(const std::string& date, const std::string& time) {
  const auto d = Split(date, '-');
  const auto t = Split(time, ':');
  char text[64];
  // Reorders the date from day-month-year to year-month-day and zero-pads every field. The result
  // is always 23 characters, the same length the record test cuts the JSON time to before
  // comparing.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", std::stoi(d[2]),
                std::stoi(d[1]), std::stoi(d[0]), std::stoi(t[0]), std::stoi(t[1]), std::stoi(t[2]),
                std::stoi(t[3]));
  return text;
}

// Each test gets its own scratch folder holding the config file, the CSV log and the recorder's
// captured output. One recorder process at a time is tracked in pid_.
class LoggerPublish : public ::testing::Test {
 protected:
  // Each run starts from a config with only an empty Options section, so settings come from the
  // command line unless a test writes the file itself.
  void SetUp() override { writeBytes(config(), "[Options]\r\n"); }
  std::string config() const { return folder_.file("config.ini").string(); }
  std::string csv() const { return folder_.file("log.csv").string(); }
  std::string output() const { return readBytes(folder_.file("logger.out")); }

  // Runs the built recorder in demo mode on this folder's config and CSV, followed by the test's
  // own arguments. The point as decimal separator is what the value comparisons expect, and the
  // output is captured in logger.out.
  void start(std::vector<std::string> args) {
    std::vector<std::string> all = {
        KL_LOGGER_BINARY,      "--demo", "--config", config(), "--file", csv(),
        "--decimal-separator", "."};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = StartProgram(all, folder_.file("logger.out"));
    ASSERT_GT(pid_, 0);
  }
  // Waits for the recorder to end by itself; its exit status.
  int finish() {
    int status = 0;
    // Polls without blocking so the 30 s limit holds; a recorder still running after that is
    // killed.
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                                 std::chrono::seconds(30));
    if (!ended) ::kill(pid_, SIGKILL);
    pid_ = -1;
    // Only a normal exit yields its code; a timeout or an end by a signal gives -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sends the signal without waiting for the process; finish() collects it.
  void signal(int number) { ::kill(pid_, number); }
  std::size_t csvLines() const { return Lines(readBytes(csv())).size(); }

  // A recorder left running by a failed assertion is killed and reaped, so no process outlives its
  // test.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  ScratchFolder folder_;
  pid_t pid_ = -1;
};

// A 300-record run with the broker up. Each record message must carry what the matching CSV line
// holds, in the same order, and live, config and retained end-state messages must also appear.
TEST_F(LoggerPublish, RecordsArriveAsTheCsvFileHasThem) {
  TestBroker broker(folder_.path());
  broker.start();
  // The subscriber joins before the recorder starts, so it sees every message from the first one
  // on.
  TestSubscriber subscriber(broker, "kl709r/DEMO/#");
  start({"--records", "300", "--mqtt", broker.url()});
  ASSERT_EQ(finish(), 0) << output();

  const std::vector<std::string> lines = Lines(readBytes(csv()));
  ASSERT_EQ(lines.size(), 300u);
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<Message>& messages) {
    return std::count_if(messages.begin(), messages.end(),
                         [](const Message& m) { return m.topic == kRecordTopic; }) >= 300;
  }));
  const std::vector<std::string> records = subscriber.payloads(kRecordTopic);
  ASSERT_EQ(records.size(), 300u) << "a clean run repeats nothing";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // date;time;number;value;PK1;PK2;
    const auto csv = Split(lines[i], ';');
    const std::string& json = records[i];
    // The CSV's third field, the record number, must equal the JSON record field.
    EXPECT_EQ(JsonField(json, "record"), csv[2]) << json;
    EXPECT_EQ(JsonField(json, "time").substr(0, 23), IsoFromCsv(csv[0], csv[1])) << json;
    // A PK column reads HI when set, and the JSON carries that as a boolean.
    EXPECT_EQ(JsonField(json, "pk1"), csv[4] == "HI" ? "true" : "false") << json;
    EXPECT_EQ(JsonField(json, "pk2"), csv[5] == "HI" ? "true" : "false") << json;
    // The value as the CSV line writes it; the measured float beside it.
    EXPECT_EQ(JsonField(json, "value"), csv[3]) << json << " / " << lines[i];
    const std::size_t point = csv[3].find('.');
    // Counts the decimal places in the CSV text: "6.14" gives 2, so exact may differ from it by up
    // to 0.005 plus 1e-6.
    const int decimals = point == std::string::npos ? 0 : int(csv[3].size() - point - 1);
    EXPECT_NEAR(std::stod(JsonField(json, "exact")), std::stod(csv[3]),
                0.5 * std::pow(10.0, -decimals) + 1e-6)
        << json << " / " << lines[i];
  }
  const auto live = subscriber.payloads("kl709r/DEMO/live");
  EXPECT_GE(live.size(), 2u) << "one a second over three seconds";
  ASSERT_FALSE(subscriber.payloads("kl709r/DEMO/config").empty());
  EXPECT_NE(subscriber.payloads("kl709r/DEMO/config")[0].find("\"pkMode\":"), std::string::npos);

  // What stays on the broker after the recorder has ended.
  TestSubscriber later(broker, "kl709r/DEMO/#", false, "later");
  ASSERT_TRUE(
      later.waitFor([](const std::vector<Message>& messages) { return messages.size() >= 3; }));
  std::map<std::string, std::string> retained;
  for (const Message& m : later.messages()) retained[m.topic] = m.payload;
  // After a clean end the status is offline, and the details show nothing was dropped and nothing
  // is left queued.
  EXPECT_EQ(retained[kStatusTopic], "offline");
  EXPECT_NE(retained["kl709r/DEMO/status/details"].find(R"("dropped":0,"queued":0)"),
            std::string::npos);
  EXPECT_NE(retained["kl709r/DEMO/config"].find("\"version\":"), std::string::npos);
  // The recorder's own count of records confirmed by the broker must equal the 300 records
  // written.
  EXPECT_NE(output().find("MQTT: 300 records confirmed by the broker under kl709r/DEMO/"),
            std::string::npos)
      << output();
}

// A process killed with SIGKILL cannot publish offline itself, so offline can only come from the
// will the broker holds for its connection.
TEST_F(LoggerPublish, AKilledRecorderLeavesTheLastWill) {
  TestBroker broker(folder_.path());
  broker.start();
  TestSubscriber subscriber(broker, kStatusTopic);
  start({"--mqtt", broker.url()});
  // Waits for online first, so the kill happens only after the connection, and its will, exist.
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<Message>& messages) {
    return !messages.empty() && messages.back().payload == "online";
  })) << output();
  signal(SIGKILL);
  ASSERT_TRUE(subscriber.waitFor(
      [](const std::vector<Message>& messages) { return messages.back().payload == "offline"; }));
}

// The broker keeps its state on disk and is stopped and restarted during the run. Records written
// while it is away must still arrive afterwards, each number at least once and with first arrivals
// in order.
TEST_F(LoggerPublish, ABrokerAwayAndBackLosesNoRecordAndKeepsTheOrder) {
  TestBroker broker(folder_.path(), [] {
    BrokerOptions options;
    options.persistence = true;
    return options;
  }());
  broker.start();
  TestSubscriber subscriber(broker, kRecordTopic, true);
  start({"--mqtt", broker.url()});
  ASSERT_TRUE(subscriber.waitFor([](const std::vector<Message>& messages) {
    return messages.size() >= 50;
  })) << output();
  // Stopped only after 50 records have arrived, so the recorder was connected and publishing when
  // the broker went away.
  broker.stop();
  // Recording goes on at "100 / s." while the broker is away: wait for 300 more lines.
  const std::size_t atStop = csvLines();
  ASSERT_TRUE(WaitUntil([&] { return csvLines() >= atStop + 300; }));
  broker.start();
  // The recorder comes back at its next retry (backoff 1 s, 2 s, 4 s, ...): its first record
  // after the restart shows it is connected again, and only then is it asked to end.
  const auto recordedAfterRestart = static_cast<long long>(atStop + 300);
  ASSERT_TRUE(subscriber.waitFor(
      [&](const std::vector<Message>& messages) {
        for (const Message& m : messages) {
          if (RecordNumbers({m.payload})[0] > recordedAfterRestart) return true;
        }
        return false;
      },
      std::chrono::seconds(90)))
      << output();
  // Another 300 lines are recorded after the reconnection before SIGTERM asks the recorder to end;
  // it must still exit with 0.
  ASSERT_TRUE(WaitUntil([&] { return csvLines() >= atStop + 600; }));
  signal(SIGTERM);
  ASSERT_EQ(finish(), 0) << output();

  // The final line count is how many distinct record numbers must arrive; distinct numbers are
  // counted because QoS 1 may deliver a record twice.
  const std::size_t written = csvLines();
  ASSERT_TRUE(subscriber.waitFor(
      [&](const std::vector<Message>& messages) {
        std::set<long long> seen;
        for (const Message& m : messages) seen.insert(RecordNumbers({m.payload})[0]);
        return seen.size() >= written;
      },
      std::chrono::seconds(30)))
      << output();
  // Every record of the file, first arrivals in order (QoS 1 may repeat one, never reorder).
  std::set<long long> seen;
  // Repeats are skipped, and each first arrival must be one more than the one before, starting at
  // 1. So 1,2,2,3 passes but 1,3 fails, and the last number must equal the file's line count.
  long long previous = 0;
  for (long long n : RecordNumbers(subscriber.payloads(kRecordTopic))) {
    if (!seen.insert(n).second) continue;
    EXPECT_EQ(n, previous + 1);
    previous = n;
  }
  EXPECT_EQ(previous, static_cast<long long>(written));
  // The loss of the broker must be reported in the output.
  EXPECT_NE(output().find("MQTT: lost the connection"), std::string::npos) << output();
}

// A broker that needs a user and password is given a wrong password from a file. All 350 records
// are still written, the broker logs at least two refusals, yet the output warns once and never
// shows the password.
TEST_F(LoggerPublish, AWrongPasswordIsOneWarningAndRecordingGoesOn) {
  TestBroker broker(folder_.path(), [] {
    BrokerOptions options;
    options.user = "meter";
    options.password = "right";
    return options;
  }());
  broker.start();
  writeBytes(folder_.file("wrong.pw"), "wrong-secret\n");
  start({"--records", "350", "--mqtt", broker.url(), "--mqtt-user", "meter", "--mqtt-password-file",
         folder_.file("wrong.pw").string()});
  ASSERT_EQ(finish(), 0) << output();
  EXPECT_EQ(csvLines(), 350u);
  ASSERT_GE(broker.countLogLines("not authorised"), 2) << "the recorder kept trying";
  const std::string text = output();
  std::size_t warnings = 0;
  for (const std::string& line : Lines(text))
    warnings += line.find("not authorised") != std::string::npos;
  EXPECT_EQ(warnings, 1u) << text;
  EXPECT_EQ(text.find("wrong-secret"), std::string::npos) << "the password is never printed";
}

// A password file that cannot be read: one line saying that publishing is off and why;
// recording goes on. One that others may read: one warning naming it and its mode.
TEST_F(LoggerPublish, PasswordFileProblemsAreToldOnce) {
  TestBroker broker(folder_.path());
  broker.start();
  // The folder itself is passed as the password file, so reading fails with not a regular file.
  start({"--records", "20", "--mqtt", broker.url(), "--mqtt-user", "meter", "--mqtt-password-file",
         folder_.path().string()});
  ASSERT_EQ(finish(), 0) << output();
  EXPECT_EQ(csvLines(), 20u);
  std::size_t off = 0;
  for (const std::string& line : Lines(output())) {
    off += line.find("MQTT: publishing is off for this run: cannot read the MQTT password file " +
                     folder_.path().string() + ": not a regular file") != std::string::npos;
  }
  EXPECT_EQ(off, 1u) << output();

  // Mode 0644 lets group and others read the file, and the single warning must name that mode.
  writeBytes(folder_.file("open.pw"), "open-secret\n");
  ::chmod(folder_.file("open.pw").c_str(), 0644);
  // The first run's CSV and output are removed, so the second run's counts start from nothing.
  std::filesystem::remove(csv());
  std::filesystem::remove(folder_.file("logger.out"));
  start({"--records", "20", "--mqtt", broker.url(), "--mqtt-user", "meter", "--mqtt-password-file",
         folder_.file("open.pw").string()});
  ASSERT_EQ(finish(), 0) << output();
  std::size_t warned = 0;
  for (const std::string& line : Lines(output())) {
    warned += line.find("(mode 0644)") != std::string::npos;
  }
  EXPECT_EQ(warned, 1u) << output();
  EXPECT_EQ(output().find("open-secret"), std::string::npos);
}

// An unusable URL on the command line is a usage error: exit 2 and no CSV created. Bad settings in
// the config file are only a warning, and the 20-record run completes.
TEST_F(LoggerPublish, BadSettingsAreUsageErrorsOnTheCommandLineAndWarningsInTheFile) {
  start({"--mqtt", "http://127.0.0.1:1"});
  EXPECT_EQ(finish(), 2);
  EXPECT_NE(output().find("mqtt:// or mqtts://"), std::string::npos) << output();
  EXPECT_FALSE(std::filesystem::exists(csv())) << "nothing is opened on a usage error";

  // The config file holds the password in clear and a broker URL on port 1; recording must still
  // finish, and the password text must stay out of the output.
  writeBytes(config(), "[MQTT]\r\nURL=mqtt://127.0.0.1:1\r\nPassword=in-clear\r\n");
  start({"--records", "20"});
  EXPECT_EQ(finish(), 0) << output();
  EXPECT_EQ(csvLines(), 20u);
  EXPECT_NE(output().find("warning: MQTT: "), std::string::npos) << output();
  EXPECT_EQ(output().find("in-clear"), std::string::npos) << output();
}

}  // namespace
}  // namespace kl::publish
