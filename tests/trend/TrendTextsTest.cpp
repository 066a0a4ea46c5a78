// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/TrendTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace kl::trend {
namespace {

// The cases follow the Polish plural rule: only exactly 1 takes the singular; a number ending in
// 2, 3 or 4 takes the second form unless its last two digits are 12 to 14; every other number
// takes the third form, including 0, 5, 11, 21, 101 and a million.
TEST(CountedText, PolishFormsFollowTheLastDigitsOfTheNumber) {
  const struct {
    unsigned long long n;
    const char* text;
  } cases[] = {
      {0, "rekordów"},
      {1, "rekord"},
      {2, "rekordy"},
      {3, "rekordy"},
      {4, "rekordy"},
      {5, "rekordów"},
      {11, "rekordów"},
      {12, "rekordów"},
      {14, "rekordów"},
      {21, "rekordów"},
      {22, "rekordy"},
      {24, "rekordy"},
      {25, "rekordów"},
      {101, "rekordów"},
      {102, "rekordy"},
      {112, "rekordów"},
      {1004, "rekordy"},
      {1'000'000, "rekordów"},
      {1'000'000'003, "rekordy"},
  };
  for (const auto& c : cases) {
    // Each fallback keeps the "%1 " placeholder ahead of the word, and the streamed n names the
    // case that failed.
    EXPECT_EQ(std::string(kRecordCount.formFor(c.n).fallback), std::string("%1 ") + c.text) << c.n;
  }
  // A second counted text with three forms, checked once per form at 1, 23 and 13.
  EXPECT_STREQ(kDamagedCount.formFor(1).fallback, "%1 uszkodzona linia");
  EXPECT_STREQ(kDamagedCount.formFor(23).fallback, "%1 uszkodzone linie");
  EXPECT_STREQ(kDamagedCount.formFor(13).fallback, "%1 uszkodzonych linii");
}

}  // namespace
}  // namespace kl::trend
