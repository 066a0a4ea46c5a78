// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the window can have a display, decided before Qt starts: Qt ends a program that has
// none with an abort. From the same arguments and environment Qt reads:
//   -platform <name> (also --platform), else QT_QPA_PLATFORM: the platform plugin(s) asked
//     for, "name[:options]" entries separated by ";", or Qt's default (X11 or Wayland);
//   -display <name> (also --display), DISPLAY, WAYLAND_DISPLAY: where the window goes.
// Windows' own platform draws on the session's desktop and needs none of them.

#include <functional>
#include <span>
#include <string>

namespace kl::shell {

// Looks up an environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

struct DisplayCheck {
  // Set when there can be no display: the one line to print before ending with exit code 1.
  std::string missing;
  // The one line to print should Qt find no usable display or platform after all.
  std::string unusable;
};

// Qt's platform when none is asked for.
struct DefaultPlatform {
  std::string name;  // empty: Qt chooses X11 or Wayland from the environment
  bool needsDisplay = true;
};
// Linux: {"", true}; Windows: {"windows", false}.
DefaultPlatform SystemDefaultPlatform();

// args without the program name.
DisplayCheck CheckDisplay(std::span<const std::string> args, const EnvLookup& env,
                          const DefaultPlatform& system = SystemDefaultPlatform());

}  // namespace kl::shell
