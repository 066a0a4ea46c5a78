// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/Acknowledgements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/protocol/Commands.h"

namespace kl::device {
namespace {

// Every code of a one-byte report, and the same code followed by unrelated bytes.
TEST(AckResponse, EachAcknowledgedCommandHasItsTextAndRefresh) {
  const struct {
    std::uint8_t code;
    const char* statusKey;
    bool refresh;
  } expected[] = {
      {CMD_SAVE_PK, "STATUSBAR_PK_SETTINGS", true},
      {CMD_SAVE_MEASURE, "STATUSBAR_MEAS_SETTINGS", true},
      {CMD_SAVE_RS485, "STATUSBAR_RS485_SETTINGS", true},
      {CMD_FACTORY, "STATUSBAR_FACTOR", true},
      {CMD_RESET_MINMAX, "STATUSBAR_MINMAX_RESET", false},
  };
  int answered = 0;
  for (int code = 0; code < 256; ++code) {
    const std::vector<std::uint8_t> report{std::uint8_t(code), 0x55, 0xAA};
    const AckResponse* response = FindAckResponse(report);
    if (!response) continue;
    ++answered;
    const auto* e = std::find_if(std::begin(expected), std::end(expected),
                                 [&](const auto& x) { return x.code == code; });
    ASSERT_NE(e, std::end(expected)) << "code " << code;
    EXPECT_EQ(response->command, code);
    EXPECT_STREQ(response->status.key, e->statusKey) << "code " << code;
    EXPECT_EQ(response->requestsConfiguration, e->refresh) << "code " << code;
  }
  EXPECT_EQ(answered, 5);
}

// The "others" group is acknowledged but not confirmed; reports that are no acknowledgement
// (configuration, measurement, empty) get no response.
TEST(AckResponse, NoneForOthersAndForOtherReports) {
  for (std::uint8_t code : {CMD_SAVE_OTHERS, CMD_CONFIG, CMD_MEASURE}) {
    const std::vector<std::uint8_t> report{code};
    EXPECT_EQ(FindAckResponse(report), nullptr) << int(code);
  }
  EXPECT_EQ(FindAckResponse({}), nullptr);
}

}  // namespace
}  // namespace kl::device
