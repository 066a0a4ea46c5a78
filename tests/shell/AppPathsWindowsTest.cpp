// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the user's settings folder is %APPDATA%\KL709R-PC.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell/core/AppPaths.h"

namespace kl::shell {
namespace {

TEST(UserConfigDirWindows, IsTheProgramsFolderInRoamingAppData) {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  ASSERT_NE(appData, nullptr);
  const std::filesystem::path folder = DefaultUserConfigDir();
  EXPECT_EQ(folder.filename(), std::filesystem::path(L"KL709R-PC"));
  EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), appData));
}

}  // namespace
}  // namespace kl::shell
