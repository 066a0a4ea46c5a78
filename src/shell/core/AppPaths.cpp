// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/AppPaths.h"

#include <system_error>

#include "shell/core/DurableFile.h"
#include "shell/core/SettingsKeys.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// The language file's name; it lies beside the executable or in the data folder.
constexpr const char* kLanguageFileName = "lang.ini";
// The data folder below the installation prefix, as the install rules place it.
constexpr const char* kDataSubdir = KL_DATA_SUBDIR;
// The uninstaller that the Windows installer puts beside the program
// (CPACK_NSIS_UNINSTALL_NAME in cmake/PackagingWindows.cmake).
constexpr const char* kUninstallerName = "Uninstall.exe";

// A file (or a link to one) with this name; a folder called config.ini does not count.
bool HoldsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

BesideFile LookAt(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return BesideFile::None;
  if (!HoldsFile(file)) return BesideFile::NotAFile;  // includes a dangling link
  return UserMayWrite(file) ? BesideFile::Writable : BesideFile::ReadOnly;
}

}  // namespace

AppPaths ChooseConfigFile(const fs::path& exeDir, const ConfigFacts& facts,
                          const fs::path& userConfigDir) {
  const fs::path beside = exeDir / settings::kFileName;
  AppPaths paths;
  // Without a user folder the only candidate left is the executable's folder; a write there
  // then reports its own error instead of settings landing in an unexpected place.
  const bool portable =
      !facts.installed && (facts.besideFile == BesideFile::Writable ||
                           (facts.besideFile == BesideFile::None && facts.exeDirWritable));
  if (portable || userConfigDir.empty()) {
    paths.configFile = beside;
    return paths;
  }
  paths.configFile = userConfigDir / settings::kFileName;
  if (facts.besideFile == BesideFile::Writable || facts.besideFile == BesideFile::ReadOnly) {
    paths.startingValues = beside;
  }
  return paths;
}

fs::path ChooseLanguageFile(const fs::path& exeDir, bool langInExeDir, const fs::path& dataDir) {
  return (langInExeDir ? exeDir : dataDir) / kLanguageFileName;
}

fs::path InstalledDataDir(const fs::path& exeDir) {
  return (exeDir / ".." / kDataSubdir).lexically_normal();
}

namespace {

ConfigFacts LookAtConfig(const fs::path& exeDir) {
  std::error_code ec;
  ConfigFacts facts;
  facts.installed = fs::is_directory(InstalledDataDir(exeDir), ec) ||
                    fs::is_regular_file(exeDir / kUninstallerName, ec);
  facts.exeDirWritable = UserMayWrite(exeDir);
  facts.besideFile = LookAt(exeDir / settings::kFileName);
  return facts;
}

}  // namespace

fs::path LocateConfigFile(const fs::path& exeDir, const fs::path& userConfigDir) {
  const AppPaths paths = ChooseConfigFile(exeDir, LookAtConfig(exeDir), userConfigDir);
  std::error_code ec;
  // Until the user's own file exists the window starts from the starting values.
  if (!paths.startingValues.empty() && !fs::exists(paths.configFile, ec)) {
    return paths.startingValues;
  }
  return paths.configFile;
}

AppPaths ResolveAppPaths(const fs::path& exeDir, const fs::path& userConfigDir) {
  const fs::path dataDir = InstalledDataDir(exeDir);
  AppPaths paths = ChooseConfigFile(exeDir, LookAtConfig(exeDir), userConfigDir);
  if (paths.configFile != exeDir / settings::kFileName) {
    std::error_code ignored;  // a failure here shows up as the error of the first write
    fs::create_directories(userConfigDir, ignored);
  }
  paths.languageFile = ChooseLanguageFile(exeDir, HoldsFile(exeDir / kLanguageFileName), dataDir);
  return paths;
}

}  // namespace kl::shell
