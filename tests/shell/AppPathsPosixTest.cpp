// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings go when the program's folder is read-only (POSIX permission bits).

#include <gtest/gtest.h>

#include "AppPathsFixture.h"
#include "shell/core/AppPaths.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;
using test::ResolveOnDisk;

TEST_F(ResolveOnDisk, ReadOnlyFolderUsesAndCreatesUserFolder) {
  if (RunningAsRoot()) GTEST_SKIP() << "root can write into a read-only folder";
  fs::permissions(bin_(), fs::perms::owner_read | fs::perms::owner_exec);
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_TRUE(fs::is_directory(user_()));
}

TEST_F(ResolveOnDisk, ReadOnlyFolderWithOwnWritableConfigKeepsIt) {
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
  Touch(root_ / "home");  // a file where a folder would have to be created
  const AppPaths paths = ResolveAppPaths(bin_(), user_());
  EXPECT_EQ(paths.configFile, user_() / "config.ini");
  EXPECT_FALSE(fs::exists(user_()));
}

}  // namespace
}  // namespace kl::shell
