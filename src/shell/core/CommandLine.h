// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's options: --demo[=N] (adds virtual indicators), --help, --version.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kl::shell {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  int demo = 0;          // virtual indicators to add: 1 for --demo, N for --demo=N
  std::string error;     // one line, for Action::Error
  std::string argument;  // the argument the error is about
};

// The N of --demo=N: a whole number from 1 to kMaxDemoIndicators; nullopt otherwise.
inline constexpr int kMaxDemoIndicators = 16;
std::optional<int> ParseDemoCount(std::string_view text);
// Why a value of --demo= is refused.
std::string DemoCountRule();

// args without the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);
// An argument as it may be shown inside a one-line message: control characters as \xNN, a
// very long argument shortened with a visible mark.
std::string PrintableArgument(std::string_view arg);

std::string UsageText();    // several lines, ends in a newline
std::string VersionText();  // "kl709r-pc <version>\n"

}  // namespace kl::shell
