// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher's thread: it owns the broker connection, the records in flight and the
// reconnection schedule; callers only touch the shared queue under a mutex and wake the
// thread (WakeableWait).
//
// Why a thread of its own rather than the caller's event loop (libmosquitto's socket watched
// by the loop): libmosquitto looks up the broker's name and starts TLS synchronously inside
// its connect call, which could stall recording for seconds; on its own thread it cannot.
// Measured with bench/bench_publish at 100 records/s on the 2-core development machine, the
// thread adds 0.2-0.4 % of one core over not publishing (records go out in batches, about
// ten wake-ups a second), while libmosquitto called from the recording loop for each record
// added 1.2-1.8 %.

#include "publish/core/Publisher.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "publish/core/MqttSession.h"
#include "publish/core/RecordQueue.h"
#include "publish/core/SocketWait.h"

namespace kl::publish {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a connection attempt may take before it is given up.
constexpr auto kConnectTimeout = std::chrono::seconds(20);
// libmosquitto wants its keep-alive work done about once a second.
constexpr auto kHousekeeping = milliseconds(1000);
// The least time between two status details caused by dropped records or by a backlog that
// changes. Records in flight in the normal course (up to a window of them) publish nothing;
// a backlog that drains publishes "queued":0 as it reaches it.
constexpr auto kDetailsInterval = milliseconds(1000);
// The least time between two reports of records dropped while connected.
constexpr auto kDropTellInterval = std::chrono::seconds(10);
// Records are sent in batches: the first record wakes the thread, which sends it together
// with those that follow within this time (or at once when a full window of records waits),
// and goes on sending a batch per period for as long as records keep coming. One wake-up per
// batch instead of two per record.
constexpr auto kBatchDelay = milliseconds(100);
// How long stopping waits for the broker to confirm the "offline" status.
constexpr auto kOfflineWait = milliseconds(1000);
// Live values waiting for the thread (every measurement is published with a live interval of
// 0): at 100 reports a second, ten seconds of them. Older ones are dropped first, and while
// the broker is unreachable only the latest is kept: a live value is of no use late.
constexpr std::size_t kLiveQueued = 1000;

struct InFlight {
  int mid;
  RecordMessage record;
};

int MillisecondsUntil(Clock::time_point now, Clock::time_point when) {
  if (when <= now) return 0;
  const auto wait = std::chrono::ceil<milliseconds>(when - now);
  return static_cast<int>(std::min<milliseconds::rep>(wait.count(), kHousekeeping.count()));
}

std::string ClientId(std::string_view deviceId) {
  std::string id = "kl709r-" + std::to_string(CurrentProcessId()) + "-" + std::string(deviceId);
  return id.substr(0, 64);
}

}  // namespace

struct Publisher::Impl {
  explicit Impl(PublisherConfig config);
  ~Impl();

  void run();

  // Worker-thread steps.
  bool shouldFinish(Clock::time_point now);
  void connect(Clock::time_point now);
  void onConnected(Clock::time_point now);
  void endSession(Clock::time_point now, std::string reason = {});
  void sendPending(Clock::time_point now);
  void sendRecords(Clock::time_point now);
  bool batchReady(Clock::time_point now) const;
  void endBatch(Clock::time_point now);
  void confirm();
  void publishDetailsWhenDue(Clock::time_point now, std::uint64_t dropped);
  void waitAndService(Clock::time_point now, Clock::time_point wakeAt);
  Clock::time_point nextWake(Clock::time_point now) const;
  bool promptReads() const;
  void noteDrops(Clock::time_point now);
  void finish();
  void problem(const std::string& text);
  void tell(const std::string& text, bool isProblem = true) const;
  StatusDetails details(bool online) const;

  // Fixed after construction.
  PublisherConfig config;
  std::string prefix;
  std::string recordTopic, liveTopic, configTopic, statusTopic, detailsTopic;
  SessionOptions sessionOptions;
  WakeableWait waiter;

  // Shared with callers, under mutex.
  mutable std::mutex mutex;
  RecordQueue queue;
  std::deque<LiveMessage> live;
  std::optional<device::DeviceConfig> deviceConfig;
  bool configChanged = false;
  bool stopping = false;
  Clock::time_point drainUntil;
  std::optional<std::chrono::system_clock::time_point> lastLive;
  // While records keep coming, the thread looks at the queue once per batch on its own and
  // callers need not wake it; `batching` says so, `batchStart` is when the batch began.
  bool batching = false;
  Clock::time_point batchStart;
  std::uint64_t pushes = 0;
  std::uint64_t pushesSeen = 0;
  std::size_t inFlightCount = 0;

