// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the status server listens: "--http 8709" or "[HTTP] Listen=8709" means
// 127.0.0.1:8709; any other address is named in full: "0.0.0.0:8709", "192.168.1.5:8709",
// "[::1]:8709", "localhost:8709". Only numeric addresses (and localhost): a name that needs
// a resolver could bind somewhere the user did not mean.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kl::status {

inline constexpr std::string_view kDefaultListenHost = "127.0.0.1";

struct ListenAddress {
  std::string host;  // numeric, without brackets: "127.0.0.1", "::1"
  std::uint16_t port = 0;
  bool ipv6 = false;
  bool loopback = true;  // 127.0.0.0/8 or ::1

  // "127.0.0.1:8709", "[::1]:8709"
  std::string text() const;
};

// nullopt when the text is no port, or no numeric address with a port 1-65535.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);
// The reason given for a refused address, for the command line and the settings file.
inline constexpr std::string_view kListenAddressRule =
    "expected a port (1-65535, listens on 127.0.0.1) or ADDRESS:PORT with a numeric "
    "address, e.g. 0.0.0.0:8709 or [::1]:8709";

}  // namespace kl::status
