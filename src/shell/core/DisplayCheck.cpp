// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/DisplayCheck.h"
#include "shell/core/AppInfo.h"

#include <string_view>

namespace kl::shell {

namespace {

// "kl709r-pc: " before each message.
std::string Named(const std::string& text) {
  // Each message starts with the program command and ": ", so it reads as "kl709r-pc: ..." on the
  // terminal.
  return std::string(kProgramCommand) + ": " + text;
}

// The text starts with ". " because it continues the sentence of the message it is appended to.
std::string HowToRun() {
  return std::string(". Run it in a desktop session, or without a display as: xvfb-run ") +
         kProgramCommand;
}

// The value after Qt's option `name` (written with one dash or two); empty when absent.
std::string QtOptionValue(std::span<const std::string> args, std::string_view name) {
  std::string value;
  // The loop stops one short of the end, so an option given as the last argument, with no value
  // after it, is ignored. "--platform" is cut to "-platform" and then matched exactly;
  // "-platformx" does not match.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.starts_with("--")) arg.remove_prefix(1);
    if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name) {
      // ++i steps over the value, so a value that looks like an option is not read as one.
      value = args[++i];  // the last one counts, as for Qt
    }
  }
  return value;
}

std::string Env(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  return value ? value : "";
}

// Whether every platform asked for draws on X11: "xcb", or a list of nothing else.
bool OnlyX11(std::string_view platforms) {
  // Entries are split on ';', anything after ':' is dropped and empty entries are skipped.
  // "xcb:x;;xcb" gives true, "xcb;wayland" false, and "" false because no entry was seen.
  bool any = false;
  while (!platforms.empty()) {
    const std::size_t end = platforms.find(';');
    std::string_view entry = platforms.substr(0, end);
    entry = entry.substr(0, entry.find(':'));
    if (!entry.empty()) {
      if (entry != "xcb") return false;
      any = true;
    }
    platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
  }
  return any;
}

}  // namespace

DisplayCheck CheckDisplay(std::span<const std::string> args, const EnvLookup& env,
                          const DefaultPlatform& system) {
  // For both the platform and the display, the command-line option wins over the environment.
  std::string platform = QtOptionValue(args, "platform");
  if (platform.empty()) platform = Env(env, "QT_QPA_PLATFORM");
  // When nothing is asked for and the default platform needs no display (Windows), the display
  // variables do not matter: missing stays empty.
  if (platform.empty() && !system.needsDisplay) {
    return {"", Named("the window could not be started: the platform \"") + system.name +
                    "\" could not be started (its plugin belongs in the platforms folder beside "
                    "the program)"};
  }
  std::string x11 = QtOptionValue(args, "display");
  if (x11.empty()) x11 = Env(env, "DISPLAY");
  const std::string wayland = Env(env, "WAYLAND_DISPLAY");

  DisplayCheck check;
  const bool onlyX11 = OnlyX11(platform);
  if (platform.empty() && x11.empty() && wayland.empty()) {
    check.missing =
        Named("no display found: neither DISPLAY nor WAYLAND_DISPLAY is set") + HowToRun();
  } else if (onlyX11 && x11.empty()) {
    check.missing = Named("no display found: DISPLAY is not set") + HowToRun();
  } else {
    // A display may exist here, so only the text for a later failure in Qt is prepared. With no
    // platform asked for, it names the X11 display before the Wayland one.
    std::string problem =
        platform.empty()
            ? "the display \"" + (x11.empty() ? wayland : x11) + "\" could not be opened"
            : "the platform \"" + platform + "\" could not be started";
    if (onlyX11) problem += " on the display \"" + x11 + "\"";
    check.unusable = Named("no usable display found: " + problem) + HowToRun();
  }
  return check;
}

}  // namespace kl::shell
