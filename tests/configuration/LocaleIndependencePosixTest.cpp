// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers are read and written with the separator the caller passes, whatever the C locale
// of the process says (a Polish or German desktop sets a decimal comma there).

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "configuration/core/ParameterParse.h"
#include "configuration/core/ValueFormat.h"

namespace kl::configuration {
namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Switches LC_NUMERIC to a locale with a decimal comma, compiling it into a temporary folder
// when the system has the locale sources but not the compiled locale. Restores "C" at the end.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_NUMERIC, kCommaLocale)) return;
    folder_ = std::filesystem::temp_directory_path() /
              ("kl-configuration-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::string command = std::string("localedef -i de_DE -f UTF-8 '") +
                                (folder_ / kCommaLocale).string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
    ::setenv("LOCPATH", folder_.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, kCommaLocale)) {
      GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    if (folder_.empty()) return;
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(CommaLocale, FormattingAndParsingFollowOnlyTheGivenSeparator) {
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  EXPECT_EQ(FormatValue(0.1f, 3, "."), "0.100");
  EXPECT_EQ(FormatValue(-2500000.0f, 3, "."), "-2.5E6");
  EXPECT_EQ(FormatVersion(101, "."), "1.01");
  EXPECT_EQ(ParseParameterText("12.5", "."), 12.5f);
  EXPECT_EQ(ParseParameterText("12,5", ","), 12.5f);
  EXPECT_EQ(ParseParameterText("123456.789", "."), 123456.789f);
  EXPECT_FALSE(ParseParameterText("12,5", ".").has_value());
}

}  // namespace
}  // namespace kl::configuration
