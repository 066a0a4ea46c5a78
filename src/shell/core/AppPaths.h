#pragma once
// Where the program keeps config.ini and finds lang.ini.
//
// A portable copy (the executable's folder is writable, or already holds config.ini) keeps
// both files beside the executable. An installed copy, whose folder the user cannot write,
// keeps config.ini in the user's configuration folder and reads the lang.ini installed in the
// program's data folder when none lies beside the executable.

#include <filesystem>

namespace kl::shell {

struct AppPaths {
  std::filesystem::path configFile;
  std::filesystem::path languageFile;
};

// The rules as plain decisions, for tests.
std::filesystem::path ChooseConfigFile(const std::filesystem::path& exeDir, bool exeDirWritable,
                                       bool configInExeDir,
                                       const std::filesystem::path& userConfigDir);
std::filesystem::path ChooseLanguageFile(const std::filesystem::path& exeDir, bool langInExeDir,
                                         const std::filesystem::path& dataDir);

// The installed data folder of a program whose executable lies in exeDir (<prefix>/bin →
// <prefix>/share/kl709r-pc).
std::filesystem::path InstalledDataDir(const std::filesystem::path& exeDir);

// Looks at the file system and applies the rules. Creates userConfigDir when it is chosen.
AppPaths ResolveAppPaths(const std::filesystem::path& exeDir,
                         const std::filesystem::path& userConfigDir);

}  // namespace kl::shell
