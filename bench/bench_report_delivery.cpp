// SPDX-License-Identifier: GPL-3.0-or-later
// Report delivery from a virtual indicator's reader thread to a handler on the owner thread,
// beside a baseline measured in the same run: the same number of reports through a plain
// mutex-and-condition-variable queue between two threads, without Qt.
//
// Run 1 reads as fast as the reader can; run 2 paces the indicator at 1,000 reports/s.
// Goals: at least 20,000 reports/s sustained, and a 99th-percentile delay below 5 ms at
// 1,000 reports/s, with no report lost, repeated or out of order.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "device/hid/ReportChannel.h"
#include "device/protocol/Commands.h"
#include "device/virtual/VirtualHid.h"

namespace {

using Clock = std::chrono::steady_clock;
using kl::hid::HidDevice;
using kl::hid::VirtualHidController;
using kl::hid::VirtualHidDevice;

// The fast run takes 200,000 reports, the paced run of 3,000 at 1,000/s lasts about 3 s, and each
// delivery run gives up after 60 s.
constexpr std::size_t kFastReports = 200000;
constexpr std::size_t kPacedReports = 3000;
constexpr double kPacedRate = 1000;
constexpr double kGoalReportsPerSecond = 20000;
constexpr double kGoalPacedP99Ms = 5;
constexpr int kRunTimeoutMs = 60000;

struct Figures {
  std::size_t delivered = 0;
  std::size_t outOfOrder = 0;  // a sequence number other than the one expected
  double seconds = 0;
  // Microseconds from each report's read time to its handling, one entry per delivered report.
  std::vector<double> delaysUs;

  // Stays 0 when a delivery run times out, because seconds is only set once the last report
  // arrives.
  double rate() const { return seconds > 0 ? static_cast<double>(delivered) / seconds : 0; }
  // Takes index p·(n−1) rounded down through nth_element, which reorders delaysUs; for example,
  // 3,000 delays at p = 0.99 pick index 2,969, then microseconds become milliseconds.
  double percentileMs(double p) {
    if (delaysUs.empty()) return 0;
    auto nth = delaysUs.begin() + static_cast<std::ptrdiff_t>(p * (delaysUs.size() - 1));
    std::nth_element(delaysUs.begin(), nth, delaysUs.end());
    return *nth / 1000.0;
  }
};

double MicrosSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// Subscribes to a virtual indicator streaming at `rate` and takes `count` reports.
Figures RunDelivery(double rate, std::size_t count) {
  // Plugs one virtual indicator, accepts every device found and checks out the first; main passes
  // −1 as the rate for the unpaced run.
  VirtualHidController controller;
  auto indicator = VirtualHidDevice::Indicator(rate);
  controller.plug(indicator);
  controller.enumerate([](const kl::hid::HidDeviceInfo&, int) { return true; });
  std::unique_ptr<HidDevice> device = controller.checkOutByIndex(0);

  Figures f;
  f.delaysUs.reserve(count);
  QEventLoop loop;
  Clock::time_point first;
  // A report counts as out of order when its sequence differs from the number delivered so far, so
  // sequences must run 0, 1, 2 …, or when it is empty or not a measurement report.
  device->setDataEvent([&](std::uint8_t, std::span<const std::uint8_t> data) {
    const auto info = kl::hid::CurrentReportInfo();
    // Timing starts at the first report's read time, which leaves the subscription and setup out
    // of the rate.
    if (f.delivered == 0) first = info.readTime;
    f.delaysUs.push_back(MicrosSince(info.readTime));
    if (info.sequence != f.delivered || data.empty() || data[0] != kl::device::CMD_MEASURE) {
      ++f.outOfOrder;
    }
    // After the last wanted report the handler is cleared so later reports are not counted, and
    // the loop ends.
    if (++f.delivered == count) {
      f.seconds = std::chrono::duration<double>(Clock::now() - first).count();
      device->setDataEvent({});
      loop.quit();
    }
  });
  // On timeout the loop ends with fewer reports delivered, which Print shows as lost.
  QTimer::singleShot(kRunTimeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return f;
}

// The baseline: a producer thread and a consumer thread around one mutex-protected queue.
Figures RunBaseline(double rate, std::size_t count) {
  struct Item {
    std::vector<std::uint8_t> data;
    Clock::time_point readTime;
    std::size_t sequence;
  };
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Item> queue;
  Figures f;
  f.delaysUs.reserve(count);

  std::thread producer([&] {
    const auto start = Clock::now();
    for (std::size_t n = 0; n < count; ++n) {
      // Report n is due at start + n/rate s, for example n = 500 at 0.5 s for 1,000/s; a rate of 0
      // or less sends without pausing.
      if (rate > 0) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(n / rate)));
      }
      Item item{std::vector<std::uint8_t>(kl::device::kMeasurementReportLength), Clock::now(), n};
      // Notifies only when the queue goes from empty to non-empty, because the consumer waits only
      // on an empty queue; the notify comes after the lock is released.
      bool wasEmpty;
      {
        std::lock_guard lock(mutex);
        wasEmpty = queue.empty();
        queue.push_back(std::move(item));
      }
      if (wasEmpty) ready.notify_one();
    }
  });
  Clock::time_point first;
  while (f.delivered < count) {
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wakeups, and unlocking before the bookkeeping lets the
    // producer push meanwhile.
    ready.wait(lock, [&] { return !queue.empty(); });
    Item item = std::move(queue.front());
    queue.pop_front();
    lock.unlock();
    if (f.delivered == 0) first = item.readTime;
    f.delaysUs.push_back(MicrosSince(item.readTime));
    if (item.sequence != f.delivered) ++f.outOfOrder;
    ++f.delivered;
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - first).count();
  // By now all count items were taken, so the producer has finished its loop.
  producer.join();
  return f;
}

