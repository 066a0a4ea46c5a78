// SPDX-License-Identifier: GPL-3.0-or-later
// The INI text rules without a disk: lookups, edits and the integer rule.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "shell/core/IniFile.h"

namespace kl::shell {
namespace {

using namespace std::string_literals;

// One row of the lookup table: `name` becomes the generated test name, and an `expected` of
// `std::nullopt` means the key must be reported as absent, which is not the same as present and
// empty.
struct LookupCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};
// gtest calls this overload to print a parameter in failure messages; printing only the name keeps
// the megabyte-long content of VeryLongLine out of the output.
void PrintTo(const LookupCase& c, std::ostream* out) {
  *out << c.name;
}

class IniLookupTest : public testing::TestWithParam<LookupCase> {};

// The `EmptyValue` row expects "" while `MissingKey` expects `std::nullopt`, so `IniLookup` must
// keep "present but empty" apart from "absent".
TEST_P(IniLookupTest, FindsTheValueByTheProfileRules) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(IniLookup(c.content, c.section, c.key), c.expected);
}

// At 3000 bytes it is longer than the 2047-byte limit, so CutTo2047Bytes expects only its first
// 2047 bytes back.
const std::string kLongValue(3000, 'x');
// A 1 MiB line of non-ASCII bytes ending in CRLF comes before the section in VeryLongLine, and the
// lookup must still get past it and find A=1.
const std::string kLongGarbageLine = std::string(1 << 20, '\xAB') + "\r\n";

// Rules these rows show: only the first section with a matching name counts, whatever its case, so
// FirstSectionWins gives `std::nullopt` for B. A header without its closing ']' does not end the
// open section, so A=1 still belongs to Options. Bytes in front of '[' on the same line stop that
// line from being a header, except a UTF-8 BOM at the very start. The name lambda turns each row
// name into a test name, so the names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookupTest,
    testing::Values(
        LookupCase{"Plain", "[Options]\r\nLanguage=0\r\n", "Options", "Language", "0"},
        LookupCase{"NamesIgnoreCase", "[OPTIONS]\r\nlanguage=0\r\n", "Options", "LANGUAGE", "0"},
        LookupCase{"BlanksTrimmed", "  [ Options ]  \r\n\t Language \t= \t7 \t\r\n", "Options",
                   "Language", "7"},
        LookupCase{"LfLines", "[Options]\nA=1\nB=2", "Options", "B", "2"},
        LookupCase{"CrLeftOnValue", "[Options]\r\nA=1\r\r\n", "Options", "A", "1"},
        LookupCase{"DoubleQuotes", "[Options]\r\nA=\"  x  \"\r\n", "Options", "A", "  x  "},
        LookupCase{"SingleQuotes", "[Options]\r\nA='y'\r\n", "Options", "A", "y"},
        LookupCase{"OnlyOnePairRemoved", "[Options]\r\nA=\"\"q\"\"\r\n", "Options", "A", "\"q\""},
        LookupCase{"MismatchedQuotesKept", "[Options]\r\nA=\"z'\r\n", "Options", "A", "\"z'"},
        LookupCase{"LoneQuoteKept", "[Options]\r\nA=\"\r\n", "Options", "A", "\""},
        LookupCase{"EmptyValue", "[Options]\r\nA=\r\n", "Options", "A", ""},
        LookupCase{"EmptyQuotedValue", "[Options]\r\nA=''\r\n", "Options", "A", ""},
        LookupCase{"FirstEqualsSplits", "[Options]\r\nA=b=c\r\n", "Options", "A", "b=c"},
        LookupCase{"FirstKeyWins", "[Options]\r\nA=1\r\na=2\r\n", "Options", "A", "1"},
        LookupCase{"FirstSectionWins", "[Options]\r\nA=1\r\n[options]\r\nA=2\r\nB=3\r\n", "Options",
                   "B", std::nullopt},
        LookupCase{"KeyOfOtherSection", "[Other]\r\nA=1\r\n[Options]\r\n", "Options", "A",
                   std::nullopt},
        LookupCase{"MissingSection", "[Other]\r\nA=1\r\n", "Options", "A", std::nullopt},
        LookupCase{"MissingKey", "[Options]\r\nB=1\r\n", "Options", "A", std::nullopt},
        LookupCase{"EmptyContent", "", "Options", "A", std::nullopt},
        LookupCase{"EmptySectionName", "[]\r\nA=1\r\n", "", "A", std::nullopt},
        LookupCase{"KeyWithoutEquals", "[Options]\r\nA\r\n", "Options", "A", std::nullopt},
        LookupCase{"NoSectionAtAll", "A=1\r\n", "Options", "A", std::nullopt},
        LookupCase{"BrokenHeaderOpensNoSection", "[Options]\r\n[Other\r\nA=1\r\n", "Options", "A",
                   "1"},
        LookupCase{"Utf8BomBeforeFirstSection", "\xEF\xBB\xBF[Options]\r\nA=1\r\n", "Options", "A",
                   "1"},
        LookupCase{"CutTo2047Bytes", "[Options]\r\nA=" + kLongValue + "\r\n", "Options", "A",
                   kLongValue.substr(0, 2047)},
        LookupCase{"NulBytesAndGarbage",
                   "\0\xFF[Options]\0\r\nA=0\r\n[Options]\r\nA=1\0\xFE\r\nB=2\r\n"s, "Options", "B",
                   "2"},
        LookupCase{"GarbageHeaderIsNotASection", "\0\xFF[Options]\r\nA=0\r\n"s, "Options", "A",
                   std::nullopt},
        LookupCase{"VeryLongLine", kLongGarbageLine + "[Options]\r\nA=1\r\n", "Options", "A", "1"}),
    [](const testing::TestParamInfo<LookupCase>& testCase) { return testCase.param.name; });