  std::atomic<bool> connected{false};
  std::atomic<std::uint64_t> confirmed{0};

  // The worker thread's own.
  std::unique_ptr<MqttSession> session;
  std::deque<InFlight> inFlight;
  ReconnectBackoff backoff;
  Clock::time_point nextAttempt;
  Clock::time_point connectDeadline;
  std::string lastProblem;
  bool needOnline = false;
  bool detailsDue = false;
  Clock::time_point lastDetails;
  std::uint64_t droppedInDetails = 0;
  std::uint64_t queuedInDetails = 0;
  std::uint64_t droppedTold = 0;
  bool toldDropping = false;
  Clock::time_point lastDropTell;
  std::optional<int> offlineMid;
  bool offlineConfirmed = false;

  std::thread thread;
};

Publisher::Impl::Impl(PublisherConfig cfg)
    : config(std::move(cfg)), queue(config.settings.queueSize) {
  const std::string deviceId =
      config.settings.deviceId.empty() ? config.deviceId : config.settings.deviceId;
  prefix = ResolveTopicPrefix(config.settings, deviceId);
  recordTopic = prefix + "record";
  liveTopic = prefix + "live";
  configTopic = prefix + "config";
  statusTopic = prefix + "status";
  detailsTopic = prefix + "status/details";
  sessionOptions = SessionOptions{config.settings.broker,  config.settings.caFile,
                                  config.settings.user,    config.password,
                                  ClientId(deviceId),      statusTopic,
                                  config.keepAliveSeconds, static_cast<int>(kRecordsInFlight)};
  nextAttempt = Clock::now();
}

Publisher::Impl::~Impl() = default;

void Publisher::Impl::tell(const std::string& text, bool isProblem) const {
  if (config.report) config.report(isProblem, text);
}

void Publisher::Impl::problem(const std::string& text) {
  if (text == lastProblem) return;
  lastProblem = text;
  tell(text + "; trying again (records are kept in a queue of " + std::to_string(queue.capacity()) +
       ")");
}

StatusDetails Publisher::Impl::details(bool online) const {
  std::lock_guard lock(mutex);
  return StatusDetails{online, queue.dropped(), queue.size() + inFlightCount};
}

void Publisher::Impl::run() {
  KeepBrokenPipesOffThisThread();  // a broker closing a TLS connection must not end us
  for (;;) {
    Clock::time_point now = Clock::now();
    if (shouldFinish(now)) break;
    if (!session && now >= nextAttempt) connect(now);
    if (session && session->connected()) sendPending(now);
    noteDrops(now);
    waitAndService(now, nextWake(now));
  }
  finish();
}

bool Publisher::Impl::shouldFinish(Clock::time_point now) {
  std::lock_guard lock(mutex);
  if (!stopping) return false;
  const bool isConnected = session && session->connected();
  return !isConnected || (queue.size() == 0 && inFlight.empty()) || now >= drainUntil;
}

void Publisher::Impl::connect(Clock::time_point now) {
  std::string error;
  session = MqttSession::Start(sessionOptions, error);
  if (!session) {
    problem(error);
    nextAttempt = now + std::chrono::seconds(backoff.nextSeconds());
    return;
  }
  connectDeadline = now + kConnectTimeout;
}

void Publisher::Impl::onConnected(Clock::time_point now) {
  connected = true;
  backoff.reset();
  lastProblem.clear();
  needOnline = true;
  detailsDue = true;
  {
    std::lock_guard lock(mutex);
    configChanged = deviceConfig.has_value();  // the broker may have lost the retained copy
  }
  lastDetails = now;
  tell("publishing to " + std::string(config.settings.broker.tls ? "mqtts://" : "mqtt://") +
           config.settings.broker.host + ":" + std::to_string(config.settings.broker.port) +
           " under " + prefix,
       false);
}

void Publisher::Impl::endSession(Clock::time_point now, std::string reason) {
  if (reason.empty()) reason = session->endReason();
  session.reset();
  connected = false;
  std::vector<RecordMessage> unconfirmed;
  unconfirmed.reserve(inFlight.size());
  for (InFlight& item : inFlight) unconfirmed.push_back(item.record);
  inFlight.clear();
  {
    std::lock_guard lock(mutex);
    queue.putBack(std::move(unconfirmed));
    inFlightCount = 0;
  }
  problem(reason);
  nextAttempt = now + std::chrono::seconds(backoff.nextSeconds());
}

