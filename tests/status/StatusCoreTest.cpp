// SPDX-License-Identifier: GPL-3.0-or-later
// The status page's logic without a network: listen addresses, the metrics text, health,
// the page's language, the event messages and how each request is answered.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "status/core/EventStream.h"
#include "status/core/ListenAddress.h"
#include "status/core/Metrics.h"
#include "status/core/PageTexts.h"
#include "status/core/RequestRouter.h"
#include "status/core/StatusBoard.h"

namespace kl::status {
namespace {

// A fixed clock value in milliseconds that serves as "now" in every test. It makes times, health
// and staleness deterministic. The routers' clock lambdas return it, and the metrics test expects
// it printed as 1800000000.000, which is the milliseconds divided by 1000 with three decimals.
constexpr TimeMs kNow = 1'800'000'000'000;

// Builds a measurement with the given value, status bits, minimum and maximum. Every other field
// keeps its default.
device::Measurement MeasurementOf(float value, device::IoStatus io = 0, float min = 0,
                                  float max = 0) {
  device::Measurement m;
  m.io = io;
  m.sample.Value = value;
  m.sample.Minimum = min;
  m.sample.Maximum = max;
  return m;
}

// The baseline facts of a connected recorder, which the health test reads as "recording". Each
// health case changes one field of this baseline.
RecorderFacts ConnectedFacts() {
  RecorderFacts facts;
  facts.link = LinkState::Connected;
  facts.deviceId = "KL0001";
  facts.firmware = "1.01";
  facts.recordsWritten = 1234;
  facts.decimalPlaces = 2;
  return facts;
}

TEST(ListenAddressTest, AcceptsPortsAndNumericAddressesOnly) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
    bool loopback;
  };
  const Case cases[] = {
      {"8709", "127.0.0.1:8709", true},
      {"127.0.0.1:8709", "127.0.0.1:8709", true},
      {"localhost:1", "127.0.0.1:1", true},
      {"0.0.0.0:8709", "0.0.0.0:8709", false},
      {"192.168.1.5:65535", "192.168.1.5:65535", false},
      {"[::1]:8709", "[::1]:8709", true},
      {"[::]:8709", "[::]:8709", false},
      {"0", nullptr, false},
      {"65536", nullptr, false},
      {"-1", nullptr, false},
      {"", nullptr, false},
      {":8709", nullptr, false},
      {"127.0.0.1:", nullptr, false},
      {"example.com:8709", nullptr, false},
      {"::1:8709", nullptr, false},
      {"[::1]", nullptr, false},
      {"127.0.0.1:87 09", nullptr, false},
  };
  // Refused cases check only that there is no result. Accepted cases ASSERT first so an empty
  // result is never dereferenced.
  for (const Case& c : cases) {
    const auto address = ParseListenAddress(c.text);
    if (!c.shown) {
      EXPECT_FALSE(address) << c.text;
      continue;
    }
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->text(), c.shown);
    EXPECT_EQ(address->loopback, c.loopback) << c.text;
  }
}

