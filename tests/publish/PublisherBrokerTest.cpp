// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher against a real Mosquitto broker on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "../shell/ScratchFolder.h"
#include "TestBroker.h"
#include "publish/core/Publisher.h"

extern char** environ;

namespace kl::publish {
namespace {

using shell::test::ScratchFolder;
using test::BrokerOptions;
using test::Message;
using test::RecordNumbers;
using test::TestBroker;
using test::TestSubscriber;
using test::WaitUntil;

BrokerOptions Persistent() {
  BrokerOptions options;
  options.persistence = true;
  return options;
}

BrokerOptions WithTls() {
  BrokerOptions options;
  options.tls = true;
  return options;
}

BrokerOptions WithUser(const std::string& user, const std::string& password) {
  BrokerOptions options;
  options.user = user;
  options.password = password;
  return options;
}

const WallTime kTime{2026, 3, 5, 9, 5, 7, 42, 60};

RecordMessage Record(std::int64_t number) {
  return RecordMessage{kTime,           number, 0.5f * static_cast<float>(number),
                       number % 2 == 1, false,  ""};
}

// Collects the publisher's report lines.
struct Reports {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::function<void(bool, const std::string&)> sink() {
    return [this](bool, const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    };
  }
  int count(const std::string& text) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

PublisherConfig Config(const TestBroker& broker, Reports* reports = nullptr) {
  PublisherConfig config;
  ApplySetting(config.settings, key::kUrl, broker.url());
  config.deviceId = "dev1";
  if (reports) config.report = reports->sink();
  return config;
}

auto CountOn(const std::string& topic, std::size_t n) {
  return [topic, n](const std::vector<Message>& messages) {
    return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                  [&](auto& m) { return m.topic == topic; })) >= n;
  };
}

// Every number from first to last arrived, and the first arrivals are in order (QoS 1 may
// repeat a record after a broken connection, never reorder).
void ExpectAllInOrder(const std::vector<long long>& numbers, long long first, long long last) {
  std::set<long long> seen;
  long long previous = first - 1;
  for (long long n : numbers) {
    if (!seen.insert(n).second) continue;
    EXPECT_EQ(n, previous + 1) << "record " << n << " arrived out of order";
    previous = n;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(last - first + 1));
  EXPECT_EQ(*seen.begin(), first);
  EXPECT_EQ(*seen.rbegin(), last);
}

TEST(PublisherBroker, PublishesRecordsLiveConfigAndStatusOnTheirTopics) {
  ScratchFolder folder;
  TestBroker broker(folder.path());
  broker.start();
  TestSubscriber subscriber(broker, "kl709r/dev1/#");
  PublisherConfig config = Config(broker);
  config.settings.liveIntervalMs = 0;
  Publisher publisher(config);
  EXPECT_EQ(publisher.topicPrefix(), "kl709r/dev1/");

  for (int n = 1; n <= 300; ++n) publisher.publishRecord(Record(n));
  device::DeviceConfig deviceConfig;
  deviceConfig.Version = 101;
  deviceConfig.P1 = 50.5f;
  publisher.publishConfig(deviceConfig);
  LiveMessage live{kTime, {}};
  live.measurement.sample.Value = 1.25f;
  publisher.publishLive(live);

  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/record", 300)));
  const auto records = subscriber.payloads("kl709r/dev1/record");
  ExpectAllInOrder(RecordNumbers(records), 1, 300);
  EXPECT_EQ(records[11],
            R"({"time":"2026-03-05T09:05:07.042+01:00","record":12,"value":6,"exact":6,)"
            R"("pk1":false,"pk2":false})");
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/live", 1)));
  EXPECT_NE(subscriber.payloads("kl709r/dev1/live")[0].find(R"("value":1.25,)"), std::string::npos);

  // A subscriber that comes later gets the retained status, details and configuration.
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/config", 1)));
  TestSubscriber later(broker, "kl709r/dev1/#", false, "later");
  ASSERT_TRUE(
      later.waitFor([](const std::vector<Message>& messages) { return messages.size() >= 3; }));
  std::map<std::string, Message> retained;
  for (const Message& m : later.messages()) retained[m.topic] = m;
  EXPECT_EQ(retained["kl709r/dev1/status"].payload, "online");
  EXPECT_TRUE(retained["kl709r/dev1/status"].retained);
  EXPECT_TRUE(retained["kl709r/dev1/config"].retained);
  EXPECT_NE(retained["kl709r/dev1/config"].payload.find(R"("version":1.01,)"), std::string::npos);
  EXPECT_NE(retained["kl709r/dev1/config"].payload.find(R"("p1":50.5,)"), std::string::npos);
  EXPECT_NE(retained["kl709r/dev1/status/details"].payload.find(R"("state":"online")"),
            std::string::npos);
  EXPECT_EQ(retained.count("kl709r/dev1/record"), 0u) << "records are not retained";

  publisher.stop();
  EXPECT_EQ(publisher.stats().confirmed, 300u);
  ASSERT_TRUE(later.waitFor([](const std::vector<Message>& messages) {
    return std::any_of(messages.begin(), messages.end(), [](const Message& m) {
      return m.topic == "kl709r/dev1/status" && m.payload == "offline";
    });
  }));
}

TEST(PublisherBroker, TheLastWillSaysOfflineWhenThePublisherIsKilled) {
  ScratchFolder folder;
  TestBroker broker(folder.path());
  broker.start();
  TestSubscriber subscriber(broker, "kl709r/killed/status");

  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  const std::string helper = KL_WILL_HELPER;
  const std::string url = broker.url();
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(url.c_str()),
                  const_cast<char*>("killed"), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  pollfd ready{output[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 20000), 1) << "the helper did not connect";
  ::close(output[0]);

  ASSERT_TRUE(subscriber.waitFor([](const std::vector<Message>& messages) {
    return !messages.empty() && messages.back().payload == "online";
  }));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(subscriber.waitFor(
      [](const std::vector<Message>& messages) { return messages.back().payload == "offline"; }));
  TestSubscriber later(broker, "kl709r/killed/status", false, "later");
  ASSERT_TRUE(
      later.waitFor([](const std::vector<Message>& messages) { return !messages.empty(); }));
  EXPECT_EQ(later.messages()[0].payload, "offline");
  EXPECT_TRUE(later.messages()[0].retained);
}

TEST(PublisherBroker, RecordsSurviveABrokerRestartInOrder) {
  ScratchFolder folder;
  TestBroker broker(folder.path(), Persistent());
  broker.start();
  TestSubscriber subscriber(broker, "kl709r/dev1/record", true);
  Reports reports;
  Publisher publisher(Config(broker, &reports));

  for (int n = 1; n <= 100; ++n) publisher.publishRecord(Record(n));
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/record", 100)));
  broker.stop();
  // Recording goes on while the broker is away; every call returns at once.
  for (int n = 101; n <= 2000; ++n) publisher.publishRecord(Record(n));
  broker.start();
  ASSERT_TRUE(subscriber.waitFor(
      [](const std::vector<Message>& messages) {
        const auto numbers = RecordNumbers([&] {
          std::vector<std::string> p;
          for (const Message& m : messages) p.push_back(m.payload);
          return p;
        }());
        return std::find(numbers.begin(), numbers.end(), 2000) != numbers.end();
      },
      std::chrono::seconds(30)));
  ExpectAllInOrder(RecordNumbers(subscriber.payloads("kl709r/dev1/record")), 1, 2000);
  EXPECT_EQ(publisher.stats().dropped, 0u);
  EXPECT_GE(reports.count("lost the connection"), 1);
}

TEST(PublisherBroker, AFullQueueDropsTheOldestAndCountsThemExactly) {
  ScratchFolder folder;
  TestBroker broker(folder.path(), Persistent());
  // The subscriber's session is made first and kept by the broker across its restart, so it
  // receives whatever the publisher sends once the broker is back.
  broker.start();
  { TestSubscriber subscribe(broker, "kl709r/dev1/#", true); }
  broker.stop();

  Reports reports;
  PublisherConfig config = Config(broker, &reports);
  config.settings.queueSize = 50;
  Publisher publisher(config);
  for (int n = 1; n <= 80; ++n) publisher.publishRecord(Record(n));
  EXPECT_EQ(publisher.stats().dropped, 30u);
  EXPECT_EQ(publisher.stats().queued, 50u);

  broker.start();
  TestSubscriber subscriber(broker, "kl709r/dev1/#", true);
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/record", 50)));
  ExpectAllInOrder(RecordNumbers(subscriber.payloads("kl709r/dev1/record")), 31, 80);
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/status/details", 1)));
  EXPECT_NE(subscriber.payloads("kl709r/dev1/status/details")[0].find(R"("dropped":30,)"),
            std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return reports.count("30 since the start") == 1; }));
  // Once the backlog has gone out, the retained details say so (the publisher still runs).
  ASSERT_TRUE(subscriber.waitFor(
      [](const std::vector<Message>& messages) {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
          if (it->topic == "kl709r/dev1/status/details") {
            return it->payload == R"({"state":"online","dropped":30,"queued":0})";
          }
        }
        return false;
      },
      std::chrono::seconds(10)))
      << subscriber.payloads("kl709r/dev1/status/details").back();
}

