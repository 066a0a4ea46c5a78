// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How each request is answered, apart from the network: the HTTP server passes the request
// line and the headers it needs, and sends the reply it gets. Read-only: no request changes
// the indicator, the recording or the settings.
//
//   GET /         the status page (text/html)
//   GET /metrics  Prometheus text exposition
//   GET /health   200 "recording" or 503 with the reason, one line
//   GET /events   the page's event stream (the server sends it, EventStream.h)
//   HEAD          as GET without the body
//
// Anything else gets its 4xx at once: another method 405 (with Allow), a request with a body
// 413, an unknown path 404. Over-long request lines and headers are refused by the server
// (414, 431) before they reach here.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/core/StatusBoard.h"

namespace kl::shell {
class LanguageFile;
}

namespace kl::status {

struct Request {
  std::string_view method;
  std::string_view path;  // without the query
  std::string_view acceptLanguage;
  bool hasBody = false;  // Content-Length above 0, or Transfer-Encoding given
};

struct Reply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool eventStream = false;  // the server sends the event stream instead of body
};

struct RouterSetup {
  std::string version;                            // for the build information
  const shell::LanguageFile* language = nullptr;  // none: the Polish defaults
  std::string languageSection = "Polski";         // the window's language
  TimeMs liveIntervalMs = 1000;
  std::function<TimeMs()> clock;  // wall-clock ms; empty: the system clock
};

class RequestRouter {
 public:
  RequestRouter(const StatusBoard& board, RouterSetup setup);

  Reply handle(const Request& request) const;

  TimeMs now() const;
  // The health as /health tells it.
  HealthReport health() const;
  TimeMs liveIntervalMs() const { return setup_.liveIntervalMs; }
  const StatusBoard& board() const { return board_; }

 private:
  Reply page(std::string_view acceptLanguage) const;
  Reply metrics() const;
  Reply healthReply() const;

  const StatusBoard& board_;
  RouterSetup setup_;
};

// Facts older than this are a recorder that no longer answers.
TimeMs StaleAfter(TimeMs liveIntervalMs);

}  // namespace kl::status
