// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain HTTP/1.1 client over a socket to 127.0.0.1, for the status server's tests: it sends
// exactly the bytes a test gives (also malformed ones) and reads the reply until the server
// closes the connection or the deadline passes.

#include <chrono>
#include <functional>
#include <string>

namespace kl::status::test {

int FreePort();

struct HttpReply {
  int status = 0;  // 0: no reply
  std::string head;
  std::string body;
};

// Sends `request` as it is; the raw bytes received within the deadline.
std::string Exchange(int port, const std::string& request,
                     std::chrono::milliseconds deadline = std::chrono::seconds(5));
HttpReply ParseReply(const std::string& raw);
// GET path with "Connection: close" and the extra header lines (each ending in \r\n).
HttpReply Get(int port, const std::string& path, const std::string& headers = "");

// Reads a stream (an open GET) until `done` holds for what arrived or the deadline passes.
std::string ReadStreamUntil(int port, const std::string& path,
                            const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds deadline = std::chrono::seconds(10));

bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace kl::status::test
