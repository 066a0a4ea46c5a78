// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the window can have a display, from Qt's arguments and the environment.

#include "shell/core/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kl::shell {
namespace {

// Advice appended to the messages that name a display or a non-Windows platform; the rows below
// store messages without it and the loop adds it.
constexpr const char* kHowToRun =
    ". Run it in a desktop session, or without a display as: xvfb-run kl709r-pc";

// The Linux default names no platform, so the display variables decide; the Windows one names
// "windows", which needs none of them.
const DefaultPlatform kLinuxDefault{"", true};
const DefaultPlatform kWindowsDefault{"windows", false};

// Environment lookup that finds nothing, for the cases where no variable should matter.
const char* NoVariables(const char*) {
  return nullptr;
}

// One situation: Qt's arguments, the environment, and the two expected messages, of which each row
// fills at most one.
struct Case {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::string missing;   // without kHowToRun; empty when a display may be there
  std::string unusable;  // without kHowToRun, when a display may be there
};

TEST(DisplayCheck, DecidesFromQtsArgumentsAndTheEnvironment) {
  const std::string none = "kl709r-pc: no display found: ";
  const std::string bad = "kl709r-pc: no usable display found: ";
  // An empty variable counts as unset. A platform from -platform or --platform wins over
  // QT_QPA_PLATFORM and is named instead of a display. For xcb, WAYLAND_DISPLAY does not count,
  // and the display from DISPLAY or -display is added to the message.
  const Case cases[] = {
      {{}, {}, none + "neither DISPLAY nor WAYLAND_DISPLAY is set", ""},
      {{"--demo"},
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       none + "neither DISPLAY nor "
              "WAYLAND_DISPLAY is set",
       ""},
      {{}, {{"DISPLAY", ":97"}}, "", bad + "the display \":97\" could not be opened"},
      {{},
       {{"WAYLAND_DISPLAY", "wayland-1"}},
       "",
       bad + "the display \"wayland-1\" could not be opened"},
      {{},
       {{"QT_QPA_PLATFORM", "offscreen"}},
       "",
       bad + "the platform \"offscreen\" could not be started"},
      {{"-platform", "offscreen"}, {}, "", bad + "the platform \"offscreen\" could not be started"},
      {{"--platform", "vnc:size=800x600"},
       {{"QT_QPA_PLATFORM", "xcb"}},
       "",
       bad + "the platform \"vnc:size=800x600\" could not be started"},
      {{"-platform", "nosuch"},
       {{"DISPLAY", ":0"}},
       "",
       bad + "the platform \"nosuch\" could not be started"},
      // X11 only: DISPLAY or -display is needed.
      {{},
       {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       none + "DISPLAY is not set",
       ""},
      {{"-platform", "xcb"},
       {{"DISPLAY", ":5"}},
       "",
       bad + "the platform \"xcb\" could not be started on the display \":5\""},
      {{"-display", ":7"},
       {{"QT_QPA_PLATFORM", "xcb;xcb"}},
       "",
       bad + "the platform \"xcb;xcb\" could not be started on the display \":7\""},
      // An option without its value is no option.
      {{"-platform"}, {}, none + "neither DISPLAY nor WAYLAND_DISPLAY is set", ""},
  };
  for (const Case& c : cases) {
    const DisplayCheck check = CheckDisplay(
        c.args,
        [&c](const char* name) -> const char* {
          const auto found = c.env.find(name);
          return found == c.env.end() ? nullptr : found->second.c_str();
        },
        kLinuxDefault);
    // kHowToRun is added only to a message the row expects; an empty expectation stays empty.
    const std::string expectedMissing = c.missing.empty() ? "" : c.missing + kHowToRun;
    const std::string expectedUnusable = c.unusable.empty() ? "" : c.unusable + kHowToRun;
    EXPECT_EQ(check.missing, expectedMissing) << c.missing << c.unusable;
    EXPECT_EQ(check.unusable, expectedUnusable) << c.missing << c.unusable;
  }
}

TEST(DisplayCheck, WindowsOwnPlatformNeedsNoDisplayVariable) {
  // With no variables at all, the Windows default reports no missing display; its failure points
  // at the platform plugin instead of giving kHowToRun.
  const std::string failed =
      "kl709r-pc: the window could not be started: the platform \"windows\" could not be "
      "started (its plugin belongs in the platforms folder beside the program)";
  DisplayCheck check = CheckDisplay({}, NoVariables, kWindowsDefault);
  EXPECT_EQ(check.missing, "");
  EXPECT_EQ(check.unusable, failed);
  // A platform asked for by name is judged as anywhere else.
  const std::vector<std::string> args{"-platform", "xcb"};
  // Naming xcb brings back the DISPLAY rule and the Linux advice even under the Windows default.
  check = CheckDisplay(args, NoVariables, kWindowsDefault);
  EXPECT_EQ(check.missing,
            "kl709r-pc: no display found: DISPLAY is not set" + std::string(kHowToRun));
  // This system's own default is the one CheckDisplay uses unless told otherwise.
  const DefaultPlatform own = SystemDefaultPlatform();
  // Only the unusable texts are compared: CheckDisplay without a default must word its failure
  // exactly as with SystemDefaultPlatform passed in.
  EXPECT_EQ(CheckDisplay({}, NoVariables).unusable, CheckDisplay({}, NoVariables, own).unusable);
}

}  // namespace
}  // namespace kl::shell
