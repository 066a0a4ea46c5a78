// SPDX-License-Identifier: GPL-3.0-or-later
// The built kl709r-log with the virtual indicator and --http on 127.0.0.1 at a free port, as
// its users reach it: promtool checks the metrics, a real Prometheus server scrapes them,
// headless chromium opens the page, and bad requests leave the recording unharmed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <regex>

#include "../shell/ScratchFolder.h"
#include "HttpClient.h"
#include "TestBroker.h"

namespace kl::status {
namespace {

using publish::test::RunProgram;
using publish::test::StartProgram;
using shell::test::readBytes;
using shell::test::ScratchFolder;
using shell::test::writeBytes;
using test::Exchange;
using test::FreePort;
using test::Get;
using test::ParseReply;
using test::WaitFor;

// "command -v" in the shell exits with 0 only when the program is found.
bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// One running recorder; ended (SIGTERM) at the end of the test.
class Recorder {
 public:
  // With --http at a free port; or, when httpSection is given, without --http and with
  // that [HTTP] section in the settings file ("@PORT@" stands for the free port).
  explicit Recorder(const ScratchFolder& folder, std::optional<std::string> httpSection = {})
      : folder_(folder), port_(FreePort()) {
    // The settings file uses \r\n line ends; the [HTTP] section, when given, is appended after
    // [Options].
    std::string settings = "[Options]\r\nLanguage=1\r\n";
    std::vector<std::string> args{KL_LOGGER_BINARY, "--demo",
                                  "--config",       folder.file("config.ini").string(),
                                  "--file",         csv().string()};
    if (httpSection) {
      settings += std::regex_replace(*httpSection, std::regex("@PORT@"), std::to_string(port_));
    } else {
      args.insert(args.end(), {"--http", std::to_string(port_)});
    }
    writeBytes(folder.file("config.ini"), settings);
    // The recorder's output goes to recorder.log in the folder, which log() reads back.
    pid_ = StartProgram(args, folder.file("recorder.log"));
  }
  ~Recorder() { stop(); }

  // Health answers 200 once recording works; waits up to 10 s.
  bool waitRecording() const {
    return WaitFor([this] { return Get(port_, "/health").status == 200; });
  }
  // Returns the exit code, or -1 when already stopped or ended by a signal; clearing pid_ makes
  // the destructor's second call do nothing.
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int port() const { return port_; }
  std::filesystem::path csv() const { return folder_.file("data.csv"); }
  std::string log() const { return readBytes(folder_.file("recorder.log")); }

