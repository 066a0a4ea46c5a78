// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the durable file rules that every platform shares.

#include "shell/core/DurableFile.h"

#include <charconv>

namespace kl::shell {

bool LinkMayBeFollowed(unsigned linkOwner, unsigned user, unsigned folderMode) {
  constexpr unsigned kSticky = 01000;
  constexpr unsigned kOthersWrite = 0002;
  const bool othersMayChangeFolder = (folderMode & (kSticky | kOthersWrite)) != 0;
  return linkOwner == user && !othersMayChangeFolder;
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string TemporaryPrefix(std::string_view name) {
  std::string prefix(".");
  prefix.append(name).append(".tmp");
  return prefix;
}

std::optional<unsigned long> TemporaryOwner(std::string_view entry, std::string_view name) {
  const std::string prefix = TemporaryPrefix(name);
  if (!entry.starts_with(prefix)) return std::nullopt;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view pidText = entry.substr(0, dash);
  const std::string_view counterText = entry.substr(dash + 1);
  auto allDigits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!allDigits(pidText) || !allDigits(counterText)) return std::nullopt;
  unsigned long pid = 0;
  const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
  // Process ids are positive and fit a signed 32-bit number on every platform.
  if (error != std::errc() || pid == 0 || pid > 0x7FFFFFFFUL) return std::nullopt;
  return pid;
}

}  // namespace kl::shell
