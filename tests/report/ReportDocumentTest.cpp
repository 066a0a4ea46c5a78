// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportDocument.h"

#include <gtest/gtest.h>

#include "UtcZone.h"

#include "Version.h"

namespace kl::report {
namespace {

// Tests the text that the report document is built from. FormatDuration, Arg and FormatTime are
// checked alone, then BuildDocument, which takes a ReportInput and a function that picks the
// wording of each ReportText. Passing Polish, which returns each text's fallback, makes the
// expected labels the Polish ones. Durations show days only from 24 hours on, and milliseconds
// only when nonzero, after the given separator; negative durations get a leading minus.
TEST(ReportDocument, DurationsAsHoursMinutesSecondsAndDays) {
  const struct {
    TimeMs ms;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},
      {999, "0:00:00,999"},
      {1000, "0:00:01"},
      {61'500, "0:01:01,500"},
      {3'600'000, "1:00:00"},
      {86'399'000, "23:59:59"},
      {86'400'000, "1 d 0:00:00"},
      {3 * 86'400'000LL + 3'723'004, "3 d 1:02:03,004"},
      {-2000, "-0:00:02"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms, ","), c.text) << c.ms;
  EXPECT_EQ(FormatDuration(1500, "."), "0:00:01.500");
}

TEST(ReportDocument, ArgumentsAreReplacedInOnePass) {
  // Replacement runs in one pass: a %2 inside the first argument is not replaced again, and
  // placeholders without an argument, as well as a bare %, stay as written.
  EXPECT_EQ(Arg("%1 (%2)", {"a%2", "b"}), "a%2 (b)");
  EXPECT_EQ(Arg("%1 %3 100%", {"x"}), "x %3 100%");
}

TEST(ReportDocument, TimesInLocalTimeWithMilliseconds) {
  UseUtcAsLocalTime();
  EXPECT_EQ(FormatTime(0), "01.01.1970 00:00:00.000");
  EXPECT_EQ(FormatTime(1'772'701'507'042), "05.03.2026 09:05:07.042");
  // Times before the epoch round toward the past: -1 ms is the last millisecond of 1969.
  EXPECT_EQ(FormatTime(-1), "31.12.1969 23:59:59.999");
}

// The numbers give checkable rows: the period 1090500 - 1000000 = 90500 ms shows as 0:01:30,500,
// and aboveP1 = 61500 ms as 0:01:01,500. Two decimals with a comma give the display format.
ReportInput SampleInput() {
  ReportInput in;
  in.from = 1'000'000;
  in.to = 1'090'500;
  in.statistics.count = 4;
  in.statistics.finite = 4;
  in.statistics.min = -1.25;
  in.statistics.max = 7.5;
  in.statistics.mean = 2.125;
  in.statistics.standardDeviation = 3.0625;
  in.statistics.aboveP1 = 61'500;
  in.statistics.aboveP2 = 0;
  in.decimals = 2;
  in.decimalSeparator = ",";
  return in;
}

std::string Polish(const ReportText& t) {
  return t.fallback;
}

TEST(ReportDocument, StatisticsInTheDisplayFormat) {
  ReportInput in = SampleInput();
  in.thresholds = ReportThresholds{5, 6.5f};
  const ReportDocument d = BuildDocument(in, Polish);
  EXPECT_EQ(d.title, "Raport z pomiaru");  // none typed: the default
  // Both thresholds make seven rows: count, minimum, maximum, mean, deviation and the two
  // time-above rows.
  ASSERT_EQ(d.statistics.size(), 7u);
  EXPECT_EQ(d.statistics[0].value, "4");
  // Minimum and maximum are followed by a space and more text, so only their start is compared.
  EXPECT_EQ(d.statistics[1].value.substr(0, 6), "-1,25 ");
  EXPECT_EQ(d.statistics[2].value.substr(0, 5), "7,50 ");
  EXPECT_EQ(d.statistics[3].value, "2,13");  // halves away from zero
  EXPECT_EQ(d.statistics[4].value, "3,06");
  // Threshold values are shown with in.decimals digits, so 5 becomes 5,00.
  EXPECT_EQ(d.statistics[5].label, "Czas powyżej P1 (5,00)");
  EXPECT_EQ(d.statistics[5].value, "0:01:01,500");
  EXPECT_EQ(d.statistics[6].label, "Czas powyżej P2 (6,50)");
  EXPECT_EQ(d.period[2].value, "0:01:30,500");
  EXPECT_TRUE(d.configuration.empty());
  EXPECT_EQ(d.program, "Sporządzono programem KL709R-PC " + std::string(kProgramVersion));
}

// Without thresholds the two time-above rows are left out. With empty statistics only two rows
// remain, the second saying that there are no samples.
TEST(ReportDocument, WithoutThresholdsOrSamplesTheRowsSaySo) {
  ReportInput in = SampleInput();
  EXPECT_EQ(BuildDocument(in, Polish).statistics.size(), 5u);  // no time above
  in.statistics = {};
  const ReportDocument empty = BuildDocument(in, Polish);
  ASSERT_EQ(empty.statistics.size(), 2u);
  EXPECT_EQ(empty.statistics[1].value, "brak próbek");
}

// The source line gives the serial number and firmware, with nieznany for each missing one, unless
// isFile is set; then it gives the file name and size in bytes. Configuration lists every
// parameter: P1 in the display format, and Baud as an index into its list, where 1 shows 19200.
TEST(ReportDocument, SourceAndTheFifteenParameters) {
  ReportInput in = SampleInput();
  in.title = "Próba 7";
  in.source.serialNumber = "SN-0042";
  in.source.firmware = "1,01";
  profile::Values values{};
  values[static_cast<std::size_t>(profile::Parameter::P1)] = 60.5;
  values[static_cast<std::size_t>(profile::Parameter::Baud)] = 1;  // the list index
  in.configuration = values;
  const ReportDocument d = BuildDocument(in, Polish);
  EXPECT_EQ(d.title, "Próba 7");
  EXPECT_EQ(d.source, "Wskaźnik KL709R, nr seryjny SN-0042, oprogramowanie 1,01");
  ASSERT_EQ(d.configuration.size(), profile::kParameterCount);
  EXPECT_EQ(d.configuration[0].label, "P1");
  EXPECT_EQ(d.configuration[0].value, "60,50");
  EXPECT_EQ(d.configuration[11].label, "BAUD");
  EXPECT_EQ(d.configuration[11].value, "19200");
  EXPECT_EQ(d.configuration[14].label, "LED");

  in.source = {};
  EXPECT_EQ(BuildDocument(in, Polish).source,
            "Wskaźnik KL709R, nr seryjny nieznany, oprogramowanie nieznany");
  in.source.isFile = true;
  in.source.fileName = "tank.csv";
  in.source.fileSize = 123456;
  EXPECT_EQ(BuildDocument(in, Polish).source, "Plik tank.csv (123456 B)");
}

}  // namespace
}  // namespace kl::report