// Holds the text to parse and the int expected from it; `std::nullopt` means `IniParseInteger`
// must reject the text.
struct IntegerCase {
  const char* text;
  std::optional<int> expected;
};

TEST(IniParseInteger, FollowsTheIntegerRule) {
  // The table shows that leading blanks are allowed and that 0x, 0X or $ starts hex, while
  // trailing blanks, '+', a minus before hex and anything outside 32-bit int are rejected. For
  // example "0xFFFFFFFF" is refused instead of wrapping to -1. The smallest value is written as
  // -2147483647 - 1 because the literal 2147483648 does not fit in int.
  const IntegerCase cases[] = {
      {"0", 0},
      {"2", 2},
      {"-3", -3},
      {"007", 7},
      {"  \t42", 42},
      {"0x1", 1},
      {"0X1f", 31},
      {"$1F", 31},
      {"$7FFFFFFF", 2147483647},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0xFFFFFFFF", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"+5", std::nullopt},
      {"-0x1", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"3 ", std::nullopt},
      {"true", std::nullopt},
      {"yes", std::nullopt},
      {"1.5", std::nullopt},
      {"$G", std::nullopt},
  };
  // The text is printed in quotes so that blank or empty inputs can be seen in a failure message.
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(IniParseInteger(c.text), c.expected) << '"' << c.text << '"';
  }
}

// `before` is the file text and `after` is the exact text expected back; the section is always
// "Options", as passed in the test body.
struct EditCase {
  const char* name;
  std::string before;
  const char* key;
  const char* value;
  std::string after;
};
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class IniWithKeyTest : public testing::TestWithParam<EditCase> {};

// The result is compared byte for byte, so every other line, comment and line ending must come
// through untouched.
TEST_P(IniWithKeyTest, ChangesOnlyTheOneLine) {
  const EditCase& c = GetParam();
  EXPECT_EQ(IniWithKey(c.before, "Options", c.key, c.value), c.after);
}

