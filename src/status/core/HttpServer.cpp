// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "status/core/EventStream.h"

namespace kl::status {

namespace {

// A quiet stream gets a comment this often, so that a client that left is noticed.
constexpr TimeMs kKeepAliveMs = 10'000;
// The thread looks at the stop flag at least this often.
constexpr int kStopCheckMs = 200;
// This is the buffer size libmicrohttpd is given for each event stream's reads, which bounds the
// max that ReadStream receives.
constexpr std::size_t kStreamBlock = std::size_t{16} * 1024;

}  // namespace

// Each instance is the state of one event stream. It is created in send and handed to
// libmicrohttpd with the response, which frees it through FreeStream. pending holds the text being
// sent and offset how much of it has gone out; sentSequence is the board sequence last sent.
struct Stream {
  HttpServer::Impl* server = nullptr;
  MHD_Connection* connection = nullptr;
  bool started = false;
  std::uint64_t sentSequence = 0;
  TimeMs lastWrite = 0;
  std::string pending;
  std::size_t offset = 0;
};

struct HttpServer::Impl {
  const RequestRouter& router;
  MHD_Daemon* daemon = nullptr;
  int listenSocket = -1;
  std::thread thread;
  // The flag is atomic because stop() sets it on the caller's thread while ReadStream and run read
  // it on the server thread.
  std::atomic<bool> stopping{false};
  std::vector<Stream*> parked;  // touched on the server's thread only

  explicit Impl(const RequestRouter& r) : router(r) {}

  void run();
  void wakeStreams();
  void fill(Stream& stream);
  MHD_Result send(MHD_Connection* connection, const Reply& reply);
};

namespace {

std::string_view Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? std::string_view(value) : std::string_view();
}

// A Content-Length made only of zeros, such as "0" or "000", counts as no body. Any other
// Content-Length, or any Transfer-Encoding, counts as a body.
bool HasBody(MHD_Connection* connection) {
  const std::string_view length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (!length.empty() && length.find_first_not_of('0') != std::string_view::npos) return true;
  return !Header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING).empty();
}

// ReadStream is the content reader of an event stream. It hands out the pending text in pieces of
// at most max bytes, refilling pending only when all of it has gone. Returning 0 after suspending
// parks the connection, and the stop flag ends the reply.
ssize_t ReadStream(void* cls, std::uint64_t /*pos*/, char* buffer, std::size_t max) {
  auto& stream = *static_cast<Stream*>(cls);
  HttpServer::Impl& server = *stream.server;
  if (server.stopping) return MHD_CONTENT_READER_END_OF_STREAM;
  // offset equals the size both at the start (0 == 0) and after the last piece, so either case
  // builds the next text.
  if (stream.offset == stream.pending.size()) {
    stream.pending.clear();
    stream.offset = 0;
    server.fill(stream);
  }
  if (stream.pending.empty()) {
    // Nothing new: parked until the next live interval.
    MHD_suspend_connection(stream.connection);
    server.parked.push_back(&stream);
    return 0;
  }
  // For example, with 20000 pending bytes and max 16384, the first call copies 16384 bytes, the
  // second copies 3616, and the third refills.
  const std::size_t n = std::min(max, stream.pending.size() - stream.offset);
  std::copy_n(stream.pending.data() + stream.offset, n, buffer);
  stream.offset += n;
  return static_cast<ssize_t>(n);
}

// libmicrohttpd calls FreeStream when the response is dropped. Removing the stream from parked
// keeps wakeStreams from resuming a connection whose stream is gone.
void FreeStream(void* cls) {
  auto* stream = static_cast<Stream*>(cls);
  auto& parked = stream->server->parked;
  parked.erase(std::remove(parked.begin(), parked.end(), stream), parked.end());
  delete stream;
}

// The first call for a request finds requestState null, and the reply is queued right then, before
// any body is read. Setting requestState marks the request, so later calls carrying upload data
// are only acknowledged.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload*/, std::size_t* uploadSize,
                  void** requestState) {
  auto& server = *static_cast<HttpServer::Impl*>(cls);
  if (*requestState != nullptr) {
    *uploadSize = 0;  // a body after the reply was queued: dropped unread
    return MHD_YES;
  }
  *requestState = &server;
  const Request request{method, url, Header(connection, MHD_HTTP_HEADER_ACCEPT_LANGUAGE),
                        HasBody(connection)};
  return server.send(connection, server.router.handle(request));
}

