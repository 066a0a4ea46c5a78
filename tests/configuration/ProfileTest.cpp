// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files: floats that come back bit for bit, the text users see, and every way a
// profile can be damaged, partial or out of the indicator's ranges, named by line and key.

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "configuration/core/Profile.h"
#include "device/virtual/VirtualIndicatorModel.h"

namespace kl::profile {
namespace {

// Factory settings as a profile value array, the baseline most tests change one entry of.
Values FactoryValues() {
  return ValuesOf(device::VirtualIndicatorModel::FactorySettings());
}

// Values is indexed by the parameter's enum value, so this returns a writable reference to that
// parameter's slot.
double& At(Values& v, Parameter p) {
  return v[static_cast<std::size_t>(p)];
}

// Fixed firmware, time and comment make the text the same on every run, so tests can search for
// exact lines.
std::string Text(const Values& v) {
  return ProfileText(v, "1.01", "2026-03-05T09:05:07+01:00", "tank 2");
}

// The text with one key's line replaced (or removed when line is empty).
std::string WithLine(std::string text, const std::string& key, const std::string& line) {
  // Searching with the preceding CRLF matches a key only at the start of its line, never the tail
  // of a longer key.
  const auto at = text.find("\r\n" + key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  const auto end = text.find("\r\n", at + 2);
  // The replaced span runs from the key through its line's CRLF; for a line "P1=60" at offset a,
  // end is a+7 and 7 characters "P1=60\r\n" are replaced, and an empty line removes them all.
  text.replace(at + 2, end + 2 - (at + 2), line.empty() ? "" : line + "\r\n");
  return text;
}

std::size_t LineOf(const std::string& text, const std::string& key) {
  const auto at = text.find("\r\n" + key + "=");
  return static_cast<std::size_t>(std::count(text.begin(), text.begin() + at + 2, '\n')) + 1;
}

TEST(ProfileFloats, EveryFloatComesBackBitForBit) {
  // The fixed floats cover negative zero, a subnormal, both range edges and the float next to 1.
  std::vector<float> floats = {
      0.1f,  1e-7f, -99999.0f, 999999.0f, 1.0f / 3.0f,          123.456f,
      -0.0f, 0.0f,  1e-45f,    -2.5e-38f, 16777217.0f / 100.0f, std::nextafter(1.0f, 2.0f)};
  // A fixed seed makes the random part the same on every run.
  std::mt19937 random(7);
  while (floats.size() < 5000) {
    // Random bit patterns reach exponents and mantissas chosen values would miss; infinities, NaNs
    // and values outside -99999 ... 999999 are skipped because the parser refuses them.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(f) && f >= -99999.0f && f <= 999999.0f) floats.push_back(f);
  }
  Values values = FactoryValues();
  for (const float f : floats) {
    At(values, Parameter::P3H) = f;
    const ProfileReading read = ParseProfile(Text(values));
    ASSERT_TRUE(read.writable()) << ValueText(Parameter::P3H, f);
    const auto back = static_cast<float>(read.profile->values[2]);
    // Comparing bit patterns catches -0.0 read back as 0.0, which == would accept.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f))
        << ValueText(Parameter::P3H, f);
  }
}

TEST(ProfileText, ShortestFloatsDecimalPointAndTheBaudRateItself) {
  Values values = FactoryValues();
  At(values, Parameter::P1) = 0.1f;
  At(values, Parameter::P2) = 1e-7f;
  // Baud holds an index into the rate list, and the file shows the rate itself: index 1 is written
  // as BAUD=19200.
  At(values, Parameter::Baud) = 1;
  const std::string text = Text(values);
  // Each expected line is framed by CRLF so it must be a whole line; 1e-7f shows that the shortest
  // text may use an exponent.
  for (const char* line : {"\r\nP1=0.1\r\n", "\r\nP2=1e-07\r\n", "\r\nP3H=2\r\n",
                           "\r\nBAUD=19200\r\n", "\r\nADDR=1\r\n", "[KL709R]\r\nFirmware=1.01\r\n",
                           "\r\nSaved=2026-03-05T09:05:07+01:00\r\n", "\r\nComment=tank 2\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  const ProfileReading read = ParseProfile(text);
  ASSERT_TRUE(read.writable());
  // Equal arrays also prove the written rate turns back into its index.
  EXPECT_EQ(read.profile->values, values);
  EXPECT_EQ(read.profile->firmware, "1.01");
  EXPECT_EQ(read.profile->comment, "tank 2");
  // lines holds each key's 1-based line number in the text, here checked against LineOf.
  EXPECT_EQ(read.profile->lines[0], LineOf(text, "P1"));
}

TEST(ProfileText, AnEditedFileWithOtherSpellingsStillReads) {
  // The text has a UTF-8 byte order mark, LF endings, a comment line, lower-case section and keys,
  // spaces around key and value, a sign with exponent, a quoted value, an unknown key and a later
  // section repeating P1.
  const std::string text =
      "\xEF\xBB\xBF; written by hand\n[kl709r]\nfirmware=1.01\n p1 = +1.5e1 \nP2=\"80\"\n"
      "P3H=2\nPK_MODE=1\nINPUT=1\nULO=4\nUHI=20\nPLO=0\nPHI=100\nFILT=99\nDP=4\nBAUD=115200\n"
      "ADDR=99\nBEEP=0\nLED=9\nUnknown=ignored\n[Other]\nP1=7\n";
  const ProfileReading read = ParseProfile(text);
  ASSERT_TRUE(read.writable()) << (read.damage ? Describe(*read.damage) : "");
  // "+1.5e1" reads as 15, and the P1 in the later section does not replace it.
  EXPECT_EQ(read.profile->values[0], 15.0);
  // BAUD=115200 reads back as index 4, the rate's place in the list.
  EXPECT_EQ(read.profile->values[static_cast<std::size_t>(Parameter::Baud)], 4.0);
  // Without a Comment key the comment is empty, not an error.
  EXPECT_TRUE(read.profile->comment.empty());
}

TEST(ProfileDamage, IsRefusedNamingTheLineAndTheKey) {
  const std::string good = Text(FactoryValues());
  const std::size_t p1 = LineOf(good, "P1");
  struct Case {
    std::string text;
    std::string message;
  };
  // An empty text and a wrong section name both lack the section; a comma decimal, an empty value,
  // hex and a fractional DP are not numbers, and a repeated key matches even in another case.
  const Case cases[] = {
      {"", "there is no [KL709R] section"},
      {"[KL709]\r\nP1=1\r\n", "there is no [KL709R] section"},
      {WithLine(good, "P2", ""), "key P2 is missing"},
      {WithLine(good, "P1", "P1=abc"), "line " + std::to_string(p1) + ", key P1: \"abc\" is not"},
      {WithLine(good, "P1", "P1=1,5"), "line " + std::to_string(p1) + ", key P1: \"1,5\" is not"},
      {WithLine(good, "P1", "P1="), "key P1: \"\" is not a number"},
      {WithLine(good, "P1", "P1=0x10"), "key P1: \"0x10\" is not a number"},
      {WithLine(good, "DP", "DP=1.5"), "key DP: \"1.5\" is not a number"},
      {WithLine(good, "LED", "LED=5\r\nled=6"), ", key LED: the key appears a second time"},
  };
  for (const Case& c : cases) {
    const ProfileReading read = ParseProfile(c.text);
    // A damaged profile yields no values at all, never a partly filled set.
    EXPECT_FALSE(read.profile) << c.message;
    ASSERT_TRUE(read.damage) << c.message;
    EXPECT_NE(Describe(*read.damage).find(c.message), std::string::npos)
        << Describe(*read.damage) << "\nexpected: " << c.message;
  }
}

TEST(ProfileRanges, ValuesTheIndicatorDoesNotTakeAreMarkedAndNotWritable) {
  const std::string good = Text(FactoryValues());
  struct Case {
    std::string key, line, message;
  };
  const Case cases[] = {
      {"ADDR", "ADDR=100", "100 is outside the indicator's range 1 ... 99"},
      {"ADDR", "ADDR=0", "0 is outside"},
      {"P1", "P1=1e9", "1e9 is outside the indicator's range -99999 ... 999999"},
      {"P1", "P1=-99999.01", "-99999.01 is outside"},
      {"P1", "P1=1e39", "1e39 is outside"},
      {"P1", "P1=nan", "nan is outside"},
      {"P3H", "P3H=-inf", "-inf is outside"},
      {"BAUD", "BAUD=19201",
       "19201 is not a rate the indicator takes (9600, 19200, 38400, 57600 or 115200)"},
      {"BAUD", "BAUD=1", "1 is not a rate"},
      {"LED", "LED=-1", "-1 is outside the indicator's range 0 ... 9"},
      {"DP", "DP=5", "5 is outside the indicator's range 0 ... 4"},
      {"FILT", "FILT=100", "100 is outside"},
      {"BEEP", "BEEP=2", "2 is outside"},
      {"INPUT", "INPUT=2", "2 is outside"},
      {"PK_MODE", "PK_MODE=99999999999999999999", "is not a number"},
  };
  for (const Case& c : cases) {
    const std::string text = WithLine(good, c.key, c.line);
    const ProfileReading read = ParseProfile(text);
    EXPECT_FALSE(read.writable()) << c.line;
    // The message comes from damage when there is any, else from the first out-of-range entry,
    // since a number too long for an integer key is reported as not a number.
    const std::string message = read.damage               ? Describe(*read.damage)
                                : read.outOfRange.empty() ? std::string()
                                                          : Describe(read.outOfRange[0]);
    // Each message must name the line the key is on in the edited text.
    EXPECT_NE(message.find("line " + std::to_string(LineOf(text, c.key)) + ", key " + c.key),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  // Edge values are taken.
  const ProfileReading edges = ParseProfile(
      WithLine(WithLine(WithLine(good, "P1", "P1=-99999"), "P2", "P2=999999"), "ADDR", "ADDR=99"));
  EXPECT_TRUE(edges.writable());
}

// The settings tab's drop-downs are made from the same rows the profile checks against.
TEST(ProfileRanges, TheDropDownsListWhatTheIndicatorTakes) {
  struct Case {
    Parameter parameter;
    std::size_t count;
    std::string first, last;
  };
  // Each row gives how many options there are and the first and last text, e.g. 99 addresses from
  // 1 to 99 and rates shown as rates, not indices.
  const Case cases[] = {
      {Parameter::Baud, 5, "9600", "115200"},  {Parameter::Filter, 100, "0", "99"},
      {Parameter::DecimalPlaces, 5, "0", "4"}, {Parameter::Address, 99, "1", "99"},
      {Parameter::Led, 10, "0", "9"},          {Parameter::PkMode, 2, "0", "1"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> texts = OptionTexts(c.parameter);
    ASSERT_EQ(texts.size(), c.count) << InfoOf(c.parameter).key;
    EXPECT_EQ(texts.front(), c.first);
    EXPECT_EQ(texts.back(), c.last);
  }
  // A free float parameter has no list, so no drop-down.
  EXPECT_TRUE(OptionTexts(Parameter::P1).empty());
}

TEST(ProfileFile, WritesAndReadsBackAndRefusesWhatIsNoProfile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kl_profile_" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "line3.ini";
  Values values = FactoryValues();
  At(values, Parameter::PHi) = 1e-7f;
  // A PHi of 1e-7f checks that a value needing an exponent survives the file round trip.
  ASSERT_TRUE(WriteProfileFile(file, Text(values)));
  const ProfileReading read = ReadProfileFile(file);
  ASSERT_TRUE(read.writable());
  EXPECT_EQ(read.profile->values, values);

  EXPECT_EQ(ReadProfileFile(dir / "missing.ini").damage->kind, ProfileProblem::Kind::Unreadable);
  // A folder is refused as unreadable, like a missing file.
  EXPECT_EQ(ReadProfileFile(dir).damage->kind, ProfileProblem::Kind::Unreadable);
  {
    std::ofstream big(dir / "big.ini", std::ios::binary);
    // The header plus kMaxProfileBytes semicolons is longer than the limit, so the file is refused
    // for size.
    big << "[KL709R]\r\n" << std::string(kMaxProfileBytes, ';');
  }
  EXPECT_EQ(ReadProfileFile(dir / "big.ini").damage->kind, ProfileProblem::Kind::TooLarge);
  std::string reason;
  EXPECT_FALSE(WriteProfileFile(dir / "no" / "such" / "folder.ini", "x", &reason));
  // reason carries the system's text for a missing folder.
  EXPECT_EQ(reason, std::strerror(ENOENT));
  EXPECT_FALSE(WriteProfileFile(dir, "x", &reason));
  EXPECT_EQ(reason, "not a regular file");
#ifndef _WIN32
  // Not replaced by a file.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(WriteProfileFile(dir / "fifo", "x"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  // A link in a sticky, world-writable folder is not followed (another user may have put it
  // there); the user's own link in a private folder is.
  std::filesystem::create_directory(dir / "shared");
  // 01777 gives everyone write access and sets the sticky bit.
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  { std::ofstream(dir / "private.txt") << "private\n"; }
  std::filesystem::create_symlink(dir / "private.txt", dir / "shared" / "p.ini");
  EXPECT_FALSE(WriteProfileFile(dir / "shared" / "p.ini", "x", &reason));
  EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
  {
    std::ifstream in(dir / "private.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "private") << "the link's target is untouched";
  }
  std::filesystem::create_symlink(dir / "private.txt", dir / "own.ini");
  // In the user's own folder the link is written through and stays a link.
  EXPECT_TRUE(WriteProfileFile(dir / "own.ini", "[KL709R]\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "own.ini"));
#endif
  std::filesystem::remove_all(dir);
}

TEST(ProfileValues, ConfigurationRoundTripAndGroups) {
  device::DeviceConfig config = device::VirtualIndicatorModel::FactorySettings();
  config.Beep = true;
  config.InputMode = true;
  config.BaudRateIndex = 3;
  const Values values = ValuesOf(config);
  // ConfigWith starts from the given base and sets only profile parameters, so other fields keep
  // the base's values.
  const device::DeviceConfig back = ConfigWith(device::DeviceConfig{}, values);
  EXPECT_EQ(ValuesOf(back), values);
  EXPECT_EQ(back.Version, 0);  // kept from the base
  Values other = values;
  At(other, Parameter::Led) = 9;
  At(other, Parameter::P1) = 1;
  // Differences lists parameters in parameter order, not in the order they were changed.
  EXPECT_EQ(Differences(values, other), (std::vector<Parameter>{Parameter::P1, Parameter::Led}));
  // P1 falls in Relay and Led in Other.
  EXPECT_EQ(GroupsOf(Differences(values, other)), (std::vector<Group>{Group::Relay, Group::Other}));
  Values withNan = values;
  At(withNan, Parameter::ULo) = std::nan("");
  // NaN never equals itself, so a NaN entry counts as a difference even against the same array.
  EXPECT_EQ(Differences(withNan, withNan), std::vector<Parameter>{Parameter::ULo});
}

// The time a profile is saved (and an audit line is written) is ISO 8601 with the zone's
// offset on every system; Windows' strftime writes a zone name for %z.
TEST(ProfileTime, NowIsIso8601WithTheZonesOffset) {
  const std::string now = NowIso8601();
  // The pattern needs a numeric offset with a colon, such as +01:00, and rejects a zone name or
  // "Z".
  EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << now;
}

}  // namespace
}  // namespace kl::profile
