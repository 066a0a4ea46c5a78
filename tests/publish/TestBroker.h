// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real Mosquitto broker for tests, on 127.0.0.1 at a free port, with a generated config in
// a test's folder; and a subscriber on libmosquitto that collects what the broker delivers.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace kl::publish::test {

// Starts a program with its standard output and error appended to `log`; its process id, or
// -1 when it could not start.
pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& log);

// Runs a program with its output in `log`; its exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& log);

struct BrokerOptions {
  bool tls = false;            // a TLS listener with a CA and certificate made by openssl
  bool persistence = false;    // sessions and queued messages survive a restart
  std::string user, password;  // when set, only this user is let in
};

class TestBroker {
 public:
  TestBroker(std::filesystem::path folder, BrokerOptions options = {});
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Starts the broker and waits until its port accepts connections; throws on failure.
  void start();
  // Ends it with SIGTERM (it saves its sessions when persistent) and waits for it.
  void stop();

  int port() const { return port_; }
  std::string url() const;
  std::filesystem::path caFile() const { return folder_ / "ca.crt"; }
  std::string log() const;
  // Lines of the broker's log that hold `text`.
  int countLogLines(const std::string& text) const;

 private:
  void writeConfig();
  void makeCertificates();

  std::filesystem::path folder_;
  BrokerOptions options_;
  int port_ = 0;
  pid_t pid_ = -1;
};

struct Message {
  std::string topic;
  std::string payload;
  bool retained = false;
};

class TestSubscriber {
 public:
  // Connects to the broker and subscribes to `filter` at QoS 1. A persistent subscriber
  // (fixed client id, no clean session) gets what was published while it was away.
  TestSubscriber(const TestBroker& broker, const std::string& filter, bool persistent = false,
                 const std::string& clientId = "test-subscriber");
  ~TestSubscriber();
  TestSubscriber(const TestSubscriber&) = delete;
  TestSubscriber& operator=(const TestSubscriber&) = delete;

  // Waits (up to the deadline) until `done` holds for the messages received so far.
  bool waitFor(const std::function<bool(const std::vector<Message>&)>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));
  std::vector<Message> messages() const;
  // Payloads received on one topic, in order.
  std::vector<std::string> payloads(const std::string& topic) const;

 private:
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnConnect(mosquitto*, void* self, int code);
  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);

  std::string filter_;
  mosquitto* handle_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Message> messages_;
  bool subscribed_ = false;
};

// Checks `done` every few milliseconds until it holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Numbers of the "record" field of record JSON payloads, in arrival order.
std::vector<long long> RecordNumbers(const std::vector<std::string>& payloads);

}  // namespace kl::publish::test