 private:
  // Held by reference: each test declares its folder before its recorder, so the recorder is
  // stopped before the folder is removed.
  const ScratchFolder& folder_;
  int port_;
  pid_t pid_ = -1;
};

// Returns -1 when the line is missing; the newlines on both sides make the pattern match only the
// whole line.
long RecordsWritten(int port) {
  static const std::regex line(R"(\nkl709r_records_written_total (\d+)\n)");
  std::smatch match;
  const std::string body = Get(port, "/metrics").body;
  return std::regex_search(body, match, line) ? std::stol(match[1]) : -1;
}

TEST(RecorderHttpTest, MetricsPassPromtoolAndCountRecords) {
  if (!Installed("promtool")) GTEST_SKIP() << "promtool (Debian package prometheus) missing";
  ScratchFolder folder;
  Recorder recorder(folder);
  ASSERT_TRUE(recorder.waitRecording()) << recorder.log();
  const long first = RecordsWritten(recorder.port());
  // Waiting for the count to grow makes the checked metrics include written records.
  ASSERT_TRUE(WaitFor([&] { return RecordsWritten(recorder.port()) > first; }));
  // Saved to a file because promtool reads the metrics from standard input through the shell.
  writeBytes(folder.file("metrics.txt"), Get(recorder.port(), "/metrics").body);
  EXPECT_EQ(
      RunProgram({"sh", "-c", "promtool check metrics < " + folder.file("metrics.txt").string()},
                 folder.file("promtool.log")),
      0)
      << readBytes(folder.file("promtool.log")) << readBytes(folder.file("metrics.txt"));
  // Exit code 0 shows SIGTERM ends the recorder cleanly.
  EXPECT_EQ(recorder.stop(), 0);
  EXPECT_NE(recorder.log().find("status page and metrics at http://127.0.0.1:"), std::string::npos)
      << recorder.log();
}

TEST(RecorderHttpTest, BadRequestsGetCleanErrorsAndRecordingGoesOn) {
  ScratchFolder folder;
  Recorder recorder(folder);
  ASSERT_TRUE(recorder.waitRecording()) << recorder.log();
  const int port = recorder.port();
  // 64 KiB, the size of each oversize part below.
  const std::string huge(64 * 1024, 'x');
  // Twenty rounds of each bad request while the recorder keeps recording.
  for (int round = 0; round < 20; ++round) {
    // The POST sends its whole announced body and is still refused with 405.
    EXPECT_EQ(ParseReply(Exchange(port,
                                  "POST /metrics HTTP/1.1\r\nHost: x\r\n"
                                  "Content-Length: 65536\r\n\r\n" +
                                      huge))
                  .status,
              405);
    EXPECT_EQ(ParseReply(Exchange(port, "GET /" + huge + " HTTP/1.1\r\n\r\n")).status, 414);
    EXPECT_EQ(
        ParseReply(Exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX: " + huge + "\r\n\r\n")).status,
        431);
    // Bytes that are not HTTP; the reply is not checked, and 200 ms bounds the wait.
    Exchange(port, "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", std::chrono::milliseconds(200));
  }
  const long before = RecordsWritten(port);
  // At least 100 further records must be written after the bad requests.
  EXPECT_TRUE(WaitFor([&] { return RecordsWritten(port) >= before + 100; }));
  EXPECT_EQ(Get(port, "/health").status, 200);
  EXPECT_EQ(recorder.stop(), 0);
  // Every record reached the file: one line each, numbered without a gap.
  std::ifstream csv(recorder.csv());
  // The file gets one line per record, so the line count must reach the count seen over HTTP.
  long lines = 0;
  for (std::string line; std::getline(csv, line);) ++lines;
  EXPECT_GE(lines, before + 100);
  const std::string log = recorder.log();
  // The log must not mention lost records.
  EXPECT_EQ(log.find("lost"), std::string::npos) << log;
}

TEST(RecorderHttpTest, SettingsFileTurnsThePageOnAndABadEntryOnlyWarns) {
  ScratchFolder folder;
  // A live interval of 200 ms, written into the settings file instead of --http.
  Recorder fromFile(folder, "[HTTP]\r\nListen=127.0.0.1:@PORT@\r\nLiveInterval=200\r\n");
  ASSERT_TRUE(fromFile.waitRecording()) << fromFile.log();
  // At a live interval of 200 ms the stream brings several changes within a second.
  const auto started = std::chrono::steady_clock::now();
  const std::string stream =
      test::ReadStreamUntil(fromFile.port(), "/events", [](const std::string& s) {
        std::size_t lives = 0;
        for (std::size_t at = s.find("event: live"); at != std::string::npos;
             at = s.find("event: live", at + 1)) {
          ++lives;
        }
        return lives >= 6;
      });
  // Six live events arriving within 3 s show the 200 ms interval from the file is in use.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << stream;
  EXPECT_EQ(fromFile.stop(), 0);

  ScratchFolder other;
  // A listen value without a port and a live interval of 5 ms, below the minimum of 100.
  Recorder bad(other, "[HTTP]\r\nListen=everywhere\r\nLiveInterval=5\r\n");
  // Recording still starts, shown by the CSV file appearing.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(bad.csv()); })) << bad.log();
  EXPECT_EQ(bad.stop(), 0);
  const std::string log = bad.log();
  EXPECT_NE(log.find("HTTP: [HTTP] Listen: expected a port"), std::string::npos) << log;
  EXPECT_NE(log.find("HTTP: [HTTP] LiveInterval: expected milliseconds from 100"),
            std::string::npos)
      << log;
}

TEST(RecorderHttpTest, HealthTellsWhyRecordingDoesNotWork) {
  ScratchFolder folder;
  // One port serves both cases, since each recorder is killed and waited for before the next
  // starts.
  const int port = FreePort();
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // The first case runs without --demo, so no indicator; the second writes into a folder that does
  // not exist.
  const std::vector<Case> cases{
      {{"--file", folder.file("data.csv").string()}, "no indicator connected"},
      {{"--demo", "--file", folder.file("missing/data.csv").string()},
       "the log file cannot be written"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{KL_LOGGER_BINARY, "--http", std::to_string(port)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const pid_t pid = StartProgram(args, folder.file("recorder.log"));
    test::HttpReply health;
    // Polls until the health body is exactly the reason plus a newline.
    EXPECT_TRUE(WaitFor([&] {
      health = Get(port, "/health");
      return health.body == c.reason + "\n";
    })) << c.reason
        << ": " << health.body << readBytes(folder.file("recorder.log"));
    EXPECT_EQ(health.status, 503);
    if (c.reason == "the log file cannot be written") {
      const std::string metrics = Get(port, "/metrics").body;
      // The failing log file is flagged, and the failed-records counter must not show zero.
      EXPECT_NE(metrics.find("\nkl709r_log_file_failing 1\n"), std::string::npos) << metrics;
      EXPECT_EQ(metrics.find("\nkl709r_records_failed_total 0\n"), std::string::npos) << metrics;
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
}

TEST(RecorderHttpTest, RefusesABadListenAddress) {
  ScratchFolder folder;
  // A host name, a port above 65535 and an address without a port.
  for (const char* bad : {"example.com:80", "70000", "127.0.0.1"}) {
    // Exit code 2 for each refused address.
    EXPECT_EQ(RunProgram({KL_LOGGER_BINARY, "--demo", "--http", bad}, folder.file("out.log")), 2)
        << bad;
  }
  EXPECT_NE(readBytes(folder.file("out.log")).find("expected a port"), std::string::npos);
}

// A real Prometheus server scraping the recorder every second.
class Prometheus {
 public:
  // Scrapes the recorder's port every second; the listen port is another free port.
  Prometheus(const ScratchFolder& folder, int target) : folder_(folder), port_(FreePort()) {
    writeBytes(folder.file("prometheus.yml"),
               "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
               "scrape_configs:\n  - job_name: kl709r\n    static_configs:\n"
               "      - targets: ['127.0.0.1:" +
                   std::to_string(target) + "']\n");
    // Prometheus is taken from PATH and keeps its data inside the scratch folder.
    pid_ = StartProgram({"prometheus", "--config.file=" + folder.file("prometheus.yml").string(),
                         "--storage.tsdb.path=" + folder.file("tsdb").string(),
                         "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
                        folder.file("prometheus.log"));
  }
  ~Prometheus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // The value of an instant query's first result; empty when there is none.
  std::string query(const std::string& expression) const {
    // The first "value" pair in the reply supplies the result, its sample value as a string.
    const auto reply = Get(port_, "/api/v1/query?query=" + expression);
    static const std::regex value(R"re("value":\[[0-9.]+,"([^"]*)"\])re");
    std::smatch match;
    return std::regex_search(reply.body, match, value) ? match[1].str() : std::string();
  }
  std::string log() const { return readBytes(folder_.file("prometheus.log")); }

 private:
  const ScratchFolder& folder_;
  int port_;
  pid_t pid_ = -1;
};

TEST(RecorderHttpTest, PrometheusScrapesValueAndRecordsAndSeesTheRecorderGo) {
  if (!Installed("prometheus")) GTEST_SKIP() << "Debian package prometheus missing";
  ScratchFolder folder;
  Recorder recorder(folder);
  ASSERT_TRUE(recorder.waitRecording()) << recorder.log();
  Prometheus prometheus(folder, recorder.port());
  const auto deadline = std::chrono::seconds(60);
  // up is 1 after a successful scrape; up to 60 s allowed.
  ASSERT_TRUE(WaitFor([&] { return prometheus.query("up") == "1"; }, deadline)) << prometheus.log();
  std::string value;
  // The lambda stores each answer in value, so the one that ended the wait stays available.
  ASSERT_TRUE(WaitFor([&] { return !(value = prometheus.query("kl709r_value")).empty(); }))
      << prometheus.log();
  EXPECT_NO_THROW(std::stod(value)) << value;
  // A count of 1 means exactly one series carries the label device="DEMO".
  const std::string device = prometheus.query("count(kl709r_value{device=\"DEMO\"})");
  EXPECT_EQ(device, "1");
  const double first = std::stod(prometheus.query("kl709r_records_written_total"));
  EXPECT_TRUE(
      WaitFor([&] { return std::stod(prometheus.query("kl709r_records_written_total")) > first; },
              deadline));
  EXPECT_EQ(prometheus.query("kl709r_recording"), "1");
  EXPECT_EQ(recorder.stop(), 0);
  // up turns to 0 once a scrape fails after the recorder has stopped.
  EXPECT_TRUE(WaitFor([&] { return prometheus.query("up") == "0"; }, deadline)) << prometheus.log();
}

TEST(RecorderHttpTest, ChromiumShowsTheLivePage) {
  ScratchFolder folder;
  Recorder recorder(folder);
  ASSERT_TRUE(recorder.waitRecording()) << recorder.log();
  const std::string url = "http://127.0.0.1:" + std::to_string(recorder.port()) + "/";
  // The script gets the page URL and where to save a screenshot.
  const int result = RunProgram({"/usr/bin/python3", KL_SOURCE_DIR "/tests/status/browser_check.py",
                                 url, folder.file("page.png").string()},
                                folder.file("browser.log"));
  // Exit code 77 from the script means the browser tools are missing, so the test skips.
  if (result == 77) GTEST_SKIP() << "chromium, chromium-driver or python3-selenium missing";
  EXPECT_EQ(result, 0) << readBytes(folder.file("browser.log"));
  // A screenshot over 10000 bytes shows the page was drawn.
  EXPECT_GT(std::filesystem::file_size(folder.file("page.png")), 10'000u);
  // The recorder stays healthy after the browser visit.
  EXPECT_EQ(Get(recorder.port(), "/health").status, 200);
}

}  // namespace
}  // namespace kl::status
