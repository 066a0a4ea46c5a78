#include "shell/core/AppPaths.h"

#include <unistd.h>

#include <system_error>

#include "shell/core/SettingsKeys.h"

namespace kl::shell {
namespace {

namespace fs = std::filesystem;

// The language file's name; it lies beside the executable or in the data folder.
constexpr const char* kLanguageFileName = "lang.ini";
// The data folder below the installation prefix, as the install rules place it.
constexpr const char* kDataSubdir = KL_DATA_SUBDIR;

bool IsWritableDir(const fs::path& dir) {
  return !dir.empty() && ::access(dir.c_str(), W_OK) == 0;
}

// A file (or a link to one) with this name; a folder called config.ini does not count.
bool HoldsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

}  // namespace

fs::path ChooseConfigFile(const fs::path& exeDir, bool exeDirWritable, bool configInExeDir,
                          const fs::path& userConfigDir) {
  // Without a user folder the only candidate left is the executable's folder; a write there
  // then reports its own error instead of settings landing in an unexpected place.
  if (exeDirWritable || configInExeDir || userConfigDir.empty()) {
    return exeDir / settings::kFileName;
  }
  return userConfigDir / settings::kFileName;
}

fs::path ChooseLanguageFile(const fs::path& exeDir, bool langInExeDir, const fs::path& dataDir) {
  return (langInExeDir ? exeDir : dataDir) / kLanguageFileName;
}

fs::path InstalledDataDir(const fs::path& exeDir) {
  return (exeDir / ".." / kDataSubdir).lexically_normal();
}

AppPaths ResolveAppPaths(const fs::path& exeDir, const fs::path& userConfigDir) {
  AppPaths paths;
  paths.configFile = ChooseConfigFile(exeDir, IsWritableDir(exeDir),
                                      HoldsFile(exeDir / settings::kFileName), userConfigDir);
  if (paths.configFile != exeDir / settings::kFileName) {
    std::error_code ignored;  // a failure here shows up as the error of the first write
    fs::create_directories(userConfigDir, ignored);
  }
  paths.languageFile =
      ChooseLanguageFile(exeDir, HoldsFile(exeDir / kLanguageFileName), InstalledDataDir(exeDir));
  return paths;
}

}  // namespace kl::shell
