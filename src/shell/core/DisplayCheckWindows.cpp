// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/DisplayCheck.h"

namespace kl::shell {

DefaultPlatform SystemDefaultPlatform() {
  return {"windows", false};  // the session's desktop
}

}  // namespace kl::shell