// A listening socket of our own, so that a failure tells its reason.
int Listen(const ListenAddress& address, std::string& error) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.ipv6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port);
    inet_pton(AF_INET6, address.host.c_str(), &in6.sin6_addr);
    length = sizeof in6;
  } else {
    auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
    in4.sin_family = AF_INET;
    in4.sin_port = htons(address.port);
    inet_pton(AF_INET, address.host.c_str(), &in4.sin_addr);
    length = sizeof in4;
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(fd, static_cast<int>(HttpServer::kMaxConnections)) != 0) {
    error = address.text() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

MHD_Result HttpServer::Impl::send(MHD_Connection* connection, const Reply& reply) {
  MHD_Response* response = nullptr;
  if (reply.eventStream) {
    auto* stream = new Stream;
    stream->server = this;
    stream->connection = connection;
    // An event stream gets a callback response of unknown size, whose text comes from ReadStream
    // as it is asked for. Any other reply copies its body.
    response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, ReadStream, stream,
                                                 FreeStream);
    // FreeStream is not called when the response could not be made, so the stream is freed here.
    if (!response) delete stream;
  } else {
    response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  }
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  for (const auto& [name, value] : reply.headers) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
  // Destroying the response only drops this function's hold on it; the queued reply keeps it until
  // it is sent.
  MHD_destroy_response(response);
  return queued;
}

// fill chooses the next text of a stream. The first call sends the retry line, the last hour and
// the live state. Later calls send a live event only when the board's sequence has moved, or a
// keep-alive after 10 s without a write, and otherwise leave pending empty, which parks the
// stream.
void HttpServer::Impl::fill(Stream& stream) {
  const TimeMs now = router.now();
  if (!stream.started) {
    stream.started = true;
    const StatusSnapshot snapshot = router.board().snapshot();
    stream.sentSequence = snapshot.sequence;
    stream.pending = StreamStart() +
                     HistoryEvent(router.board().history(now, kHistorySpanMs, kHistoryColumns)) +
                     LiveEvent(snapshot, router.health());
  } else if (router.board().sequence() != stream.sentSequence) {
    const StatusSnapshot snapshot = router.board().snapshot();
    stream.sentSequence = snapshot.sequence;
    stream.pending = LiveEvent(snapshot, router.health());
  } else if (now - stream.lastWrite >= kKeepAliveMs) {
    stream.pending = KeepAliveComment();
  }
  // lastWrite moves only when something is written, so the keep-alive is timed from the last text
  // sent.
  if (!stream.pending.empty()) stream.lastWrite = now;
}

void HttpServer::Impl::wakeStreams() {
  std::vector<Stream*> waking;
  // Swapping first empties parked before any stream is resumed, so a stream that parks again is
  // added to the fresh list.
  waking.swap(parked);
  for (Stream* stream : waking) MHD_resume_connection(stream->connection);
}

void HttpServer::Impl::run() {
  pthread_setname_np(pthread_self(), "kl-status-http");
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(router.liveIntervalMs());
  auto nextWake = Clock::now() + interval;
  while (!stopping) {
    const auto now = Clock::now();
    if (now >= nextWake) {
      wakeStreams();
      nextWake = now + interval;
    }
    const auto untilWake =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextWake - now).count();
    // The wait is bounded by the live interval and the stop check. With an interval of 1000 ms and
    // 600 ms left, the wait is 200 ms when nothing is parked and 600 ms when some stream is
    // parked.
    MHD_run_wait(daemon, static_cast<std::int32_t>(std::clamp<long long>(
                             untilWake, 0, parked.empty() ? kStopCheckMs : untilWake)));
  }
  // The streams end: woken, each reads the stop flag and finishes its reply.
  wakeStreams();
  MHD_run_wait(daemon, 0);
  // Two zero-wait passes give the woken streams a turn to read the stop flag and finish their
  // replies.
  MHD_run_wait(daemon, 0);
}

HttpServer::HttpServer(const RequestRouter& router) : impl_(std::make_unique<Impl>(router)) {}

HttpServer::~HttpServer() {
  stop();
}

std::optional<std::string> HttpServer::start(const ListenAddress& address) {
  if (impl_->daemon) return "already listening";
  std::string error;
  impl_->listenSocket = Listen(address, error);
  if (impl_->listenSocket < 0) return error;
  // Without an internal-thread flag, libmicrohttpd does work only inside the MHD_run_wait calls of
  // run, on the server's thread.
  const unsigned flags = MHD_ALLOW_SUSPEND_RESUME | (address.ipv6 ? MHD_USE_IPv6 : 0);
  impl_->daemon =
      MHD_start_daemon(flags, 0, nullptr, nullptr, &Answer, impl_.get(), MHD_OPTION_LISTEN_SOCKET,
                       impl_->listenSocket, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory,
                       MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, MHD_OPTION_END);
  if (!impl_->daemon) {
    ::close(impl_->listenSocket);
    impl_->listenSocket = -1;
    return address.text() + ": the HTTP server could not start";
  }
  // Clearing the flag before the thread starts allows start to be called again after stop.
  impl_->stopping = false;
  impl_->thread = std::thread([this] { impl_->run(); });
  return std::nullopt;
}

void HttpServer::stop() {
  // stop() returns at once when no daemon is running, which makes a second call or the
  // destructor's call harmless.
  if (!impl_->daemon) return;
  impl_->stopping = true;
  // The thread is joined before the daemon is stopped, because run uses the daemon until its last
  // MHD_run_wait.
  if (impl_->thread.joinable()) impl_->thread.join();
  MHD_stop_daemon(impl_->daemon);
  impl_->daemon = nullptr;
  ::close(impl_->listenSocket);
  impl_->listenSocket = -1;
}

}  // namespace kl::status