void Publisher::Impl::sendPending(Clock::time_point now) {
  if (needOnline && session->publish(statusTopic, "online", 1, true)) needOnline = false;

  std::optional<device::DeviceConfig> configToSend;
  std::deque<LiveMessage> liveToSend;
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(mutex);
    if (configChanged) configToSend = deviceConfig;
    configChanged = false;
    liveToSend.swap(live);
    dropped = queue.dropped();
  }
  if (configToSend && !session->publish(configTopic, ConfigJson(*configToSend), 1, true)) {
    std::lock_guard lock(mutex);
    configChanged = true;
  }
  sendRecords(now);
  publishDetailsWhenDue(now, dropped);
  for (const LiveMessage& message : liveToSend) {
    session->publish(liveTopic, LiveJson(message), 0, false);
  }
}

void Publisher::Impl::publishDetailsWhenDue(Clock::time_point now, std::uint64_t dropped) {
  const StatusDetails current = details(true);
  const bool drained = current.queued == 0 && queuedInDetails > 0;
  const bool backlogChanged =
      current.queued != queuedInDetails && (current.queued > kRecordsInFlight || drained);
  if ((dropped != droppedInDetails || backlogChanged) && now - lastDetails >= kDetailsInterval) {
    detailsDue = true;
  }
  if (drained) detailsDue = true;  // at once: a dashboard must not keep showing a backlog
  if (!detailsDue) return;
  if (session->publish(detailsTopic, StatusDetailsJson(current), 1, true)) {
    detailsDue = false;
    droppedInDetails = current.dropped;
    queuedInDetails = current.queued;
    lastDetails = now;
  }
}

bool Publisher::Impl::batchReady(Clock::time_point now) const {
  std::lock_guard lock(mutex);
  return queue.size() > 0 &&
         (now >= batchStart + kBatchDelay || queue.size() >= kRecordsInFlight || stopping);
}

void Publisher::Impl::endBatch(Clock::time_point now) {
  std::lock_guard lock(mutex);
  if (!batching || now < batchStart + kBatchDelay) return;
  // No record since the last batch: callers wake the thread for the next one.
  batching = pushes != pushesSeen || queue.size() > 0;
  pushesSeen = pushes;
  batchStart = now;
}

void Publisher::Impl::sendRecords(Clock::time_point now) {
  // A backlog (records queued longer than a batch) flows as confirmations make room.
  if (!batchReady(now)) {
    endBatch(now);
    return;
  }
  while (inFlight.size() < kRecordsInFlight) {
    std::optional<RecordMessage> record;
    {
      std::lock_guard lock(mutex);
      record = queue.pop();
      if (record) ++inFlightCount;
    }
    if (!record) break;
    const std::optional<int> mid = session->publish(recordTopic, RecordJson(*record), 1, false);
    if (!mid) {
      std::lock_guard lock(mutex);
      queue.putBack({*record});
      --inFlightCount;
      break;
    }
    inFlight.push_back(InFlight{*mid, *record});
  }
  endBatch(now);
}

void Publisher::Impl::confirm() {
  session->forEachConfirmed([this](int mid) {
    // Confirmations normally come in order; the search covers a broker that reorders them.
    const auto it = std::find_if(inFlight.begin(), inFlight.end(),
                                 [mid](const InFlight& item) { return item.mid == mid; });
    if (it == inFlight.end()) {  // status, config or details
      offlineConfirmed |= offlineMid == mid;
      return;
    }
    inFlight.erase(it);
    ++confirmed;
    std::lock_guard lock(mutex);
    --inFlightCount;
  });
}

// Confirmations of a batch are read with the next batch (or at the next housekeeping) rather
// than as they arrive, which saves a wake-up per confirmation. The socket is read at once only
// while that matters: connecting, a backlog waiting for room in flight, and stopping.
bool Publisher::Impl::promptReads() const {
  if (!session->connected()) return true;
  std::lock_guard lock(mutex);
  return stopping || (queue.size() > 0 && inFlight.size() >= kRecordsInFlight);
}

Clock::time_point Publisher::Impl::nextWake(Clock::time_point now) const {
  Clock::time_point at = now + kHousekeeping;
  if (!session) at = std::min(at, nextAttempt);
  if (session && !session->connected()) at = std::min(at, connectDeadline);
  if (detailsDue) at = std::min(at, lastDetails + kDetailsInterval);
  std::lock_guard lock(mutex);
  if (stopping) at = std::min(at, drainUntil);
  if (session && session->connected() && batching && inFlight.size() < kRecordsInFlight) {
    at = std::min(at, batchStart + kBatchDelay);
  }
  return at;
}

