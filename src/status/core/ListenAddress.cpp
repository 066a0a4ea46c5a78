// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/ListenAddress.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <array>
#include <charconv>

namespace kl::status {
namespace {

// The whole text must be digits of a value from 1 to 65535, so "", "0", "8709x" and "70000" all
// give nullopt.
std::optional<std::uint16_t> ParsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// The address with its kind and whether it is loopback; nullopt when it is not numeric.
std::optional<ListenAddress> ParseHost(std::string_view host, bool bracketed) {
  const std::string text(host);
  ListenAddress address;
  // Bracketed means IPv6, and only exactly ::1 counts as loopback.
  if (bracketed) {
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return std::nullopt;
    const std::array<unsigned char, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    address.host = text;
    address.ipv6 = true;
    address.loopback = bytes == loopback;
    return address;
  }
  if (host == "localhost") {
    address.host = std::string(kDefaultListenHost);
    return address;
  }
  std::array<unsigned char, 4> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) != 1) return std::nullopt;
  address.host = text;
  address.loopback = bytes[0] == 127;
  return address;
}

}  // namespace

std::string ListenAddress::text() const {
  // IPv6 is shown in brackets so that its colons are not taken for the port separator.
  const std::string shown = ipv6 ? "[" + host + "]" : host;
  return shown + ":" + std::to_string(port);
}

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  if (const auto port = ParsePort(text)) {
    return ListenAddress{std::string(kDefaultListenHost), *port, false, true};
  }
  // Splitting at the last colon keeps "[::1]:8709" whole. An unbracketed "::1:8709" splits into
  // "::1" and "8709", and "::1" then fails as an IPv4 address.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  const auto port = ParsePort(text.substr(colon + 1));
  if (!port || host.empty()) return std::nullopt;
  auto address = ParseHost(host, bracketed);
  if (address) address->port = *port;
  return address;
}

}  // namespace kl::status
