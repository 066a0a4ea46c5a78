// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/app/StatusServer.h"

#include "shell/core/AppInfo.h"

namespace kl::logger {

// Members are built in their declared order, so the router is built after the board and language
// it is given, and the feed last.
StatusServer::StatusServer(const Recorder& recorder, const HttpSetup& setup,
                           const std::filesystem::path& languageFile, std::string languageSection)
    : address_(*setup.listen),
      language_(languageFile),
      router_(
          board_,
          status::RouterSetup{
              kProgramVersion, &language_, std::move(languageSection), setup.liveIntervalMs, {}}),
      server_(router_),
      feed_(recorder, board_, setup.liveIntervalMs) {}

StatusServer::~StatusServer() {
  // Stopped here, before any member is destroyed, so the server no longer runs while the feed,
  // router and board go away.
  server_.stop();
}

std::optional<std::string> StatusServer::start() {
  feed_.start();
  // The feed starts first; the server's reason is returned as it comes when it cannot listen.
  return server_.start(address_);
}

void StatusServer::finish() {
  // The feed finishes first, so its last facts are on the board before the server stops.
  feed_.finish();
  server_.stop();
}

}  // namespace kl::logger
