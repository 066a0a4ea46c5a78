// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hands input reports from a reader thread to the thread that owns the device, in order.
//
// The reader pushes each report into a mutex-protected queue and, when nobody has been told
// yet, posts one wake-up to a receiver object living on the owner thread; it never waits for
// that thread. On the owner thread the wake-up drains the queue and calls the handler once
// per report; a nested event loop inside a handler goes on at the reader's next wake-up.
// Unsubscribing (or closing) bumps a generation number that the drain checks before every
// call, so after it returns no queued report reaches a handler.
//
// By default every report wakes the owner at once. With a delivery delay the reader lets
// reports gather for up to that long and wakes the owner once for all of them, which spares
// the owner most of its wake-ups at a steady stream; each report keeps the time it was read.
// The reader hands over what waits also whenever a read finds nothing (flush), so a report
// that ends a burst waits at most one read timeout.
//
// A report's bytes are copied into a slot of the queue that keeps its buffer, so a steady
// stream allocates nothing per report.
//
// The queue is bounded: when the owner thread stalls, the oldest reports are dropped first
// and the report that follows them carries how many were lost just before it. When the
// reader finds the device gone it says so through the queue, behind the reports read before.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "device/hid/HidLayer.h"
#include "device/hid/RingQueue.h"

class QObject;

namespace kl::hid {

// What the delivery knows of the report whose handler is running (owner thread only).
struct DeliveredReportInfo {
  std::uint64_t sequence = 0;  // 0, 1, 2, ... per subscription, in reading order
  std::chrono::steady_clock::time_point readTime{};
  // The same moment on the wall clock: the time a record made of this report shows.
  std::chrono::system_clock::time_point receivedAt{};
  // Reports dropped from the full queue just before this one (its sequence number is that
  // many past the previous report's), and when the first of them was read.
  std::uint64_t lostBefore = 0;
  std::chrono::steady_clock::time_point firstLostReadTime{};
};

// The most reports the queue holds: ten seconds of the fastest stream a full-speed USB HID
// device can send (one report per millisecond), about 1.5 MB of memory at most.
inline constexpr std::size_t kMaxQueuedReports = 10'000;
// The report being handled right now on this thread; meaningful only inside a handler.
DeliveredReportInfo CurrentReportInfo();

class ReportWakeReceiver;

class ReportChannel : public std::enable_shared_from_this<ReportChannel> {
 public:
  // Create on the owner thread: the receiver of the wake-ups lives there.
  static std::shared_ptr<ReportChannel> Create();
  ~ReportChannel();
  ReportChannel(const ReportChannel&) = delete;
  ReportChannel& operator=(const ReportChannel&) = delete;

  // Owner thread. Replaces the handler (empty: none), drops every report still queued and
  // starts a new generation, so that no report read before this call is delivered.
  void setHandler(ReportHandler handler);
  bool hasHandler() const { return handler_ != nullptr; }
  // Owner thread. Runs once after the last queued report when the reader has marked the
  // device gone (pushGone) while a handler is set; empty: nothing runs.
  void setGoneHandler(std::function<void()> handler);

  // Any thread. How long reports may wait to be handed over together (zero: each at once).
  void setDeliveryDelay(std::chrono::steady_clock::duration delay);

  // Reader thread (any thread). Queues one report and wakes the owner when it is due; a full
  // queue drops its oldest report first.
  void push(std::uint8_t reportId, std::span<const std::uint8_t> data);
  // Reader thread: a read found nothing; wakes the owner when reports wait.
  void flush();
  // Reader thread: the device is gone; nothing is pushed after this.
  void pushGone();

  // Owner thread: delivers what is queued. Called by the wake-up; public for tests.
  void drain();
  // Owner thread: delivers what is queued now, without waiting for the delivery delay; does
  // nothing inside a delivery of this channel (the reports behind it follow in turn).
  void drainNow();

  // Reports queued and not yet delivered (any thread).
  std::size_t pendingCount() const;
  // Reports dropped since the handler was last set (any thread).
  std::uint64_t droppedCount() const;

 private:
  struct Report {
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> data;
    DeliveredReportInfo info;
  };

  ReportChannel();
  // Caller holds mutex_. Posts one wake-up unless one is waiting already.
  void postWakeLocked();

  ReportWakeReceiver*
      receiver_;  // owner thread; deleted late when a delivery is still on the stack

  mutable std::mutex mutex_;
  RingQueue<Report> queue_;  // guarded by mutex_
  bool wakePosted_ = false;  // guarded by mutex_: a wake-up waits in the event queue
  std::chrono::steady_clock::duration deliveryDelay_{};  // guarded by mutex_
  std::uint64_t nextSequence_ = 0;                       // guarded by mutex_
  std::uint64_t dropped_ = 0;                            // guarded by mutex_
  bool gone_ = false;  // guarded by mutex_: pushGone came, not yet delivered

  // Owner thread only.
  std::shared_ptr<const ReportHandler> handler_;
  std::shared_ptr<const std::function<void()>> goneHandler_;
  std::uint64_t generation_ = 0;
  int draining_ = 0;  // drain() calls on the stack
};

}  // namespace kl::hid
