// SPDX-License-Identifier: GPL-3.0-or-later
// The least any recorder built like kl709r-log can cost on this machine, for
// scripts/measure-logger to print beside it: a reader thread woken for each of 100 reports a
// second (as a read of the device node is), handing them over in groups of 200 ms to the main
// thread, which writes each as one line with one write() and closes and reopens the file
// every 5.1 s. No HID layer, no Qt, no record logic: only the wake-ups and the writes.
// Usage: wake_floor SECONDS FILE

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReportPeriod = std::chrono::milliseconds(10);
constexpr int kReportsPerGroup = 20;
constexpr auto kClosePeriod = std::chrono::milliseconds(5100);

struct Handover {
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Clock::time_point> reports;  // guarded by mutex
  bool done = false;                       // guarded by mutex
};

void ReadReports(Handover& handover, Clock::time_point end) {
  std::vector<Clock::time_point> group;
  for (auto next = Clock::now() + kReportPeriod; next < end; next += kReportPeriod) {
    std::this_thread::sleep_until(next);
    group.push_back(Clock::now());
    if (group.size() < kReportsPerGroup) continue;
    {
      std::lock_guard lock(handover.mutex);
      handover.reports.insert(handover.reports.end(), group.begin(), group.end());
    }
    handover.ready.notify_one();
    group.clear();
  }
  std::lock_guard lock(handover.mutex);
  handover.reports.insert(handover.reports.end(), group.begin(), group.end());
  handover.done = true;
  handover.ready.notify_one();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wake_floor SECONDS FILE\n");
    return 2;
  }
  const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[1]));
  Handover handover;
  std::thread reader(ReadReports, std::ref(handover), end);
  int fd = -1;
  auto nextClose = Clock::now() + kClosePeriod;
  long count = 0;
  std::vector<Clock::time_point> reports;
  for (bool done = false; !done;) {
    {
      std::unique_lock lock(handover.mutex);
      handover.ready.wait(lock, [&] { return handover.done || !handover.reports.empty(); });
      reports.swap(handover.reports);
      done = handover.done;
    }
    for (const auto& readTime : reports) {
      if (fd < 0) fd = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(readTime.time_since_epoch())
              .count();
      char line[64];
      const int n = std::snprintf(line, sizeof line, "15-12-2026;%lld;%ld;6.23;L;L\r\n",
                                  static_cast<long long>(ms % 86'400'000), ++count);
      if (fd < 0 || ::write(fd, line, static_cast<std::size_t>(n)) != n) return 1;
      if (Clock::now() >= nextClose) {
        ::close(fd);
        fd = -1;
        nextClose += kClosePeriod;
      }
    }
    reports.clear();
  }
  reader.join();
  if (fd >= 0) ::close(fd);
  return 0;
}
