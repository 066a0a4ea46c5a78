// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportCommandLine.h"

#include <gtest/gtest.h>

#include <vector>
#include "UtcZone.h"

namespace kl::report {
namespace {

// Tests the report command line through its results. ParseReportCommand turns arguments into a
// ReportCommand whose kind is Report, Error or None. ParseReportTime reads date-and-time or
// time-of-day text, and ResolveReportTime turns that into milliseconds. Parse only forwards to
// ParseReportCommand, so that tests can pass brace lists of string_view.
ReportCommand Parse(std::vector<std::string_view> args) {
  return ParseReportCommand(args);
}

// The token after --title becomes its value even though it reads --to, and the later --to still
// sets the end. --from carries a date; --to is a bare time with milliseconds.
TEST(ReportCommandLine, EveryOptionTakesItsValue) {
  const ReportCommand c =
      Parse({"--report", "in.csv", "--output", "out.pdf", "--title", "--to", "--from",
             "2026-03-05 09:05", "--to", "10:00:30.250", "--language", "en"});
  ASSERT_EQ(c.kind, ReportCommand::Kind::Report) << c.error;
  EXPECT_EQ(c.options.input, "in.csv");
  EXPECT_EQ(c.options.output, "out.pdf");
  EXPECT_EQ(c.options.title, "--to");  // a value, even when it looks like an option
  ASSERT_TRUE(c.options.from && c.options.to);
  EXPECT_TRUE(c.options.from->hasDate);
  EXPECT_EQ(c.options.from->minute, 5);
  EXPECT_FALSE(c.options.to->hasDate);
  EXPECT_EQ(c.options.to->millisecond, 250);
  EXPECT_EQ(c.options.language, "en");
  EXPECT_EQ(Parse({"--demo"}).kind, ReportCommand::Kind::None);  // not a report at all
}

// Each case must give kind Error with exactly this message, which is also streamed on failure to
// tell cases apart. An empty file name gets its own message.
TEST(ReportCommandLine, MistakesAreUsageErrors) {
  const struct {
    std::vector<std::string_view> args;
    const char* error;
  } cases[] = {
      {{"--report", "a.csv"}, "kl709r-pc: --report needs --output FILE.pdf"},
      {{"--output", "a.pdf", "--report"}, "kl709r-pc: option '--report' needs a value"},
      {{"--report", "a.csv", "--output", "b.pdf", "--demo"}, "kl709r-pc: unknown option '--demo'"},
      {{"--report", "a.csv", "--output", "b.pdf", "extra"},
       "kl709r-pc: unexpected argument 'extra'"},
      {{"--report", "a.csv", "--output", "b.pdf", "--language", "de"},
       "kl709r-pc: --language takes pl or en, not 'de'"},
      {{"--report", "a.csv", "--output", "b.pdf", "--from", "yesterday"},
       "kl709r-pc: not a time: 'yesterday'"},
      {{"--report", "", "--output", "b.pdf"}, "kl709r-pc: --report needs the name of a CSV file"},
  };
  for (const auto& c : cases) {
    const ReportCommand command = Parse(c.args);
    EXPECT_EQ(command.kind, ReportCommand::Kind::Error) << c.error;
    EXPECT_EQ(command.error, c.error);
  }
}

// A date alone sets every field to zero, and fractions need exactly three digits, so .5 is
// refused. Also refused are 29 February 2026, which is not a leap year, hour 24, minute 60, a
// trailing space, empty text and 1899-12-31.
TEST(ReportCommandLine, TimesThatAreReadAndThoseThatAreNot) {
  const struct {
    const char* text;
    bool ok;
    int hour, minute, second, millisecond;
  } cases[] = {
      {"2026-03-05 09:05:07", true, 9, 5, 7, 0},
      {"2026-03-05T09:05:07.042", true, 9, 5, 7, 42},
      {"2026-03-05", true, 0, 0, 0, 0},
      {"2026-03-05T23:59", true, 23, 59, 0, 0},
      {"9:05", true, 9, 5, 0, 0},
      {"09:05:07", true, 9, 5, 7, 0},
      {"2026-02-29 10:00", false, 0, 0, 0, 0},  // no such day
      {"2026-13-01", false, 0, 0, 0, 0},
      {"24:00", false, 0, 0, 0, 0},
      {"09:60", false, 0, 0, 0, 0},
      {"09:05:07.5", false, 0, 0, 0, 0},
      {"2026-03-05 ", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"1899-12-31", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<ReportTime> t = ParseReportTime(c.text);
    // ASSERT ends the test at the first wrong acceptance, since the field checks below would then
    // be meaningless.
    ASSERT_EQ(t.has_value(), c.ok) << c.text;
    if (!t) continue;
    EXPECT_EQ(t->hour, c.hour) << c.text;
    EXPECT_EQ(t->minute, c.minute) << c.text;
    EXPECT_EQ(t->second, c.second) << c.text;
    EXPECT_EQ(t->millisecond, c.millisecond) << c.text;
  }
}

// The UTC zone makes the numbers hold on any machine. A time with a date ignores the second
// argument. A bare time takes the day of the first record: that day's midnight is 1772701507042 -
// 32707042 = 1772668800000, and adding 10:00:00.500 = 36000500 gives 1772704800500.
TEST(ReportCommandLine, ATimeOfDayFallsOnTheFirstRecordsDay) {
  UseUtcAsLocalTime();
  const trend::TimeMs first = 1'772'701'507'042;  // 05.03.2026 09:05:07.042 UTC
  const auto withDate = ResolveReportTime(*ParseReportTime("2026-03-05 10:00:00.500"), 0);
  EXPECT_EQ(withDate, 1'772'704'800'500);
  EXPECT_EQ(ResolveReportTime(*ParseReportTime("10:00:00.500"), first), 1'772'704'800'500);
  EXPECT_EQ(ResolveReportTime(*ParseReportTime("00:00"), first), 1'772'668'800'000);
}

}  // namespace
}  // namespace kl::report
