// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scratch program folder for the tests of where the settings and language files are found.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

namespace kl::shell::test {

namespace fs = std::filesystem;

// A scratch tree <tmp>/bin, removed afterwards; with <tmp>/share/kl709r-pc it is installed.
class ResolveOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("kl_apppaths_" + std::to_string(ProcessId()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(bin_());
  }
  void Install() { fs::create_directories(root_ / "share/kl709r-pc"); }
  void TearDown() override {
    fs::permissions(bin_(), fs::perms::owner_all, fs::perm_options::add);
    // Windows deletes no read-only file.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(root_);
  }
  fs::path bin_() const { return root_ / "bin"; }
  fs::path user_() const { return root_ / "home/.config/kl709r-pc"; }
  static void Touch(const fs::path& p) { std::ofstream(p) << "[Options]\r\n"; }
  // Root writes anywhere, so a read-only folder can only be shown to an ordinary user.
  static bool RunningAsRoot() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
  }
  static unsigned long ProcessId() {
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
  }

  fs::path root_;
};

}  // namespace kl::shell::test
