// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing to a local Mosquitto broker (started by the benchmark on 127.0.0.1).
//
// 1. The CPU time of this process over a run of records at "100 / s.", three ways in the same
//    run: not publishing (the baseline), the publisher's own thread, and libmosquitto called
//    from the recording loop itself, as an event-loop integration would. Goal: the thread
//    adds at most 0.3 % of one core over the baseline.
// 2. 10,000 records queued while the broker is down: the time from the reconnection to the
//    last confirmation. Goal: under 2 s.
//
// Usage: bench_publish [seconds per run, default 10]
#include <mosquitto.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "TestBroker.h"
#include "publish/core/Publisher.h"

namespace {

using namespace kl::publish;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 100;
constexpr int kQueued = 10'000;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

RecordMessage Record(std::int64_t number) {
  return RecordMessage{WallTimeOf(std::chrono::system_clock::now()),
                       number,
                       0.125f * static_cast<float>(number % 1000),
                       number % 2 == 0,
                       false,
                       ""};
}

// Percent of one core used by this process while `onRecord` runs kRate times a second.
double CpuPercentAtRate(int seconds, const std::function<void(std::int64_t)>& onRecord) {
  const double cpuStart = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  const std::int64_t total = static_cast<std::int64_t>(seconds) * kRate;
  for (std::int64_t n = 1; n <= total; ++n) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1'000'000 / kRate));
    onRecord(n);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
}

PublisherConfig Config(const test::TestBroker& broker) {
  PublisherConfig config;
  ApplySetting(config.settings, key::kUrl, broker.url());
  config.deviceId = "bench";
  return config;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// libmosquitto driven from the recording loop: publish, then let the library read the
// confirmations and keep the connection, with no thread of our own.
double InlineCpuPercent(const test::TestBroker& broker, int seconds) {
  mosquitto* handle = mosquitto_new("bench-inline", true, nullptr);
  if (mosquitto_connect(handle, "127.0.0.1", broker.port(), 30) != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "inline client cannot connect\n");
    std::exit(1);
  }
  const double percent = CpuPercentAtRate(seconds, [&](std::int64_t n) {
    const std::string json = RecordJson(Record(n));
    mosquitto_publish(handle, nullptr, "kl709r/bench/record", static_cast<int>(json.size()),
                      json.data(), 1, false);
    mosquitto_loop(handle, 0, 1);
  });
  mosquitto_disconnect(handle);
  mosquitto_destroy(handle);
  return percent;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  mosquitto_lib_init();
  std::string pattern = (std::filesystem::temp_directory_path() / "kl-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  {
    test::TestBroker broker(folder);
    broker.start();

    std::printf("Records at %d/s for %d s each (CPU of this process, %% of one core):\n", kRate,
                seconds);
    const double baseline = CpuPercentAtRate(seconds, [](std::int64_t n) {
      volatile std::int64_t sink = Record(n).number;
      (void)sink;
    });
    double threaded = 0;
    std::uint64_t confirmed = 0;
    {
      Publisher publisher(Config(broker));
      threaded =
          CpuPercentAtRate(seconds, [&](std::int64_t n) { publisher.publishRecord(Record(n)); });
      publisher.stop();
      confirmed = publisher.stats().confirmed;
    }
    const double inlined = InlineCpuPercent(broker, seconds);
    std::printf("  not publishing (baseline)   %.3f %%\n", baseline);
    std::printf("  publisher thread            %.3f %%  (+%.3f %%; %llu of %d confirmed)\n",
                threaded, threaded - baseline, static_cast<unsigned long long>(confirmed),
                seconds * kRate);
    std::printf("  inline in the caller's loop %.3f %%  (+%.3f %%)\n", inlined, inlined - baseline);

    // Drain: queue while the broker is down, then start it and time the catch-up.
    broker.stop();
    Publisher publisher(Config(broker));
    for (int n = 1; n <= kQueued; ++n) publisher.publishRecord(Record(n));
    broker.start();
    if (!WaitUntil([&] { return publisher.stats().connected; }, std::chrono::seconds(70))) {
      std::printf("no reconnection\n");
      return 1;
    }
    const Clock::time_point connected = Clock::now();
    const double cpuAtConnect = ProcessCpuSeconds();
    if (!WaitUntil([&] { return publisher.stats().confirmed == kQueued; },
                   std::chrono::seconds(60))) {
      std::printf("drain incomplete: %llu confirmed\n",
                  static_cast<unsigned long long>(publisher.stats().confirmed));
      return 1;
    }
    const double drain = std::chrono::duration<double>(Clock::now() - connected).count();
    const double drainCpu = ProcessCpuSeconds() - cpuAtConnect;
    std::printf(
        "%d queued records confirmed %.3f s after reconnecting (%.0f records/s; "
        "%.3f s CPU of this process)\n",
        kQueued, drain, kQueued / drain, drainCpu);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
