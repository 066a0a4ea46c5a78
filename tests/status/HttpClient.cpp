// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

namespace kl::status::test {
namespace {

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes, `done` holds or the deadline passes.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds deadline) {
  using Clock = std::chrono::steady_clock;
  // One fixed end time: each poll waits only for what is left, so many small arrivals cannot
  // stretch the wait beyond the deadline.
  const auto end = Clock::now() + deadline;
  std::string received;
  std::array<char, 16384> buffer{};
  while (!done(received)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // duration_cast truncates, so less than one millisecond left counts as zero and ends the loop.
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // Zero means the time ran out, a negative value an error; either ends the read.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    // Zero means the peer closed the connection.
    if (n <= 0) break;
    received.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return received;
}

}  // namespace

// Binding to port 0 lets the system choose a free port, read back with getsockname; the socket is
// closed again, so the port is only free until someone else takes it.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// An empty string when the connection fails, which ParseReply turns into status 0.
std::string Exchange(int port, const std::string& request, std::chrono::milliseconds deadline) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may refuse before reading everything
    sent += static_cast<std::size_t>(n);
  }
  // done never holds, so reading ends only when the server closes or the deadline passes.
  std::string reply = ReadUntil(
      fd, [](const std::string&) { return false; }, deadline);
  ::close(fd);
  return reply;
}

// Anything not starting with "HTTP/1." or without the blank line after the head leaves status 0.
HttpReply ParseReply(const std::string& raw) {
  HttpReply reply;
  const std::size_t headEnd = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return reply;
  // The status sits at fixed offset 9: in "HTTP/1.1 200 OK" characters 9 to 11 are "200".
  reply.status = std::stoi(raw.substr(9, 3));
  reply.head = raw.substr(0, headEnd);
  reply.body = raw.substr(headEnd + 4);
  return reply;
}

// "Connection: close" makes the server close after the reply, so Exchange returns then instead of
// waiting out the deadline.
HttpReply Get(int port, const std::string& path, const std::string& headers) {
  return ParseReply(Exchange(
      port,
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n"));
}

std::string ReadStreamUntil(int port, const std::string& path,
                            const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds deadline) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  // No "Connection: close": the stream stays open and only done or the deadline ends the read.
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string received = ReadUntil(fd, done, deadline);
  ::close(fd);
  return received;
}

// Polls every 20 ms and returns false only when done still fails after the deadline has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace kl::status::test
