// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program keeps config.ini and finds lang.ini.
//
// A portable copy keeps config.ini beside the executable, but only while the user running it
// can write that file (or, when there is none, create it in that folder). Otherwise, and
// always for an installed copy, config.ini lives in the user's configuration folder; a
// config.ini beside the executable that the user cannot write then only gives the starting
// values until the user has a file of their own. So one run by an administrator, who can
// write anywhere, never takes the settings of other users away from their own files. A copy
// is installed when its data folder exists (Linux: <prefix>/share/kl709r-pc) or when the
// Windows installer's uninstaller lies beside it: uninstalling removes that folder, the
// user's settings stay.
//
// lang.ini is read beside the executable when there is one, else from the program's data
// folder of an installation.

#include <filesystem>
#include <utility>

namespace kl::shell {

struct AppPaths {
  AppPaths() = default;
  AppPaths(std::filesystem::path config, std::filesystem::path language,
           std::filesystem::path start = {})
      : configFile(std::move(config)),
        languageFile(std::move(language)),
        startingValues(std::move(start)) {}

  std::filesystem::path configFile;    // read at start-up, written at close
  std::filesystem::path languageFile;  // read once at start-up
  // Read instead of configFile while configFile does not exist, and copied into it by its first
  // write; empty when there is nothing to start from.
  std::filesystem::path startingValues;
};

// What lies at config.ini beside the executable, as seen by the user running the program.
enum class BesideFile {
  None,      // nothing at that name
  Writable,  // a file the user may write
  ReadOnly,  // a file the user may read but not write
  NotAFile,  // a folder, a pipe, a device: unusable
};

struct ConfigFacts {
  bool installed = false;       // the executable lies in an installation (see above)
  bool exeDirWritable = false;  // the user may create files beside the executable
  BesideFile besideFile = BesideFile::None;
};

// The rules as a plain decision, for tests. userConfigDir is empty when it is unknown.
AppPaths ChooseConfigFile(const std::filesystem::path& exeDir, const ConfigFacts& facts,
                          const std::filesystem::path& userConfigDir);
std::filesystem::path ChooseLanguageFile(const std::filesystem::path& exeDir, bool langInExeDir,
                                         const std::filesystem::path& dataDir);

// The installed data folder of a program whose executable lies in exeDir (<prefix>/bin →
// <prefix>/share/kl709r-pc).
std::filesystem::path InstalledDataDir(const std::filesystem::path& exeDir);

// Looks at the file system and applies the config.ini rule; creates nothing.
std::filesystem::path LocateConfigFile(const std::filesystem::path& exeDir,
                                       const std::filesystem::path& userConfigDir);

// The user's own configuration folder: $XDG_CONFIG_HOME/kl709r-pc (~/.config/kl709r-pc) on
// Linux, %APPDATA%\KL709R-PC on Windows. Empty when the system names none.
std::filesystem::path DefaultUserConfigDir();

// Looks at the file system and applies the rules. Creates userConfigDir when it is chosen.
AppPaths ResolveAppPaths(const std::filesystem::path& exeDir,
                         const std::filesystem::path& userConfigDir);

}  // namespace kl::shell
