// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status server: libmicrohttpd run from one thread of its own ("kl-status-http"), which
// answers every request through the RequestRouter and feeds the event streams. It reads the
// status board and nothing else; the recorder's thread never waits for it.
//
// Limits: at most kMaxConnections at a time (more are closed at once); a request line and
// headers beyond kRequestMemory are refused (414 or 431); a connection silent for
// kIdleTimeoutSeconds is closed. An event stream is parked (suspended) between live
// intervals and woken at each, so a quiet page costs nothing in between.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "status/core/ListenAddress.h"
#include "status/core/RequestRouter.h"

namespace kl::status {

class HttpServer {
 public:
  static constexpr unsigned kMaxConnections = 16;
  static constexpr std::size_t kRequestMemory = std::size_t{16} * 1024;
  static constexpr unsigned kIdleTimeoutSeconds = 15;

  explicit HttpServer(const RequestRouter& router);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens at the address and starts the thread; the reason, one line, when it cannot
  // ("127.0.0.1:8709: Address already in use").
  std::optional<std::string> start(const ListenAddress& address);
  // Ends the event streams, closes every connection and ends the thread. Idempotent.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kl::status
