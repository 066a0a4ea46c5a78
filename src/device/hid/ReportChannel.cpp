// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/ReportChannel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <utility>

#include "platform/ThreadSanitizer.h"

namespace kl::hid {

namespace {

thread_local DeliveredReportInfo tCurrentReport;

// The wake-up event is made on the reader thread and read on the owner thread; Qt's posted-
// event queue orders the two with its own lock, which ThreadSanitizer cannot see in a Qt not
// built for it. These tell it of that order (and are nothing in other builds).
void PublishWake(const QObject* receiver) {
  platform::TsanRelease(receiver);
}

void ReceiveWake(const QObject* receiver) {
  platform::TsanAcquire(receiver);
}

// Makes the report being handled visible to CurrentReportInfo(), also across nesting.
class CurrentReportScope {
 public:
  explicit CurrentReportScope(const DeliveredReportInfo& info) : saved_(tCurrentReport) {
    tCurrentReport = info;
  }
  ~CurrentReportScope() { tCurrentReport = saved_; }
  CurrentReportScope(const CurrentReportScope&) = delete;
  CurrentReportScope& operator=(const CurrentReportScope&) = delete;

 private:
  DeliveredReportInfo saved_;
};

}  // namespace

DeliveredReportInfo CurrentReportInfo() {
  return tCurrentReport;
}

// Lives on the owner thread and runs the wake-ups there. Counts the deliveries running on it
// so that the channel never deletes it from inside one of its own events.
//
// The wake-up is a plain event that carries nothing (no queued call to look up and unpack):
// apart from the event itself, which Qt's queue hands over under its own lock, the reader
// thread writes no memory that the owner thread reads before it takes the channel's mutex
// (which the reader held while posting), so the reports are handed over by that mutex alone.
class ReportWakeReceiver : public QObject {
 public:
  static QEvent::Type WakeType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  std::weak_ptr<ReportChannel> channel;
  int busy = 0;

  bool event(QEvent* e) override {
    ReceiveWake(this);  // before the event is read: it may be a wake-up
    if (e->type() != WakeType()) return QObject::event(e);
    ++busy;
    struct Done {
      ReportWakeReceiver* r;
      ~Done() { --r->busy; }
    } done{this};
    if (auto c = channel.lock()) c->drain();
    return true;
  }
};

std::shared_ptr<ReportChannel> ReportChannel::Create() {
  auto channel = std::shared_ptr<ReportChannel>(new ReportChannel());
  channel->receiver_->channel = channel;
  return channel;
}

ReportChannel::ReportChannel() : receiver_(new ReportWakeReceiver) {}

ReportChannel::~ReportChannel() {
  if (receiver_->busy > 0) {
    receiver_->deleteLater();  // our last owner let go inside a delivery
  } else {
    delete receiver_;  // drops any wake-up still queued for it
  }
}

void ReportChannel::setHandler(ReportHandler handler) {
  ++generation_;
  handler_ = handler ? std::make_shared<const ReportHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(mutex_);
  queue_.clear();
  nextSequence_ = 0;
  dropped_ = 0;
  gone_ = false;
}

void ReportChannel::setGoneHandler(std::function<void()> handler) {
  goneHandler_ =
      handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

void ReportChannel::postWakeLocked() {
  if (wakePosted_) return;
  wakePosted_ = true;
  auto* wake = new QEvent(ReportWakeReceiver::WakeType());
  PublishWake(receiver_);
  QCoreApplication::postEvent(receiver_, wake);
}

void ReportChannel::setDeliveryDelay(std::chrono::steady_clock::duration delay) {
  std::lock_guard lock(mutex_);
  deliveryDelay_ = delay;
}

void ReportChannel::push(std::uint8_t reportId, std::span<const std::uint8_t> data) {
  DeliveredReportInfo info{0, std::chrono::steady_clock::now(), std::chrono::system_clock::now()};
  std::lock_guard lock(mutex_);
  info.sequence = nextSequence_++;
  while (queue_.size() >= kMaxQueuedReports) {
    const DeliveredReportInfo oldest = queue_.front().info;
    queue_.popFront();
    ++dropped_;
    // The report behind the dropped one carries the loss on, so that the handler learns of it.
    DeliveredReportInfo& next = queue_.empty() ? info : queue_.front().info;
    next.firstLostReadTime = oldest.lostBefore > 0 ? oldest.firstLostReadTime : oldest.readTime;
    next.lostBefore += oldest.lostBefore + 1;
  }
  Report& report = queue_.pushSlot();
  report.reportId = reportId;
  report.data.assign(data.begin(), data.end());  // into the slot's buffer, kept from before
  report.info = info;
  if (info.readTime - queue_.front().info.readTime >= deliveryDelay_) postWakeLocked();
}

void ReportChannel::flush() {
  std::lock_guard lock(mutex_);
  if (!queue_.empty()) postWakeLocked();
}

void ReportChannel::pushGone() {
  std::lock_guard lock(mutex_);
  gone_ = true;
  postWakeLocked();
}

std::size_t ReportChannel::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::uint64_t ReportChannel::droppedCount() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void ReportChannel::drainNow() {
  if (draining_ == 0) drain();
}

void ReportChannel::drain() {
  const auto keepAlive = shared_from_this();  // a handler may release the device
  ++draining_;
  struct Done {
    int& depth;
    ~Done() { --depth; }
  } done{draining_};
  const auto generation = generation_;
  {
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
  }
  Report report;  // its buffer goes back to the queue's slot with the next report's bytes
  while (generation_ == generation && handler_) {
    {
      std::unique_lock lock(mutex_);
      if (queue_.empty()) {
        if (!gone_) return;
        gone_ = false;
        lock.unlock();
        if (const auto gone = goneHandler_) (*gone)();
        return;
      }
      std::swap(report, queue_.front());
      queue_.popFront();
      // A handler may run a nested event loop (a modal dialog), which goes on delivering the
      // reports behind this one, in order, at the next wake-up. The reader's next push or
      // flush posts it (wakePosted_ was cleared above); only a reader that has ended needs
      // one now. Posting it at every delivery would cost the loop a round each time.
      if (gone_ && !queue_.empty()) postWakeLocked();
    }
    const auto handler = handler_;  // the handler may replace itself
    CurrentReportScope scope(report.info);
    try {
      (*handler)(report.reportId, report.data);
    } catch (...) {
      // The queue stays as it is; make sure the reports behind this one still get delivered.
      {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) postWakeLocked();
      }
      throw;
    }
  }
}

}  // namespace kl::hid