// Takes Figures by copy because percentileMs reorders its delays; lost is clamped at 0.
void Print(const char* name, std::size_t expected, Figures f) {
  const std::size_t lost = expected > f.delivered ? expected - f.delivered : 0;
  std::printf(
      "  %-34s %10.0f reports/s  lost %zu  out of order %zu  delay median %.3f ms  p99 %.3f ms\n",
      name, f.rate(), lost, f.outOfOrder, f.percentileMs(0.5), f.percentileMs(0.99));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);

  std::printf("Report delivery, reader thread -> owner thread handler\n");
  std::printf("As fast as possible, %zu reports:\n", kFastReports);
  auto fast = RunDelivery(-1, kFastReports);
  auto fastBase = RunBaseline(-1, kFastReports);
  const double fastRate = fast.rate();
  // Only the virtual-indicator runs decide the goals; the baseline figures are printed for
  // comparison.
  const bool fastSound = fast.delivered == kFastReports && fast.outOfOrder == 0;
  Print("virtual indicator -> handler", kFastReports, fast);
  Print("baseline: mutex queue, no Qt", kFastReports, fastBase);

  std::printf("Paced at %.0f reports/s, %zu reports:\n", kPacedRate, kPacedReports);
  auto paced = RunDelivery(kPacedRate, kPacedReports);
  auto pacedBase = RunBaseline(kPacedRate, kPacedReports);
  const double pacedP99 = paced.percentileMs(0.99);
  const bool pacedSound = paced.delivered == kPacedReports && paced.outOfOrder == 0;
  Print("virtual indicator -> handler", kPacedReports, paced);
  Print("baseline: mutex queue, no Qt", kPacedReports, pacedBase);

  const bool rateMet = fastRate >= kGoalReportsPerSecond;
  const bool delayMet = pacedP99 < kGoalPacedP99Ms;
  std::printf("Goals: >= %.0f reports/s: %s; p99 < %.0f ms at %.0f/s: %s; no loss, in order: %s\n",
              kGoalReportsPerSecond, rateMet ? "met" : "MISSED", kGoalPacedP99Ms, kPacedRate,
              delayMet ? "met" : "MISSED", fastSound && pacedSound ? "yes" : "NO");
  // Exit status is 0 only when the rate, delay and soundness goals are all met.
  return rateMet && delayMet && fastSound && pacedSound ? 0 : 1;
}
