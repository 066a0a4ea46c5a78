// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/CommandLine.h"

#include <cstdio>

#include "shell/core/AppInfo.h"

namespace kl::shell {
namespace {

// The name the program is installed and started under.
constexpr std::string_view kExecutableName = kProgramCommand;

}  // namespace

// Control characters would break the line (a newline) or change the terminal (an escape
// sequence).
std::string PrintableArgument(std::string_view arg) {
  // Arguments longer than 64 bytes keep their first 64 and then get "...", so a 70-byte argument
  // is shown as 64 bytes followed by "...".
  constexpr std::size_t kMaxShown = 64;
  std::string out;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    if (i == kMaxShown) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(arg[i]);
    // Bytes below 0x20 and DEL are written as \xNN (a newline becomes "\x0A"); bytes from 0x80 up
    // pass unchanged, so UTF-8 text stays readable.
    if (c < 0x20 || c == 0x7F) {
      // Four characters of "\xNN" plus the terminating zero need exactly five bytes.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

// The message names the program, the problem and the quoted, printable argument; argument keeps
// the raw bytes for the caller.
CommandLine Failure(std::string_view what, std::string_view arg) {
  CommandLine result;
  result.action = CommandLine::Action::Error;
  result.error =
      std::string(kExecutableName) + ": " + std::string(what) + " '" + PrintableArgument(arg) + "'";
  result.argument = std::string(arg);
  return result;
}

}  // namespace

// Every argument is checked first, so a mistyped option is reported even next to --help;
// then --help wins over --version, and --version over running.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  bool help = false;
  bool version = false;
  bool demo = false;
  // Repeating an option changes nothing. A lone "-" counts as an unknown option, while an empty
  // argument is an unexpected one.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg.starts_with('-')) {
      return Failure("unknown option", arg);
    } else {
      return Failure("unexpected argument", arg);
    }
  }
  // Without --help or --version the action stays Run. demo is set in every result that is not an
  // error, so "--demo --help" gives Help with demo 1.
  CommandLine result;
  result.demo = demo;
  if (help) {
    result.action = CommandLine::Action::Help;
  } else if (version) {
    result.action = CommandLine::Action::Version;
  }
  return result;
}

std::string UsageText() {
  const std::string name(kExecutableName);
  // The name is spliced in three times so every usage line starts with the command the program is
  // installed under.
  return "Usage: " + name +
         " [--demo]\n"
         "       " +
         name +
         " --help | --version\n"
         "       " +
         name +
         " --report FILE.csv --output FILE.pdf [--title TEXT]\n"
         "                 [--from TIME] [--to TIME] [--language pl|en]\n"
         "\n"
         "Without options the program looks for a connected KL709R indicator (USB).\n"
         "\n"
         "Options:\n"
         "  --demo     add a virtual indicator, for trying the program without one\n"
         "  -h, --help show this help and exit\n"
         "  --version  show the program version and exit\n"
         "  --report   make the measurement report (one PDF page) of a recorded CSV file\n"
         "             and exit: 0 done, 1 the file could not be read or written, 2 usage.\n"
         "             TIME is local time: 2026-03-05 09:05:07 (or 2026-03-05T09:05,\n"
         "             2026-03-05), or 09:05:07 on the day of the first record\n";
}

// This is the program command, one space, the build's version and a newline.
std::string VersionText() {
  return std::string(kExecutableName) + " " + kProgramVersion + "\n";
}

}  // namespace kl::shell
