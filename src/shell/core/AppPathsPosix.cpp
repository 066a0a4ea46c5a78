// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: the user's configuration folder of the XDG rules.

#include <cstdlib>

#include "shell/core/AppInfo.h"
#include "shell/core/AppPaths.h"

namespace kl::shell {

std::filesystem::path DefaultUserConfigDir() {
  // Only an absolute XDG_CONFIG_HOME counts, as the XDG rules say.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / kProgramCommand;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::filesystem::path(home) / ".config" / kProgramCommand;
  return {};
}

}  // namespace kl::shell
