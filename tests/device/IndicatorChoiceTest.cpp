// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/link/IndicatorChoice.h"

#include <gtest/gtest.h>

namespace kl::device {
namespace {

using Serials = std::vector<std::string>;

TEST(IndicatorChoiceTest, RememberedSerialIsTakenWhereverItIsListed) {
  struct Case {
    const char* remembered;
    Serials serials;
    std::optional<std::size_t> chosen;
    std::size_t current;
  };
  const Case cases[] = {
      {"", {"A", "B", "C"}, std::nullopt, 2},  // nothing kept: the last one
      {"B", {"A", "B", "C"}, 1, 1},            //
      {"B", {"B", "C", "A"}, 0, 0},            // another order (other ports)
      {"B", {"A", "C"}, std::nullopt, 1},      // not there: the last one
      {"B", {"B", "B"}, 0, 0},                 // the same number twice: the first
      {"B", {}, std::nullopt, 0},              //
      {"", {"", "A"}, std::nullopt, 1},        // an empty serial never matches
  };
  for (const Case& c : cases) {
    IndicatorChoice choice(c.remembered);
    EXPECT_EQ(choice.resolve(c.serials), c.chosen) << c.remembered;
    EXPECT_EQ(choice.current(), c.current) << c.remembered;
  }
}

TEST(IndicatorChoiceTest, APickIsKeptAndTakenAgainWhenItsIndicatorReturns) {
  IndicatorChoice choice;
  choice.resolve({"A", "B", "C"});
  EXPECT_EQ(choice.pick(0), "A");
  EXPECT_EQ(choice.resolve({"A", "B", "C"}), 0u);
  EXPECT_EQ(choice.resolve({"B", "C"}), std::nullopt);  // unplugged: the last one meanwhile
  EXPECT_EQ(choice.remembered(), "A");                  // still kept
  EXPECT_EQ(choice.resolve({"B", "C", "A"}), 2u);       // back, in another port
  EXPECT_EQ(choice.pick(7), "A");                       // no such entry: nothing changes
}

TEST(IndicatorChoiceTest, AnIndicatorWithoutSerialIsFollowedOnlyWhileTheListingStays) {
  IndicatorChoice choice("B");
  choice.resolve({"", "B"});
  EXPECT_EQ(choice.pick(0), "");  // nothing to keep
  EXPECT_EQ(choice.resolve({"", "B"}), 0u);
  EXPECT_EQ(choice.resolve({"", "B", "C"}), std::nullopt);  // which one is it now? default
  EXPECT_EQ(choice.resolve({"", "B"}), std::nullopt);       // the pick ended
}

TEST(IndicatorChoiceTest, EntriesShowTheSerialAndTheFirmwareOnceKnown) {
  IndicatorChoice choice;
  choice.resolve({"DEMO1", ""});
  EXPECT_EQ(choice.entryText(0, "(none)"), "DEMO1");
  choice.noteFirmware("DEMO1", "1.01");
  choice.noteFirmware("", "9.99");  // not kept: nothing to find it by
  EXPECT_EQ(choice.entryText(0, "(none)"), "DEMO1 ver.1.01");
  EXPECT_EQ(choice.entryText(1, "(none)"), "(none)");
  EXPECT_EQ(choice.entryText(2, "(none)"), "");
}

}  // namespace
}  // namespace kl::device
