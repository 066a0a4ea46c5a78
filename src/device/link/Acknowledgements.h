// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window does when the indicator acknowledges a command: the status-bar text that
// confirms it, and whether the configuration is asked for again because the command changed it.

#include <cstdint>
#include <span>

#include "shell/core/LanguageTexts.h"

namespace kl::device {

struct AckResponse {
  std::uint8_t command;        // the acknowledged command's code
  shell::TextKey status;       // shown in the status bar
  bool requestsConfiguration;  // the configuration is read again
};

// The response to an acknowledgement report; nullptr when the program does not act on it (the
// "others" group is saved without a confirmation) or the report is no acknowledgement.
const AckResponse* FindAckResponse(std::span<const std::uint8_t> report);

}  // namespace kl::device
