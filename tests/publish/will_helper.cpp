// SPDX-License-Identifier: GPL-3.0-or-later
// A publisher in a process of its own, for the Last Will test: it connects, says so on
// standard output and then waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "publish/core/Publisher.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  kl::publish::PublisherConfig config;
  std::string error;
  config.settings.broker = *kl::publish::ParseBrokerUrl(argv[1], error);
  config.deviceId = argv[2];
  kl::publish::Publisher publisher(config);
  while (!publisher.stats().connected) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::puts("connected");
  std::fflush(stdout);
  for (;;) ::pause();
}