void Publisher::Impl::waitAndService(Clock::time_point now, Clock::time_point wakeAt) {
  const int socket = session ? session->socket() : -1;
  const bool forRead = socket >= 0 && promptReads();
  const bool forWrite = socket >= 0 && session->wantsWrite();
  const SocketEvents events =
      waiter.wait(socket, forRead, forWrite, MillisecondsUntil(now, wakeAt));
  if (!session) return;
  now = Clock::now();
  const bool alive = session->service(events);
  if (session->takeJustConnected()) onConnected(now);
  confirm();
  if (!alive) {
    endSession(now);
  } else if (!session->connected() && now >= connectDeadline) {
    endSession(now, "cannot connect to the broker: no answer within " +
                        std::to_string(std::chrono::seconds(kConnectTimeout).count()) + " s");
  }
}

void Publisher::Impl::noteDrops(Clock::time_point now) {
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(mutex);
    dropped = queue.dropped();
  }
  if (dropped == droppedTold) return;
  const std::string capacity = std::to_string(queue.capacity());
  if (!connected) {
    // Once per outage as the dropping starts; the count follows when connected again.
    if (!toldDropping) {
      tell("the record queue (" + capacity +
           " records) is full: the oldest records are dropped until the broker is reached");
      toldDropping = true;
    }
    return;
  }
  if (now - lastDropTell < kDropTellInterval && !toldDropping) return;
  tell(std::to_string(dropped - droppedTold) + " records were dropped from the full queue (" +
       capacity + " records), " + std::to_string(dropped) + " since the start");
  droppedTold = dropped;
  toldDropping = false;
  lastDropTell = now;
}

void Publisher::Impl::finish() {
  if (session && session->connected()) {
    session->publish(detailsTopic, StatusDetailsJson(details(false)), 1, true);
    offlineMid = session->publish(statusTopic, "offline", 1, true);
    const Clock::time_point until = Clock::now() + kOfflineWait;
    while (offlineMid && !offlineConfirmed && session && session->connected() &&
           Clock::now() < until) {
      waitAndService(Clock::now(), until);
    }
    if (session) session->disconnect();
  }
  session.reset();
  connected = false;
  std::size_t unsent = 0;
  {
    std::lock_guard lock(mutex);
    unsent = queue.size() + inFlightCount;
  }
  if (unsent > 0) {
    tell(std::to_string(unsent) +
         " records were not sent to the broker (they are in the log file)");
  }
}

Publisher::Publisher(PublisherConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

Publisher::~Publisher() {
  stop();
}

void Publisher::publishRecord(const RecordMessage& record) {
  bool first = false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push(record);
    ++impl_->pushes;
    first = !impl_->batching;
    if (first) {
      impl_->batching = true;
      impl_->batchStart = Clock::now();
    }
  }
  if (first) impl_->waiter.wake();
}

void Publisher::publishLive(const LiveMessage& live) {
  const auto interval = milliseconds(impl_->config.settings.liveIntervalMs);
  // The interval is measured between the reports' read times: the caller may hand several
  // over at once.
  const auto at = live.readAt != std::chrono::system_clock::time_point{}
                      ? live.readAt
                      : std::chrono::system_clock::now();
  bool wake = false;
  {
    std::lock_guard lock(impl_->mutex);
    auto& last = impl_->lastLive;
    if (interval.count() > 0) {
      if (last && at - *last < interval && at >= *last) return;
      // Keep the rhythm of the interval unless a pause (or a clock set back) broke it.
      last = (last && at >= *last && at - *last < 2 * interval) ? *last + interval : at;
    }
    std::deque<LiveMessage>& waiting = impl_->live;
    if (!impl_->connected || waiting.size() >= kLiveQueued) {
      if (!impl_->connected) waiting.clear();
      if (!waiting.empty()) waiting.pop_front();
    }
    wake = waiting.empty();
    waiting.push_back(live);
  }
  if (wake) impl_->waiter.wake();
}

void Publisher::publishConfig(const device::DeviceConfig& config) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->deviceConfig = config;
    impl_->configChanged = true;
  }
  impl_->waiter.wake();
}

void Publisher::stop(std::chrono::milliseconds drainFor) {
  if (!impl_->thread.joinable()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->drainUntil = Clock::now() + drainFor;
  }
  impl_->waiter.wake();
  impl_->thread.join();
}

PublisherStats Publisher::stats() const {
  PublisherStats stats;
  stats.connected = impl_->connected;
  stats.confirmed = impl_->confirmed;
  std::lock_guard lock(impl_->mutex);
  stats.dropped = impl_->queue.dropped();
  stats.queued = impl_->queue.size() + impl_->inFlightCount;
  return stats;
}

const std::string& Publisher::topicPrefix() const {
  return impl_->prefix;
}

}  // namespace kl::publish
