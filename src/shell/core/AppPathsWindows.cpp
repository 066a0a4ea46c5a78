// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the user's roaming application data folder, %APPDATA%\KL709R-PC.

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "shell/core/AppInfo.h"
#include "shell/core/AppPaths.h"

namespace kl::shell {

std::filesystem::path DefaultUserConfigDir() {
  wchar_t* folder = nullptr;
  std::filesystem::path result;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
    result = std::filesystem::path(folder) / kProgramNameWide;
  }
  ::CoTaskMemFree(folder);
  return result;
}

}  // namespace kl::shell
