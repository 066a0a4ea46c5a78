// SPDX-License-Identifier: GPL-3.0-or-later
// Where config.ini and lang.ini are looked for: the decision table, and the look at the disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppPathsFixture.h"
#include "shell/core/AppPaths.h"
#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;
using test::ResolveOnDisk;

struct ConfigCase {
  const char* name;
  ConfigFacts facts;
  const char* userConfigDir;
  const char* configFile;
  const char* startingValues;
};

// ctest lists each case by its name instead of the bytes of the case.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class ConfigRule : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigRule, ChoosesFolder) {
  const ConfigCase& c = GetParam();
  const AppPaths paths = ChooseConfigFile("/opt/kl/bin", c.facts, c.userConfigDir);
  EXPECT_EQ(paths.configFile, fs::path(c.configFile));
  EXPECT_EQ(paths.startingValues, fs::path(c.startingValues));
}

constexpr const char* kUser = "/home/u/.config/kl709r-pc";
constexpr const char* kBeside = "/opt/kl/bin/config.ini";
constexpr const char* kOwn = "/home/u/.config/kl709r-pc/config.ini";
using B = BesideFile;

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRule,
    testing::Values(
        ConfigCase{"PortableWritableFolder", {false, true, B::None}, kUser, kBeside, ""},
        ConfigCase{"PortableWritableFile", {false, true, B::Writable}, kUser, kBeside, ""},
        // A writable file in a read-only folder is rewritten in place.
        ConfigCase{"ReadOnlyFolderWritableFile", {false, false, B::Writable}, kUser, kBeside, ""},
        ConfigCase{"ReadOnlyFolderWithoutFile", {false, false, B::None}, kUser, kOwn, ""},
        // Another user's file (say, root's) only gives this user's starting values.
        ConfigCase{"OthersFileInReadOnlyFolder", {false, false, B::ReadOnly}, kUser, kOwn, kBeside},
        ConfigCase{"OthersFileInWritableFolder", {false, true, B::ReadOnly}, kUser, kOwn, kBeside},
        ConfigCase{"FolderNamedConfigIni", {false, true, B::NotAFile}, kUser, kOwn, ""},
        // An installed copy never writes beside itself, even for a user who could.
        ConfigCase{"InstalledWritableFolder", {true, true, B::None}, kUser, kOwn, ""},
        ConfigCase{"InstalledWritableFile", {true, true, B::Writable}, kUser, kOwn, kBeside},
        // No user folder known: stay beside the executable, where a write reports its error.
        ConfigCase{"NoUserFolder", {false, false, B::ReadOnly}, "", kBeside, ""},
        ConfigCase{"InstalledNoUserFolder", {true, false, B::None}, "", kBeside, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(LanguageRule, BesideExecutableWinsOverDataFolder) {
  EXPECT_EQ(ChooseLanguageFile("/opt/kl/bin", true, "/opt/kl/share/kl709r-pc"),
            fs::path("/opt/kl/bin/lang.ini"));
  EXPECT_EQ(ChooseLanguageFile("/opt/kl/bin", false, "/opt/kl/share/kl709r-pc"),
            fs::path("/opt/kl/share/kl709r-pc/lang.ini"));
}

TEST(LanguageRule, DataFolderIsBesideTheBinFolder) {
  EXPECT_EQ(InstalledDataDir("/usr/bin"), fs::path("/usr/share/kl709r-pc"));
  EXPECT_EQ(InstalledDataDir("/usr/local/bin/"), fs::path("/usr/local/share/kl709r-pc"));
  EXPECT_EQ(InstalledDataDir("/opt/kl/bin/./"), fs::path("/opt/kl/share/kl709r-pc"));
}

TEST_F(ResolveOnDisk, WritableFolderKeepsBothFilesBesideExecutable) {
  Touch(bin_() / "lang.ini");
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, bin_() / "config.ini");
  EXPECT_EQ(paths.languageFile, bin_() / "lang.ini");
  EXPECT_FALSE(fs::exists(user_())) << "an unused user folder is not created";
}

TEST_F(ResolveOnDisk, MissingLanguageFileIsTakenFromDataFolder) {
  Install();
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.languageFile, root_ / "share/kl709r-pc/lang.ini");
}

TEST_F(ResolveOnDisk, FolderNamedLikeTheFilesDoesNotCount) {
  Install();
  fs::create_directory(bin_() / "lang.ini");
  EXPECT_EQ(ResolveAppPaths(bin_(), user_()).languageFile, root_ / "share/kl709r-pc/lang.ini");
}

// What one run by an administrator leaves beside an installed program is not written by users.
TEST_F(ResolveOnDisk, InstalledCopyKeepsSettingsInUserFolderEvenWhenItCouldWrite) {
  Install();
  Touch(bin_() / "config.ini");
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_EQ(paths.startingValues, bin_() / "config.ini");
  EXPECT_TRUE(fs::is_directory(user_()));
}

// The Windows installer's copy (its uninstaller beside it) is installed too: the uninstaller
// removes the program folder, so the settings must not live there.
TEST_F(ResolveOnDisk, CopyBesideTheUninstallerKeepsSettingsInUserFolder) {
  Touch(bin_() / "Uninstall.exe");
  EXPECT_EQ(ResolveAppPaths(bin_(), user_()).configFile, user_() / "config.ini");
  fs::remove(bin_() / "Uninstall.exe");
  fs::create_directory(bin_() / "Uninstall.exe");  // a folder of that name marks nothing
  EXPECT_EQ(ResolveAppPaths(bin_(), user_()).configFile, bin_() / "config.ini");
}

TEST_F(ResolveOnDisk, FileTheUserCannotWriteOnlyGivesStartingValues) {
  if (RunningAsRoot()) GTEST_SKIP() << "root can write a read-only file";
  Touch(bin_() / "config.ini");
  fs::permissions(bin_() / "config.ini", fs::perms::owner_read);
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_EQ(paths.startingValues, bin_() / "config.ini");
}

// Names are UTF-16 on Windows: a folder named in Polish (and beyond) holds the settings.
TEST_F(ResolveOnDisk, FolderWithNonAsciiNameHoldsTheSettings) {
  const fs::path folder =
      root_ / PathFromUtf8("Pomiary \u017c\u00f3\u0142\u0107 \u2713 \U0001F321");
  fs::create_directories(folder);
  const AppPaths paths = ResolveAppPaths(folder, user_());
  ASSERT_EQ(paths.configFile, folder / "config.ini");
  IniFile ini(paths.configFile);
  const std::string logName = Utf8Path(folder / PathFromUtf8("dzie\u0144.csv"));
  ini.writeString("Options", "FileName", logName);
  EXPECT_EQ(IniFile(paths.configFile).readString("Options", "FileName", ""), logName);
  std::ifstream in(paths.configFile, std::ios::binary);
  EXPECT_TRUE(in.good()) << Utf8Path(paths.configFile);
  EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), fs::path("config.ini"));
}

}  // namespace
}  // namespace kl::shell
