// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The recorder's status page and metrics, wired together: the board, the feed from the
// recorder, the language texts, and the HTTP server on its own thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "logger/core/Recorder.h"
#include "logger/core/StatusFeed.h"
#include "shell/core/LanguageFile.h"
#include "status/core/HttpServer.h"
#include "status/core/RequestRouter.h"
#include "status/core/StatusBoard.h"

namespace kl::logger {

class StatusServer {
 public:
  // languageSection: the window's language ("Polski", "English"), for browsers that ask for
  // neither.
  StatusServer(const Recorder& recorder, const HttpSetup& setup,
               const std::filesystem::path& languageFile, std::string languageSection);
  ~StatusServer();

  StatusFeed& feed() { return feed_; }
  // Starts the feed and the server; the reason when the server cannot listen.
  std::optional<std::string> start();
  // Recording ended: the last facts, then the server stops.
  void finish();

 private:
  status::ListenAddress address_;
  status::StatusBoard board_;
  shell::LanguageFile language_;
  status::RequestRouter router_;
  status::HttpServer server_;
  StatusFeed feed_;
};

}  // namespace kl::logger
