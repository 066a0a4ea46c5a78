// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options and the texts it prints for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "shell/core/CommandLine.h"

namespace kl::shell {
namespace {

using Action = CommandLine::Action;

// Lets each test pass a braced list; the string_views point into the caller's strings, so those
// must stay alive until the call returns, as the literals and longArg do.
CommandLine Parse(std::vector<std::string_view> args) {
  return ParseCommandLine(args);
}

// One accepted command line: its arguments, the action expected and the demo count expected, which
// is 0 when --demo is absent.
struct OptionCase {
  const char* name;
  std::vector<std::string_view> args;
  Action action;
  int demo;
};

// ctest lists each case by its name instead of the bytes of the case.
void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class Options : public testing::TestWithParam<OptionCase> {};

// Any accepted line must leave error empty; if it does not, the message is printed with the
// failure.
TEST_P(Options, GiveAction) {
  const OptionCase& c = GetParam();
  const CommandLine cl = Parse(c.args);
  EXPECT_EQ(cl.action, c.action);
  EXPECT_EQ(cl.demo, c.demo);
  EXPECT_TRUE(cl.error.empty()) << cl.error;
}

// The rows fix the rules. A bare --demo means 1, and repeating it changes nothing. --demo=N takes
// N up to 16. The last --demo wins, so LastDemoCounts gives 1, not 3. Help wins over version in
// either order, and version still records the demo count.
INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    testing::Values(OptionCase{"None", {}, Action::Run, 0},
                    OptionCase{"Demo", {"--demo"}, Action::Run, 1},
                    OptionCase{"DemoTwice", {"--demo", "--demo"}, Action::Run, 1},
                    OptionCase{"DemoThree", {"--demo=3"}, Action::Run, 3},
                    OptionCase{"DemoMost", {"--demo=16"}, Action::Run, 16},
                    OptionCase{"LastDemoCounts", {"--demo=3", "--demo"}, Action::Run, 1},
                    OptionCase{"Help", {"--help"}, Action::Help, 0},
                    OptionCase{"ShortHelp", {"-h"}, Action::Help, 0},
                    OptionCase{"Version", {"--version"}, Action::Version, 0},
                    OptionCase{"HelpWinsOverVersion", {"--version", "-h"}, Action::Help, 0},
                    OptionCase{"VersionWithDemo", {"--demo", "--version"}, Action::Version, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct ErrorCase {
  const char* name;
  std::vector<std::string_view> args;
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class BadOptions : public testing::TestWithParam<ErrorCase> {};

// The whole message is compared, so any change of wording must be made in this table as well.
TEST_P(BadOptions, AreErrorsOnOneLine) {
  const ErrorCase& c = GetParam();
  const CommandLine cl = Parse(c.args);
  EXPECT_EQ(cl.action, Action::Error);
  EXPECT_EQ(cl.error, c.message);
}

// Options match only whole and case-sensitively. --demo= with nothing, with 17 or with trailing
// letters gets the range message. Control characters echoed back are written as \xHH escapes, so
// the newline becomes \x0A and the message keeps to one line.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    testing::Values(
        ErrorCase{"Unknown", {"--foo"}, "kl709r-pc: unknown option '--foo'"},
        // A mistake is reported even when help was asked for as well.
        ErrorCase{"UnknownAfterHelp", {"--help", "--foo"}, "kl709r-pc: unknown option '--foo'"},
        ErrorCase{"HelpWithValue", {"--help=1"}, "kl709r-pc: unknown option '--help=1'"},
        ErrorCase{"NoDemoCount",
                  {"--demo="},
                  "kl709r-pc: invalid value for --demo '--demo=': expected a number of virtual "
                  "indicators from 1 to 16"},
        ErrorCase{"TooManyDemos",
                  {"--demo=17"},
                  "kl709r-pc: invalid value for --demo '--demo=17': expected a number of "
                  "virtual indicators from 1 to 16"},
        ErrorCase{"DemoCountNotANumber",
                  {"--demo=2x"},
                  "kl709r-pc: invalid value for --demo '--demo=2x': expected a number of "
                  "virtual indicators from 1 to 16"},
        ErrorCase{"WrongCase", {"--Demo"}, "kl709r-pc: unknown option '--Demo'"},
        ErrorCase{"LoneDash", {"-"}, "kl709r-pc: unknown option '-'"},
        ErrorCase{"Positional", {"file.csv"}, "kl709r-pc: unexpected argument 'file.csv'"},
        ErrorCase{"Empty", {""}, "kl709r-pc: unexpected argument ''"},
        ErrorCase{"ControlCharacters",
                  {"--a\nb\x1b[2J"},
                  "kl709r-pc: unknown option '--a\\x0Ab\\x1B[2J'"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A 502-character option must be cut so that the whole message stays under 120 characters and ends
// with an ellipsis just inside the closing quote.
TEST(BadOptions, LongArgumentIsShortened) {
  const std::string longArg = "--" + std::string(500, 'x');
  const CommandLine cl = Parse({longArg});
  EXPECT_EQ(cl.action, Action::Error);
  EXPECT_LT(cl.error.size(), 120u);
  EXPECT_TRUE(cl.error.ends_with("...'")) << cl.error;
}

// The version text is the program name, a space, kProgramVersion and a newline. The usage must
// name all four option spellings, say what happens without options (the word checked is
// "connected") and end with a newline.
TEST(Texts, VersionAndUsage) {
  EXPECT_EQ(VersionText(), std::string("kl709r-pc ") + kProgramVersion + "\n");
  const std::string usage = UsageText();
  for (const char* option : {"--demo", "--help", "-h", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_NE(usage.find("connected"), std::string::npos) << "says what happens without options";
  EXPECT_TRUE(usage.ends_with('\n'));
}

}  // namespace
}  // namespace kl::shell
