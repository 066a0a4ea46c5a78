// SPDX-License-Identifier: GPL-3.0-or-later
// The status server on 127.0.0.1 at a free port, through a plain socket client: what each
// request gets, the limits, the event stream, and a stop while clients are connected.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HttpClient.h"
#include "status/core/HttpServer.h"

namespace kl::status {
namespace {

using test::Exchange;
using test::FreePort;
using test::Get;
using test::ParseReply;

// Each test gets a board with one measurement of 4.5 from device DEMO and a server listening on a
// free port.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device::Measurement m;
    m.sample.Value = 4.5f;
    board_.addMeasurement(Now(), m);
    RecorderFacts facts;
    facts.link = LinkState::Connected;
    facts.deviceId = "DEMO";
    board_.setFacts(facts, Now());
    port_ = FreePort();
    // The address is given as a bare port and dereferenced unchecked, so it must parse; start
    // returns an error text, or nothing when listening.
    const auto error = server_.start(*ParseListenAddress(std::to_string(port_)));
    ASSERT_FALSE(error) << *error;
  }

  static TimeMs Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }

  // Declared in this order, so the server is destroyed before the router and the board it reaches
  // through the router.
  StatusBoard board_;
  RequestRouter router_{board_, RouterSetup{"1.01", nullptr, "Polski", 100, {}}};
  HttpServer server_{router_};
  int port_ = 0;
};

TEST_F(HttpServerTest, ServesTheEndpoints) {
  const auto metrics = Get(port_, "/metrics");
  EXPECT_EQ(metrics.status, 200);
  EXPECT_NE(metrics.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  // The measurement appears as a line labelled with the device id from the facts.
  EXPECT_NE(metrics.body.find("kl709r_value{device=\"DEMO\"} 4.5\n"), std::string::npos);
  // The query string does not change the route, and Accept-Language picks the English page.
  const auto page = Get(port_, "/?x=1", "Accept-Language: en\r\n");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
  EXPECT_NE(page.body.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_EQ(Get(port_, "/health").status, 200);
  // HEAD gets the status and head of GET but an empty body.
  const auto head = ParseReply(Exchange(port_,
                                        "HEAD /metrics HTTP/1.1\r\nHost: x\r\n"
                                        "Connection: close\r\n\r\n"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
}

TEST_F(HttpServerTest, RefusesBadRequestsAtOnce) {
  // Twice kRequestMemory, so the URL and the header each exceed what the server keeps for one
  // request.
  const std::string longUrl(HttpServer::kRequestMemory * 2, 'a');
  const std::string bigHeader = "X-Big: " + std::string(HttpServer::kRequestMemory * 2, 'b');
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // Each request is refused with its own status: 405 for any method other than GET and HEAD, 413
  // for any body, 414 and 431 for oversize parts, 404 for unknown paths.
  const std::vector<Case> cases{
      {"POST with body", "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
       405},
      {"PUT", "PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},
      {"unknown method", "BREW /metrics HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"GET with body", "GET /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nbody", 413},
      {"GET chunked", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       413},
      {"huge announced body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n",
       413},
      {"long URL", "GET /" + longUrl + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
      {"long header", "GET / HTTP/1.1\r\nHost: x\r\n" + bigHeader + "\r\n\r\n", 431},
      {"control bytes as method", "\x01\x02 / HTTP/1.1\r\nHost: x\r\n\r\n", 405},
      {"unknown path", "GET /../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    // Each case opens a new connection, so one refusal cannot affect the next.
    const auto reply = ParseReply(Exchange(port_, c.request));
    EXPECT_EQ(reply.status, c.status) << c.name;
    // Answered at once, not after the idle timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << c.name;
  }
  // After all refusals an ordinary request is still served.
  EXPECT_EQ(Get(port_, "/metrics").status, 200) << "the server still answers";
}

// Facts change every 30 ms on a second thread, so live events keep coming while the stream is
// read.
TEST_F(HttpServerTest, EventStreamSendsHistoryThenLiveChanges) {
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    RecorderFacts facts;
    facts.link = LinkState::Connected;
    for (int i = 0; feeding; ++i) {
      facts.recordsWritten = i;
      board_.setFacts(facts, Now());
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
  // Reading stops after four live events or the default 10 s.
  const std::string stream = test::ReadStreamUntil(port_, "/events", [](const std::string& s) {
    std::size_t lives = 0;
    for (std::size_t at = s.find("event: live"); at != std::string::npos;
         at = s.find("event: live", at + 1)) {
      ++lives;
    }
    return lives >= 4;
  });
  // The feeder loops until this flag clears; without it join would never return.
  feeding = false;
  feeder.join();
  EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos) << stream;
  // The stream begins with the history event, before any live one.
  const std::size_t history = stream.find("event: history\ndata: {\"start\":");
  ASSERT_NE(history, std::string::npos) << stream;
  EXPECT_LT(history, stream.find("event: live")) << stream;
  // In the stream the value 4.5 is written with three decimals.
  EXPECT_NE(stream.find("\"value\":\"4.500\""), std::string::npos) << stream;
}

TEST_F(HttpServerTest, BoundsConnectionsAndStopsWithClientsConnected) {
  // Streams up to the limit, each parked between intervals; one more is turned away.
  std::vector<std::thread> clients;
  std::atomic<int> streaming{0};
  std::atomic<int> ended{0};
  // Exactly kMaxConnections streams, each on its own thread.
  for (unsigned i = 0; i < HttpServer::kMaxConnections; ++i) {
    clients.emplace_back([&] {
      bool counted = false;
      test::ReadStreamUntil(
          port_, "/events",
          [&](const std::string& s) {
            // A client counts once, when its history arrives, which shows the server took its
            // stream.
            if (!counted && s.find("event: history") != std::string::npos) {
              counted = true;
              ++streaming;
            }
            // Never done: each client reads until the server closes or 20 s pass.
            return false;
          },
          std::chrono::seconds(20));
      ++ended;
    });
  }
  // Probing before every stream holds its place would take a place from a stream.
  ASSERT_TRUE(
      test::WaitFor([&] { return streaming == static_cast<int>(HttpServer::kMaxConnections); }));
  // Status 0 means the extra connection was closed without a reply.
  ASSERT_TRUE(test::WaitFor([&] { return Get(port_, "/health").status == 0; }))
      << "the connection beyond the limit is closed";
  // Stopped while every stream is still open.
  server_.stop();
  // WaitFor allows 10 s, well under the clients' own 20 s, so reaching the count shows the server
  // closed the streams.
  EXPECT_TRUE(test::WaitFor([&] { return ended == static_cast<int>(clients.size()); }))
      << "every stream ends when the server stops";
  for (std::thread& client : clients) client.join();
}

TEST(HttpServerStartTest, TellsWhyItCannotListen) {
  StatusBoard board;
  const RequestRouter router(board, RouterSetup{});
  HttpServer first(router);
  const int port = test::FreePort();
  const auto address = *ParseListenAddress(std::to_string(port));
  // An empty optional means the first server is listening.
  ASSERT_FALSE(first.start(address));
  HttpServer second(router);
  const auto error = second.start(address);
  ASSERT_TRUE(error);
  // The message is the address followed by the system's text for the failed bind.
  EXPECT_EQ(*error, "127.0.0.1:" + std::to_string(port) + ": Address already in use");
}

}  // namespace
}  // namespace kl::status