// With a live interval of 0 every measurement is published, each with the time its report was
// read, also when several are handed over at once; an interval counts between read times.
TEST(PublisherBroker, LiveValuesCarryTheirReadTimes) {
  ScratchFolder folder;
  TestBroker broker(folder.path());
  broker.start();
  TestSubscriber subscriber(broker, "kl709r/+/live");
  const auto start = std::chrono::system_clock::now();
  auto live = [&](int n) {
    const auto at = start + std::chrono::milliseconds(10 * n);
    LiveMessage message{WallTimeOf(at), {}, at};
    message.measurement.sample.Value = static_cast<float>(n);
    return message;
  };
  PublisherConfig every = Config(broker);
  every.settings.liveIntervalMs = 0;
  Publisher all(every);
  ASSERT_TRUE(WaitUntil([&] { return all.stats().connected; }));
  for (int n = 1; n <= 500; ++n) all.publishLive(live(n));
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/live", 500)));
  const auto payloads = subscriber.payloads("kl709r/dev1/live");
  for (int n = 1; n <= 500; ++n) {
    const std::string& json = payloads[static_cast<std::size_t>(n - 1)];
    EXPECT_NE(json.find("\"value\":" + std::to_string(n) + ","), std::string::npos) << json;
    EXPECT_NE(json.find(FormatIsoTime(live(n).time)), std::string::npos) << json;
  }

  PublisherConfig paced = Config(broker);
  paced.deviceId = "dev2";
  paced.settings.liveIntervalMs = 100;
  Publisher some(paced);
  ASSERT_TRUE(WaitUntil([&] { return some.stats().connected; }));
  for (int n = 0; n < 100; ++n) some.publishLive(live(n));  // one second of reads, at once
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev2/live", 10)));
  some.stop();
  const auto kept = subscriber.payloads("kl709r/dev2/live");
  EXPECT_EQ(kept.size(), 10u);
  EXPECT_NE(kept[1].find("\"value\":10,"), std::string::npos) << kept[1];
}

