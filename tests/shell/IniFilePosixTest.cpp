// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on disk, POSIX: permission bits, owners and symbolic links.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "IniFileFixture.h"
#include "ScratchFolder.h"
#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/SettingsKeys.h"

namespace kl::shell {
namespace {

namespace keys = settings;
using test::IniFileTest;
using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

// Inode of the file a path leads to (stat follows links), used to tell a rewrite in place from a
// replacement. The stat result is not checked, so a missing file yields the inode of the zeroed
// struct.
ino_t inodeOf(const std::filesystem::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_ino;
}

// The write must land in real.ini through the link, leave config.ini a link, keep mode 0640 and,
// when the chown as root worked, the owner too. The listing shows that no temporary file is left
// beside them.
TEST_F(IniFileTest, WriteKeepsPermissionsAndSymbolicLink) {
  const std::filesystem::path real = folder.file("real.ini");
  writeBytes(real, "[Options]\r\nLanguage=0\r\n");
  ::chmod(real.c_str(), 0640);
  // Run as root, a user's file stays the user's.
  const bool asRoot = ::geteuid() == 0 && ::chown(real.c_str(), 65534, 65534) == 0;
  // The target is relative, so it resolves against the folder holding config.ini, not the working
  // directory.
  std::filesystem::create_symlink("real.ini", config);
  IniFile ini(config);
  ini.writeInteger("Options", "Language", 1);
  EXPECT_TRUE(std::filesystem::is_symlink(config));
  EXPECT_EQ(readBytes(real), "[Options]\r\nLanguage=1\r\n");
  struct stat info {};
  ::stat(real.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (asRoot) {
    EXPECT_EQ(info.st_uid, 65534u);
  }
  EXPECT_EQ(folder.listing(), "config.ini real.ini");
}

// A link planted at config.ini that points to a file in another folder. It records the mode the
// folder then gets and whether the link itself is handed to another user id.
struct LinkCase {
  const char* name;
  std::filesystem::perms folderMode;
  bool linkOfAnotherUser;
};
void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class PlantedLinkTest : public IniFileTest, public testing::WithParamInterface<LinkCase> {};

// Each case must make the write throw IniWriteError with the usual message, leave the target's
// bytes and the link as they were, and leave nothing else in the folder.
TEST_P(PlantedLinkTest, IsNotWrittenThrough) {
  const LinkCase& c = GetParam();
  ScratchFolder home;
  const std::filesystem::path secret = home.file("private.txt");
  writeBytes(secret, "my private notes\n");
  std::filesystem::create_symlink(secret, config);
  // Only root can change a link's owner, and lchown changes the link itself, not the file it
  // points to; without that the case cannot be set up and is skipped.
  if (c.linkOfAnotherUser && (::geteuid() != 0 || ::lchown(config.c_str(), 65534, 65534) != 0)) {
    GTEST_SKIP() << "only root can give a link to another user";
  }
  std::filesystem::permissions(folder.path(), c.folderMode);

  IniFile ini(config);
  try {
    ini.writeBool("Options", "SaveDate", true);
    FAIL() << "written through the link";
  } catch (const IniWriteError& error) {
    EXPECT_EQ(error.what(), writeFailure());
  }
  EXPECT_EQ(readBytes(secret), "my private notes\n");
  EXPECT_TRUE(std::filesystem::is_symlink(config));
  EXPECT_EQ(folder.listing(), "config.ini");
}

using std::filesystem::perms;
// Three refusals: a sticky world-writable folder, a plain world-writable one, and a link owned by
// someone else in an ordinary 0755 folder. They are the same rule that LinkMayBeFollowed is tested
// for in IniFileTest.cpp.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinkTest,
                         testing::Values(LinkCase{"StickyWorldWritableFolder", perms(01777), false},
                                         LinkCase{"WorldWritableFolder", perms(0777), false},
                                         LinkCase{"AnotherUsersLink", perms(0755), true}),
                         [](const testing::TestParamInfo<LinkCase>& testCase) {
                           return testCase.param.name;
                         });

// The permission cases run as an ordinary user (root passes every permission check).
struct PermissionCase {
  // Whether config.ini exists before the write, the modes its file and folder get, and whether the
  // write must succeed.
  const char* name;
  bool fileExists;
  std::filesystem::perms fileMode;
  std::filesystem::perms folderMode;
  bool written;
};
void PrintTo(const PermissionCase& c, std::ostream* out) {
  *out << c.name;
}

class IniFilePermissionTest : public IniFileTest,
                              public testing::WithParamInterface<PermissionCase> {};

TEST_P(IniFilePermissionTest, WritesOnlyWhereAllowedAndLosesNothing) {
  const PermissionCase& c = GetParam();
  const std::string before = "; mine\r\n[Options]\r\nLanguage=0\r\n";
  if (c.fileExists) {
    writeBytes(config, before);
    std::filesystem::permissions(config, c.fileMode);
  }
  std::filesystem::permissions(folder.path(), c.folderMode);
  const ino_t inodeBefore = inodeOf(config);

  // The write runs as an ordinary user and its outcome comes back as text, either "written" or the
  // error message, so both paths compare as strings. An empty optional means no ordinary user
  // could be used.
  const std::optional<std::string> outcome = test::runAsOrdinaryUser([&] {
    IniFile ini(config);
    try {
      ini.writeInteger("Options", "Language", 1);
      return std::string("written");
    } catch (const IniWriteError& error) {
      return std::string(error.what());
    }
  });
  // Put back to 0755 before the skip below, so every way out of the test leaves the folder
  // writable again.
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  if (!outcome) GTEST_SKIP() << "cannot run as an ordinary user here";

  // A refused write must leave an existing file's bytes as they were, its comment line included.
  if (c.written) {
    EXPECT_EQ(*outcome, "written");
    EXPECT_EQ(readBytes(config), "; mine\r\n[Options]\r\nLanguage=1\r\n");
  } else {
    EXPECT_EQ(*outcome, writeFailure());
    if (c.fileExists) {
      EXPECT_EQ(readBytes(config), before);
    }
  }
  // A 0555 folder cannot take a new file, so a successful write there must reuse the same inode;
  // only this folder mode is checked for that.
  if (c.fileExists && c.folderMode == std::filesystem::perms(0555)) {
    EXPECT_EQ(inodeOf(config), inodeBefore);  // rewritten in place, not replaced
  }
  EXPECT_EQ(folder.listing(), c.fileExists ? "config.ini" : "");
}

// A writable file is written even in a read-only folder. A read-only file is refused in any
// folder, and no file can be created in a read-only folder. A file that can be written but not
// read (0222) is refused rather than overwritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFilePermissionTest,
    testing::Values(
        PermissionCase{"WritableFolder", true, perms(0666), perms(0777), true},
        PermissionCase{"ReadOnlyFolderWritableFile", true, perms(0666), perms(0555), true},
        PermissionCase{"ReadOnlyFolderReadOnlyFile", true, perms(0444), perms(0555), false},
        PermissionCase{"WritableFolderReadOnlyFile", true, perms(0444), perms(0777), false},
        PermissionCase{"ReadOnlyFolderNoFile", false, perms(0), perms(0555), false},
        PermissionCase{"UnreadableFileIsNotOverwritten", true, perms(0222), perms(0777), false}),
    [](const testing::TestParamInfo<PermissionCase>& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace kl::shell
