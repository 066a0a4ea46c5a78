// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/Acknowledgements.h"

#include <algorithm>
#include <array>
#include <optional>

#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"

namespace kl::device {
namespace {

// A saved or restored setting is read back so that the page shows what the indicator holds;
// a min/max reset changes no setting.
constexpr std::array<AckResponse, 5> kAckResponses{{
    {CMD_SAVE_PK, shell::kStatusBarPkSettings, true},
    {CMD_SAVE_MEASURE, shell::kStatusBarMeasSettings, true},
    {CMD_SAVE_RS485, shell::kStatusBarRs485Settings, true},
    {CMD_FACTORY, shell::kStatusBarFactory, true},
    {CMD_RESET_MINMAX, shell::kStatusBarMinMaxReset, false},
}};

}  // namespace

const AckResponse* FindAckResponse(std::span<const std::uint8_t> report) {
  const std::optional<std::uint8_t> command = DecodeAcknowledgement(report);
  if (!command) return nullptr;
  const auto* found = std::find_if(kAckResponses.begin(), kAckResponses.end(),
                                   [&](const AckResponse& r) { return r.command == *command; });
  return found != kAckResponses.end() ? found : nullptr;
}

}  // namespace kl::device