TEST(PublisherBroker, TlsWithTheConfiguredCa) {
  ScratchFolder folder;
  TestBroker broker(folder.path(), WithTls());
  broker.start();
  TestSubscriber subscriber(broker, "kl709r/dev1/record");
  PublisherConfig config = Config(broker);
  config.settings.caFile = broker.caFile().string();
  Publisher publisher(config);
  for (int n = 1; n <= 10; ++n) publisher.publishRecord(Record(n));
  ASSERT_TRUE(subscriber.waitFor(CountOn("kl709r/dev1/record", 10)));
  ExpectAllInOrder(RecordNumbers(subscriber.payloads("kl709r/dev1/record")), 1, 10);

  // A CA that did not sign the broker's certificate: an error, no connection, no crash.
  ScratchFolder other;
  TestBroker stranger(other.path(), WithTls());
  Reports reports;
  config.settings.caFile = stranger.caFile().string();
  config.report = reports.sink();
  Publisher refused(config);
  refused.publishRecord(Record(1));
  ASSERT_TRUE(WaitUntil([&] { return reports.count("cannot connect") == 1; }));
  EXPECT_FALSE(refused.stats().connected);
  // The first line says why.
  std::lock_guard lock(reports.mutex);
  EXPECT_NE(reports.lines.front().find("certificate verify failed"), std::string::npos)
      << reports.lines.front();
}

TEST(PublisherBroker, AWrongPasswordIsReportedOnceWhileRetrying) {
  ScratchFolder folder;
  TestBroker broker(folder.path(), WithUser("meter", "right"));
  broker.start();
  shell::test::writeBytes(folder.file("wrong.pw"), "wrong\n");
  Reports reports;
  PublisherConfig config = Config(broker, &reports);
  config.settings.user = "meter";
  config.settings.passwordFile = folder.file("wrong.pw").string();
  std::string error;
  config.password = ReadPassword(config.settings, ProcessEnvironment, error);
  ASSERT_TRUE(error.empty()) << error;
  Publisher publisher(config);
  for (int n = 1; n <= 5; ++n) publisher.publishRecord(Record(n));

  // Wait for the third refused attempt (after 1 s and 2 s of backoff).
  ASSERT_TRUE(WaitUntil([&] { return broker.countLogLines("not authorised") >= 3; }))
      << broker.log();
  EXPECT_EQ(reports.count("not authorised"), 1);
  EXPECT_EQ(reports.count("right"), 0);
  EXPECT_EQ(reports.count("wrong"), 0) << "the password never appears in a report";
  EXPECT_EQ(publisher.stats().queued, 5u) << "records wait for a broker that lets us in";
}

}  // namespace
}  // namespace kl::publish