TEST(MetricsTest, WritesEveryFamilyWithHelpTypeAndDeviceLabel) {
  StatusBoard board;
  // kIoRelay2 | kIoDin1 should give PK2 = 1 and DIN1 = 1, with PK1 and DIN2 at 0. The NaN maximum
  // must be written as "NaN".
  board.addMeasurement(kNow, MeasurementOf(12.345f, device::kIoRelay2 | device::kIoDin1, 1.5f,
                                           std::numeric_limits<float>::quiet_NaN()));
  RecorderFacts facts = ConnectedFacts();
  facts.deviceId = "odd \"id\"\\\n";
  facts.lastRecordTime = kNow;
  facts.publishing = true;
  facts.mqttQueued = 3;
  facts.mqttDropped = 7;
  board.setFacts(facts, kNow);
  // The health report and the version are passed in rather than read from the board. The version
  // shows up only in kl709r_build_info.
  const std::string text =
      FormatMetrics(board.snapshot(), {Health::Recording, "recording"}, "1.01");
  const std::string device = "device=\"odd \\\"id\\\"\\\\\\n\"";
  for (const std::string& line : {
           std::string("# TYPE kl709r_value gauge"),
           "kl709r_value{" + device + "} 12.345",
           "kl709r_minimum{" + device + "} 1.5",
           "kl709r_maximum{" + device + "} NaN",
           "kl709r_relay_on{" + device + ",relay=\"PK1\"} 0",
           "kl709r_relay_on{" + device + ",relay=\"PK2\"} 1",
           "kl709r_digital_input_on{" + device + ",input=\"DIN1\"} 1",
           "kl709r_digital_input_on{" + device + ",input=\"DIN2\"} 0",
           std::string("kl709r_link_state{state=\"connected\"} 1"),
           std::string("# TYPE kl709r_records_written_total counter"),
           std::string("kl709r_records_written_total 1234"),
           std::string("kl709r_last_record_timestamp_seconds 1800000000.000"),
           std::string("kl709r_mqtt_queued_records 3"),
           std::string("kl709r_mqtt_dropped_records_total 7"),
           std::string("kl709r_recording 1"),
           std::string("kl709r_build_info{version=\"1.01\"} 1"),
       }) {
    // Each expected line is matched together with its trailing newline, so a longer line that
    // merely starts with the same text does not count.
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  }
  // Infinities of either float width print as "-Inf" and "+Inf". FormatSeconds keeps the sign and
  // three decimals, so -1 ms gives "-0.001" and ...042 ms gives ".042".
  EXPECT_EQ(FormatSampleValue(-std::numeric_limits<float>::infinity()), "-Inf");
  EXPECT_EQ(FormatSampleValue(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(FormatSeconds(-1), "-0.001");
  EXPECT_EQ(FormatSeconds(1'765'000'000'042), "1765000000.042");
}

// With default facts and no measurement, these families are left out entirely rather than written
// as zeros. Link state and recording are still written, as waiting and 0.
TEST(MetricsTest, LeavesOutWhatIsNotThere) {
  StatusBoard board;
  board.setFacts(RecorderFacts{}, kNow);
  const std::string text = FormatMetrics(board.snapshot(), {}, "1.01");
  for (const char* absent : {"kl709r_value", "kl709r_mqtt_", "kl709r_indicator_info",
                             "kl709r_last_record_timestamp_seconds"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  EXPECT_NE(text.find("kl709r_link_state{state=\"waiting\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("kl709r_recording 0\n"), std::string::npos);
}

// Each case changes one thing in an otherwise healthy snapshot and names the reason AssessHealth
// must give. Health must be Recording exactly when the reason is "recording".
TEST(HealthTest, TellsWhyRecordingDoesNotWork) {
  struct Case {
    const char* name;
    std::function<void(StatusSnapshot&)> change;
    TimeMs now;
    const char* reason;
  };
  // "quiet indicator" moves both factsTime and now past kQuietIndicatorMs while the live time
  // stays at kNow. "recorder stalled" moves the live time and now 60 s ahead while factsTime stays
  // at kNow. "starting" has no facts time at all.
  const Case cases[] = {
      {"working", [](StatusSnapshot&) {}, kNow, "recording"},
      {"starting", [](StatusSnapshot& s) { s.factsTime.reset(); }, kNow, "starting"},
      {"no indicator", [](StatusSnapshot& s) { s.facts.link = LinkState::Waiting; }, kNow,
       "no indicator connected"},
      {"not accessible", [](StatusSnapshot& s) { s.facts.link = LinkState::NotAccessible; }, kNow,
       "the indicator is present but cannot be opened"},
      {"file failing", [](StatusSnapshot& s) { s.facts.fileFailing = true; }, kNow,
       "the log file cannot be written"},
      {"quiet indicator", [](StatusSnapshot& s) { s.factsTime = kNow + kQuietIndicatorMs + 1; },
       kNow + kQuietIndicatorMs + 1, "no measurement from the indicator for 5 s"},
      {"recorder stalled", [](StatusSnapshot& s) { s.live->time = kNow + 60'000; }, kNow + 60'000,
       "the recorder does not respond"},
      {"stopped", [](StatusSnapshot& s) { s.facts.stopped = true; }, kNow, "recording stopped"},
  };
  for (const Case& c : cases) {
    StatusSnapshot s;
    s.facts = ConnectedFacts();
    s.factsTime = kNow;
    // The live values are stamped at kNow, so at now = kNow the indicator is not quiet.
    s.live = LiveValues{kNow, 1, 0, 0, 0};
    c.change(s);
    const HealthReport report = AssessHealth(s, c.now, StaleAfter(1000));
    EXPECT_EQ(report.reason, c.reason) << c.name;
    EXPECT_EQ(report.health == Health::Recording, std::string(c.reason) == "recording") << c.name;
  }
}

TEST(PageLanguageTest, FollowsTheBrowsersWeightsAmongPolishAndEnglish) {
  struct Case {
    const char* header;
    std::string_view fallback;
    std::string_view section;
  };
  const Case cases[] = {
      {"", kPolish, kPolish},
      {"", kEnglish, kEnglish},
      {"en-GB,en;q=0.9", kPolish, kEnglish},
      {"PL", kEnglish, kPolish},
      {"de-DE,de;q=0.9,pl;q=0.8,en;q=0.7", kEnglish, kPolish},
      {"en;q=0.2, pl;q=0.5", kEnglish, kPolish},
      {"fr,de", kPolish, kPolish},
      {"en;q=0", kPolish, kPolish},
      {"en;q=abc,pl;q=2", kEnglish, kEnglish},
      {",,;;q=,", kPolish, kPolish},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChoosePageLanguage(c.header, c.fallback), c.section) << c.header;
  }
}

TEST(PageTextsTest, JsonIsSafeInsideAScriptElement) {
  EXPECT_EQ(JsonString("a\"b\\c\n</script>"), "\"a\\\"b\\\\c\\u000a<\\u002fscript>\"");
  const std::string texts = PageTextsJson(nullptr, kEnglish);
  EXPECT_NE(texts.find("\"value\":\"Aktualna wartość pomiaru\""), std::string::npos) << texts;
}

// The value text uses the facts' 2 decimal places and "," separator, so 12.345f is written
// "12,35". "number" carries the unrounded float, and the infinite minimum is written "INF". The io
// bits kIoRelay1 | kIoDin2 give pk1 true, pk2 false and din2 true.
TEST(EventStreamTest, LiveEventCarriesTheValueAsTheWindowWritesIt) {
  StatusSnapshot s;
  s.facts = ConnectedFacts();
  s.facts.decimalSeparator = ",";
  s.live = LiveValues{kNow, 12.345f, std::numeric_limits<float>::infinity(), 20.0f,
                      device::kIoRelay1 | device::kIoDin2};
  const std::string event = LiveEvent(s, {Health::Recording, "recording"});
  EXPECT_EQ(event.rfind("event: live\ndata: {", 0), 0u) << event;
  EXPECT_TRUE(event.ends_with("}\n\n")) << event;
  // The first newline is the one before "data:", so the JSON payload contains no newline of its
  // own and fits in one data line.
  EXPECT_EQ(event.find('\n'), event.find("\ndata:")) << "one data line";
  for (const char* part :
       {"\"value\":\"12,35\"", "\"number\":12.345", "\"min\":\"INF\"", "\"pk1\":true",
        "\"pk2\":false", "\"din2\":true", "\"records\":1234", "\"link\":\"connected\""}) {
    EXPECT_NE(event.find(part), std::string::npos) << part << "\n" << event;
  }
  // A NaN value becomes JSON null.
  s.live->value = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(LiveEvent(s, {}).find("\"number\":null"), std::string::npos);
}

// One sample a second for the last hour, with the value equal to the sample's index. With a 10 s
// step, column k covers values 10k to 10k + 9. So the first column is [0, 9] and the last column
// ends at 3599.
TEST(StatusBoardTest, HistoryColumnsHoldTheLastHour) {
  StatusBoard board;
  for (int i = 0; i < 3600; ++i) {
    board.addMeasurement(kNow - 3'600'000 + i * 1000, MeasurementOf(static_cast<float>(i)));
  }
  board.markBreak();
  const HistoryChart chart = board.history(kNow, kHistorySpanMs, kHistoryColumns);
  ASSERT_EQ(chart.columns.size(), static_cast<std::size_t>(kHistoryColumns));
  EXPECT_EQ(chart.stepMs, 10'000);
  EXPECT_EQ(chart.start, kNow - 3'600'000);
  EXPECT_EQ(chart.columns.front().min, 0);
  EXPECT_EQ(chart.columns.front().max, 9);
  EXPECT_EQ(chart.columns.back().last, 3599);
  const std::string event = HistoryEvent(chart);
  // Each column is serialised as [min, max, last].
  EXPECT_NE(event.find("\"columns\":[[0,9,9],[10,19,19],"), std::string::npos);
  EXPECT_NE(event.find("[3590,3599,3599]]}"), std::string::npos);
}

// body says whether the request carried a body.
struct RouteCase {
  const char* method;
  const char* path;
  bool body;
  int status;
  const char* contentType;
};

// Only GET and HEAD on the exact paths "/", "/metrics", "/health" and "/events" succeed. Other
// paths, including a trailing slash, get 404. Any other method, including lowercase "get", gets
// 405. A body on an allowed method gets 413, but POST with a body still gets 405, so the method is
// checked before the body.
TEST(RequestRouterTest, AnswersEachRequestWithItsStatus) {
  StatusBoard board;
  board.addMeasurement(kNow, MeasurementOf(1.0f));
  board.setFacts(ConnectedFacts(), kNow);
  const RequestRouter router(board,
                             RouterSetup{"1.01", nullptr, "Polski", 1000, [] { return kNow; }});
  const RouteCase cases[] = {
      {"GET", "/", false, 200, "text/html; charset=utf-8"},
      {"HEAD", "/", false, 200, "text/html; charset=utf-8"},
      {"GET", "/metrics", false, 200, "text/plain; version=0.0.4; charset=utf-8"},
      {"GET", "/health", false, 200, "text/plain; charset=utf-8"},
      {"GET", "/events", false, 200, "text/event-stream; charset=utf-8"},
      {"GET", "/index.html", false, 404, "text/plain; charset=utf-8"},
      {"GET", "/metrics/", false, 404, "text/plain; charset=utf-8"},
      {"POST", "/metrics", true, 405, "text/plain; charset=utf-8"},
      {"PUT", "/", true, 405, "text/plain; charset=utf-8"},
      {"DELETE", "/", false, 405, "text/plain; charset=utf-8"},
      {"OPTIONS", "*", false, 405, "text/plain; charset=utf-8"},
      {"get", "/", false, 405, "text/plain; charset=utf-8"},
      {"GET", "/metrics", true, 413, "text/plain; charset=utf-8"},
  };
  for (const RouteCase& c : cases) {
    const Reply reply = router.handle(Request{c.method, c.path, "", c.body});
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(reply.contentType, c.contentType) << c.method << " " << c.path;
    // A 405 reply carries Allow: GET, HEAD as its first header.
    if (c.status == 405) {
      EXPECT_EQ(reply.headers.at(0), (std::pair<std::string, std::string>("Allow", "GET, HEAD")));
    }
    // Every error body ends with a newline.
    if (c.status >= 400) {
      EXPECT_TRUE(reply.body.ends_with("\n")) << reply.body;
    }
  }
}

// The router holds the board and reads it on each request, so health changes from 503 "starting"
// on an empty board to "recording" once a measurement and facts arrive. The page defaults to the
// configured English and switches to Polish for a pl header. The @TEXTS@ placeholder must be
// filled in.
TEST(RequestRouterTest, PageSpeaksTheAskedLanguageAndHealthFollowsTheBoard) {
  StatusBoard board;
  const RequestRouter router(board,
                             RouterSetup{"1.01", nullptr, "English", 1000, [] { return kNow; }});
  const Reply english = router.handle(Request{"GET", "/", "", false});
  EXPECT_NE(english.body.find("<html lang=\"en\">"), std::string::npos);
  const Reply polish = router.handle(Request{"GET", "/", "pl-PL,pl;q=0.9", false});
  EXPECT_NE(polish.body.find("<html lang=\"pl\">"), std::string::npos);
  EXPECT_EQ(polish.body.find("@TEXTS@"), std::string::npos);
  EXPECT_NE(polish.body.find("Stan wejść"), std::string::npos);

  const Reply starting = router.handle(Request{"GET", "/health", "", false});
  EXPECT_EQ(starting.status, 503);
  EXPECT_EQ(starting.body, "starting\n");
  board.addMeasurement(kNow, MeasurementOf(1.0f));
  board.setFacts(ConnectedFacts(), kNow);
  EXPECT_EQ(router.handle(Request{"GET", "/health", "", false}).body, "recording\n");
}

}  // namespace
}  // namespace kl::status
