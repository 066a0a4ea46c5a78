// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/RequestRouter.h"

#include <chrono>

#include "status/core/Metrics.h"
#include "status/core/PageTexts.h"
#include "status/core/StatusPage.h"

namespace kl::status {
namespace {

constexpr std::string_view kAllowed = "GET, HEAD";

// The newline ends the one-line bodies, such as the health reason.
Reply Text(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/plain; charset=utf-8";
  reply.body = std::move(body) + "\n";
  return reply;
}

}  // namespace

// For example, the default 1000 ms gives 5000 ms: three missed intervals plus 2 s of slack.
TimeMs StaleAfter(TimeMs liveIntervalMs) {
  return 3 * liveIntervalMs + 2000;
}

RequestRouter::RequestRouter(const StatusBoard& board, RouterSetup setup)
    : board_(board), setup_(std::move(setup)) {}

// An injected clock lets the time be fixed. Otherwise this is system-clock milliseconds since
// 1970, the same base as the recorder's times.
TimeMs RequestRouter::now() const {
  if (setup_.clock) return setup_.clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HealthReport RequestRouter::health() const {
  return AssessHealth(board_.snapshot(), now(), StaleAfter(setup_.liveIntervalMs));
}

// The method is checked first, so a POST with a body gets 405, not 413. The body is checked before
// the path, so an unknown path with a body gets 413. HEAD gets the same Reply as GET.
Reply RequestRouter::handle(const Request& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    Reply reply = Text(405, "method not allowed: this server only answers GET and HEAD");
    reply.headers.emplace_back("Allow", kAllowed);
    return reply;
  }
  if (request.hasBody) return Text(413, "a request body is not accepted");
  if (request.path == "/") return page(request.acceptLanguage);
  if (request.path == "/metrics") return metrics();
  if (request.path == "/health") return healthReply();
  // The body is left empty; the flag tells the server to send the stream itself.
  if (request.path == "/events") {
    Reply reply;
    reply.contentType = "text/event-stream; charset=utf-8";
    reply.eventStream = true;
    return reply;
  }
  return Text(404, "not found: try /, /metrics, /health or /events");
}

// The body depends on Accept-Language, which the Vary header tells caches.
Reply RequestRouter::page(std::string_view acceptLanguage) const {
  const std::string_view section = ChoosePageLanguage(acceptLanguage, setup_.languageSection);
  Reply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = StatusPageHtml(LanguageTag(section), PageTextsJson(setup_.language, section));
  reply.headers.emplace_back("Content-Security-Policy", kPageSecurityPolicy);
  reply.headers.emplace_back("Content-Language", LanguageTag(section));
  reply.headers.emplace_back("Vary", "Accept-Language");
  return reply;
}

Reply RequestRouter::metrics() const {
  const StatusSnapshot snapshot = board_.snapshot();
  // Health is assessed on the same snapshot that is formatted, so the recording gauge matches the
  // counters. health() would take a snapshot of its own.
  const HealthReport health = AssessHealth(snapshot, now(), StaleAfter(setup_.liveIntervalMs));
  Reply reply;
  reply.contentType = std::string(kMetricsContentType);
  reply.body = FormatMetrics(snapshot, health, setup_.version);
  return reply;
}

Reply RequestRouter::healthReply() const {
  const HealthReport report = health();
  // Any non-recording state gives 503, so a probe of /health fails.
  return Text(report.health == Health::Recording ? 200 : 503, report.reason);
}

}  // namespace kl::status
