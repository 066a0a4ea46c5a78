// Where config.ini and lang.ini are looked for: the decision table, and the look at the disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/core/AppPaths.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// Tests where the program looks for config.ini and lang.ini. A parameterized table checks the
// config-file choice from its flags alone, two plain tests check the language-file choice and the
// data folder derived from the bin folder, and the ResolveOnDisk fixture runs ResolveAppPaths
// against a real scratch tree. Each fixture test builds its own tree in SetUp and removes it in
// TearDown, and the read-only cases are skipped when running as root.
struct ConfigCase {
  const char* name;
  bool exeDirWritable;
  bool configInExeDir;
  const char* userConfigDir;
  const char* expected;
};

// ctest lists each case by its name instead of the bytes of the case.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class ConfigRule : public testing::TestWithParam<ConfigCase> {};

// Every case uses the same executable folder, so only the two flags and the user folder move the
// result; e.g. ReadOnlyWithoutFile (false, false) expects the user folder's config.ini.
TEST_P(ConfigRule, ChoosesFolder) {
  const ConfigCase& c = GetParam();
  EXPECT_EQ(ChooseConfigFile("/opt/kl/bin", c.exeDirWritable, c.configInExeDir, c.userConfigDir),
            fs::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRule,
    testing::Values(
        ConfigCase{"PortableWritable", true, false, "/home/u/.config/kl709r-pc",
                   "/opt/kl/bin/config.ini"},
        ConfigCase{"PortableWritableWithFile", true, true, "/home/u/.config/kl709r-pc",
                   "/opt/kl/bin/config.ini"},
        // A read-only folder that already holds the file keeps the user's settings there.
        ConfigCase{"ReadOnlyWithFile", false, true, "/home/u/.config/kl709r-pc",
                   "/opt/kl/bin/config.ini"},
        ConfigCase{"ReadOnlyWithoutFile", false, false, "/home/u/.config/kl709r-pc",
                   "/home/u/.config/kl709r-pc/config.ini"},
        // No user folder known: stay beside the executable, where a write reports its error.
        ConfigCase{"ReadOnlyNoUserFolder", false, false, "", "/opt/kl/bin/config.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag says whether lang.ini sits beside the executable: true keeps /opt/kl/bin/lang.ini,
// false takes it from the data folder.
TEST(LanguageRule, BesideExecutableWinsOverDataFolder) {
  EXPECT_EQ(ChooseLanguageFile("/opt/kl/bin", true, "/opt/kl/share/kl709r-pc"),
            fs::path("/opt/kl/bin/lang.ini"));
  EXPECT_EQ(ChooseLanguageFile("/opt/kl/bin", false, "/opt/kl/share/kl709r-pc"),
            fs::path("/opt/kl/share/kl709r-pc/lang.ini"));
}

// The data folder is the bin folder's parent plus share/kl709r-pc; a trailing slash or "./" must
// not shift the parent, so /opt/kl/bin/./ still gives /opt/kl/share/kl709r-pc.
TEST(LanguageRule, DataFolderIsBesideTheBinFolder) {
  EXPECT_EQ(InstalledDataDir("/usr/bin"), fs::path("/usr/share/kl709r-pc"));
  EXPECT_EQ(InstalledDataDir("/usr/local/bin/"), fs::path("/usr/local/share/kl709r-pc"));
  EXPECT_EQ(InstalledDataDir("/opt/kl/bin/./"), fs::path("/opt/kl/share/kl709r-pc"));
}

// A scratch tree <tmp>/bin and <tmp>/share/kl709r-pc, removed afterwards.
class ResolveOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep concurrent runs and separate tests from sharing one tree;
    // remove_all then clears anything a crashed earlier run left behind.
    root_ =
        fs::temp_directory_path() / ("kl_apppaths_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(bin_());
    fs::create_directories(root_ / "share/kl709r-pc");
  }
  void TearDown() override {
    // Owner rights are added back first, because remove_all cannot delete files inside a folder
    // that a test made read-only.
    fs::permissions(bin_(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  fs::path bin_() const { return root_ / "bin"; }
  fs::path user_() const { return root_ / "home/.config/kl709r-pc"; }
  static void Touch(const fs::path& p) { std::ofstream(p) << "[Options]\r\n"; }
  // Root writes anywhere, so a read-only folder can only be shown to an ordinary user.
  static bool RunningAsRoot() { return ::geteuid() == 0; }

  fs::path root_;
};

TEST_F(ResolveOnDisk, WritableFolderKeepsBothFilesBesideExecutable) {
  Touch(bin_() / "lang.ini");
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, bin_() / "config.ini");
  EXPECT_EQ(paths.languageFile, bin_() / "lang.ini");
  EXPECT_FALSE(fs::exists(user_())) << "an unused user folder is not created";
}

TEST_F(ResolveOnDisk, MissingLanguageFileIsTakenFromDataFolder) {
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.languageFile, root_ / "share/kl709r-pc/lang.ini");
}

// A directory named lang.ini must not pass for the file, so the data folder's copy is still
// chosen.
TEST_F(ResolveOnDisk, FolderNamedLikeTheFilesDoesNotCount) {
  fs::create_directory(bin_() / "lang.ini");
  EXPECT_EQ(ResolveAppPaths(bin_(), user_()).languageFile, root_ / "share/kl709r-pc/lang.ini");
}

TEST_F(ResolveOnDisk, ReadOnlyFolderUsesAndCreatesUserFolder) {
  if (RunningAsRoot()) GTEST_SKIP() << "root can write into a read-only folder";
  // Read and execute without write leaves the folder listable but not writable for its owner.
  fs::permissions(bin_(), fs::perms::owner_read | fs::perms::owner_exec);
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_TRUE(fs::is_directory(user_()));
}

// An existing config.ini in a read-only folder is kept there, and the user folder is then never
// created.
TEST_F(ResolveOnDisk, ReadOnlyFolderWithConfigKeepsIt) {
  if (RunningAsRoot()) GTEST_SKIP() << "root can write into a read-only folder";
  Touch(bin_() / "config.ini");
  fs::permissions(bin_(), fs::perms::owner_read | fs::perms::owner_exec);
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, bin_() / "config.ini");
  EXPECT_FALSE(fs::exists(user_()));
}

TEST_F(ResolveOnDisk, UncreatableUserFolderIsNoFailure) {
  if (RunningAsRoot()) GTEST_SKIP() << "root can write into a read-only folder";
  fs::permissions(bin_(), fs::perms::owner_read | fs::perms::owner_exec);
  // A plain file at home blocks creating home/.config/kl709r-pc; the user folder's path is still
  // returned and no error is raised.
  Touch(root_ / "home");  // a file where a folder would have to be created
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_FALSE(fs::exists(user_()));
}

}  // namespace
}  // namespace kl::shell
