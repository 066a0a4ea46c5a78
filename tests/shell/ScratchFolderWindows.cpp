// SPDX-License-Identifier: GPL-3.0-or-later
// Process identity, Windows.

#include <windows.h>

#include "ScratchFolder.h"

namespace kl::shell::test {

unsigned long currentProcessId() {
  return ::GetCurrentProcessId();
}

}  // namespace kl::shell::test
