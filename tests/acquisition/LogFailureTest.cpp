// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "shell/core/LocalTime.h"

namespace kl::acquisition {
namespace {

// Two times one second apart; their last field, 42 and 0, does not appear in the formatted text,
// as the expected strings show.
const LocalTimestamp kFirst{2026, 3, 5, 9, 5, 7, 42};
const LocalTimestamp kLater{2026, 3, 5, 9, 5, 8, 0};

// since() keeps the first failure's time across further failures while error() follows the latest
// one; after clear() the next failure starts a new since().
TEST(LogFailure, KeepsTheFirstFailedRecordsTimeAndTheLatestReasonUntilCleared) {
  LogFailure failure;
  EXPECT_FALSE(failure.failing());
  failure.recordFailed(kFirst, {LogFault::CannotOpen, ENOENT});
  failure.recordFailed(kLater, {LogFault::CannotWrite, ENOSPC});
  EXPECT_TRUE(failure.failing());
  EXPECT_EQ(shell::FormatDateTime(failure.since()), "2026-03-05 09:05:07");
  EXPECT_EQ(failure.error().fault, LogFault::CannotWrite);
  EXPECT_EQ(failure.error().code, ENOSPC);

  failure.clear();  // a record was written
  EXPECT_FALSE(failure.failing());
  failure.recordFailed(kLater, {LogFault::NotRegularFile, 0});
  EXPECT_EQ(shell::FormatDateTime(failure.since()), "2026-03-05 09:05:08");
}

// A code of 0 means the system gave no reason, so there is no system text to show.
TEST(LogFailure, SystemTextOnlyWhenTheSystemGaveAReason) {
  EXPECT_FALSE((LogError{LogFault::CannotWrite, ENOSPC}.systemText().empty()));
  EXPECT_TRUE((LogError{LogFault::NotRegularFile, 0}.systemText().empty()));
}

// One-digit fields are padded to two, and 999 in the last field does not carry into the seconds.
TEST(LogFailure, TimeIsWrittenWithLeadingZeros) {
  EXPECT_EQ(shell::FormatDateTime({2026, 12, 31, 23, 59, 59, 999}), "2026-12-31 23:59:59");
  EXPECT_EQ(shell::FormatDateTime({2026, 1, 2, 0, 0, 0, 0}), "2026-01-02 00:00:00");
}

}  // namespace
}  // namespace kl::acquisition
