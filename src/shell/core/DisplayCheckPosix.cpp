// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/DisplayCheck.h"

namespace kl::shell {

DefaultPlatform SystemDefaultPlatform() {
  return {"", true};  // X11 or Wayland
}

}  // namespace kl::shell
