#include "device/hid/ReportChannel.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace kl::hid {

namespace {

thread_local DeliveredReportInfo tCurrentReport;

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
class ReportChannel::Receiver : public QObject {
 public:
  int busy = 0;

  class Busy {
   public:
    explicit Busy(Receiver* r) : r_(r) { ++r_->busy; }
    ~Busy() { --r_->busy; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Receiver* r_;
  };
};

std::shared_ptr<ReportChannel> ReportChannel::Create() {
  return std::shared_ptr<ReportChannel>(new ReportChannel());
}

ReportChannel::ReportChannel() : receiver_(new Receiver) {}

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
}

bool ReportChannel::claimWakeLocked() {
  if (wakePosted_) return false;
  wakePosted_ = true;
  return true;
}

void ReportChannel::postWake() {
  QMetaObject::invokeMethod(
      receiver_,
      [weak = weak_from_this(), receiver = receiver_] {
        Receiver::Busy busy(receiver);
        if (auto channel = weak.lock()) channel->drain();
      },
      Qt::QueuedConnection);
}

void ReportChannel::push(std::uint8_t reportId, std::span<const std::uint8_t> data) {
  Report report{reportId,
                std::vector<std::uint8_t>(data.begin(), data.end()),
                {0, std::chrono::steady_clock::now()}};
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    report.info.sequence = nextSequence_++;
    queue_.push_back(std::move(report));
    post = claimWakeLocked();
  }
  if (post) postWake();
}

std::size_t ReportChannel::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void ReportChannel::drain() {
  const auto keepAlive = shared_from_this();  // a handler may release the device
  const auto generation = generation_;
  {
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
  }
  while (generation_ == generation && handler_) {
    Report report;
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      report = std::move(queue_.front());
      queue_.pop_front();
      // A handler may run a nested event loop (a modal dialog): a wake-up waiting for it
      // lets that loop go on delivering the reports behind this one, in order.
      post = !queue_.empty() && claimWakeLocked();
    }
    if (post) postWake();

    const auto handler = handler_;  // the handler may replace itself
    CurrentReportScope scope(report.info);
    try {
      (*handler)(report.reportId, report.data);
    } catch (...) {
      // The queue stays as it is; make sure the reports behind this one still get delivered.
      {
        std::lock_guard lock(mutex_);
        post = !queue_.empty() && claimWakeLocked();
      }
      if (post) postWake();
      throw;
    }
  }
}

}  // namespace kl::hid