// Rows: a replaced line keeps the key's own case and indent but loses the blanks around '=' and
// the value. A new key goes after the section's last key line, before any blank or comment lines
// that come ahead of the next header. A line written new always ends in CRLF, and an unterminated
// last line, or a lone CR, is finished with CRLF first. A missing section is appended at the end.
// A value with blanks at its edges, or one wrapped in its own quotes, is written inside double
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWithKeyTest,
    testing::Values(
        EditCase{"ReplacesInPlace", "; mine\r\n[Options]\r\nLanguage=0\r\nSaveDate=1\r\n",
                 "Language", "1", "; mine\r\n[Options]\r\nLanguage=1\r\nSaveDate=1\r\n"},
        EditCase{"KeepsSpellingAndIndentOfKey", "[options]\r\n  language = 0 \r\nX=1\r\n",
                 "Language", "1", "[options]\r\n  language=1\r\nX=1\r\n"},
        EditCase{"KeepsLfLineEnd", "[Options]\nA=0\nB=0\n", "A", "1", "[Options]\nA=1\nB=0\n"},
        EditCase{"KeepsMissingLastLineEnd", "[Options]\r\nA=0", "A", "1", "[Options]\r\nA=1"},
        EditCase{"NewKeyAfterLastKeyOfSection",
                 "[Options]\r\nA=1\r\n\r\n; about Other\r\n[Other]\r\nX=1\r\n", "B", "2",
                 "[Options]\r\nA=1\r\nB=2\r\n\r\n; about Other\r\n[Other]\r\nX=1\r\n"},
        EditCase{"NewKeyAfterHeaderOfEmptySection", "[Options]\r\n[Other]\r\n", "B", "2",
                 "[Options]\r\nB=2\r\n[Other]\r\n"},
        EditCase{"NewKeyAfterUnterminatedHeader", "[Options]", "B", "2", "[Options]\r\nB=2\r\n"},
        EditCase{"NewKeyAfterUnterminatedKey", "[Options]\nA=1", "B", "2",
                 "[Options]\nA=1\r\nB=2\r\n"},
        EditCase{"NewKeyAfterLoneCr", "[Options]\r\nA=1\r", "B", "2",
                 "[Options]\r\nA=1\r\nB=2\r\n"},
        EditCase{"MissingSectionAppended", "[Other]\r\nX=1\r\n", "B", "2",
                 "[Other]\r\nX=1\r\n[Options]\r\nB=2\r\n"},
        EditCase{"MissingSectionAfterUnterminatedLine", "[Other]\nX=1", "B", "2",
                 "[Other]\nX=1\r\n[Options]\r\nB=2\r\n"},
        EditCase{"EmptyContent", "", "B", "2", "[Options]\r\nB=2\r\n"},
        EditCase{"FirstOfTwoSectionsEdited", "[Options]\r\nA=1\r\n[OPTIONS]\r\nB=1\r\n", "B", "2",
                 "[Options]\r\nA=1\r\nB=2\r\n[OPTIONS]\r\nB=1\r\n"},
        EditCase{"GarbageKept", "\0\xFF junk\r\n[Options\r\nno equals here\r\n"s, "A", "1",
                 "\0\xFF junk\r\n[Options\r\nno equals here\r\n[Options]\r\nA=1\r\n"s},
        EditCase{"BlanksKeptByQuoting", "", "F", " a.csv ", "[Options]\r\nF=\" a.csv \"\r\n"},
        EditCase{"OwnQuotesKeptByQuoting", "", "F", "'q'", "[Options]\r\nF=\"'q'\"\r\n"},
        EditCase{"InnerQuotesNeedNoQuoting", "", "F", "a\"b", "[Options]\r\nF=a\"b\r\n"}),
    [](const testing::TestParamInfo<EditCase>& testCase) { return testCase.param.name; });

// Each value is written, then read back with lower-case names, which checks that the match ignores
// case. 2047 'p's is the longest value accepted; the refusal test below shows 2048 is rejected.
TEST(IniWithKey, EveryStorableValueReadsBackUnchanged) {
  const std::string values[] = {"",
                                " ",
                                "a b",
                                " x ",
                                "\"q\"",
                                "'",
                                "''",
                                "\"",
                                "x=y",
                                "[Options]",
                                "C:\\dane\\pomiar.csv",
                                "/home/użytkownik/pomiary; 1.csv",
                                "\xFF\xFE\x80 raw bytes",
                                std::string(2047, 'p')};
  const std::string before = "; kept\r\n[Options]\r\nFileName=old\r\n";
  for (const std::string& value : values) {
    const std::string after = IniWithKey(before, "Options", "FileName", value);
    EXPECT_EQ(IniLookup(after, "options", "filename"), value) << value;
    // The comment line and header before the edited key must stay exactly as they were.
    EXPECT_TRUE(after.starts_with("; kept\r\n[Options]\r\n")) << value;
  }
}

// `std::invalid_argument` is thrown for anything that would read back differently.
// "a\r\nLanguage=5" would read back as "a" and add a Language key. A NUL also splits the value,
// and 2048 bytes would be cut on reading. An empty name, a key with '=' or a leading blank, and a
// section name containing ']' are refused as well.
TEST(IniWithKey, RefusesWhatCouldNotBeReadBack) {
  const std::string before = "[Options]\r\nA=1\r\n";
  const struct {
    std::string section, key, value;
  } refused[] = {
      {"Options", "FileName", "a\r\nLanguage=5"},
      {"Options", "FileName", "a\nb"},
      {"Options", "FileName", "a\0b"s},
      {"Options", "FileName", std::string(2048, 'p')},
      {"", "A", "1"},
      {"Options", "", "1"},
      {"Options", "A=B", "1"},
      {"Options", " A", "1"},
      {"Opt]ions", "A", "1"},
  };
  for (const auto& r : refused) {
    // The section and key are printed because the value alone does not tell apart the rows where
    // the names are what gets refused.
    EXPECT_THROW(IniWithKey(before, r.section, r.key, r.value), std::invalid_argument)
        << r.section << '/' << r.key;
  }
}

}  // namespace
}  // namespace kl::shell
