// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the report's file: beside the name first, then renamed; refused names untouched.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/core/ReportFile.h"

namespace kl::report {
namespace {

namespace fs = std::filesystem;

// Tests WriteReportFile in a private folder made for each test with mkdtemp. A successful write
// must leave only the named file. Special files, missing folders, an empty name and read-only
// targets must be refused with a reason and left as they were. ReadBytes reads a file back whole
// for comparison.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in XXXXXX in place, hence a writable string buffer.
    std::string pattern = (fs::path(testing::TempDir()) / "kl_report_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Owner rights are added back to the folder before it is removed, since remove_all needs write
    // and search permission there.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // Only the names given: no temporary file left beside them.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

TEST_F(ReportFileTest, WritesANewFileAndReplacesAnOldOne) {
  // The first call creates the file; the second replaces the content of an existing one.
  EXPECT_TRUE(WriteReportFile(path("r.pdf"), "%PDF-one").written);
  EXPECT_EQ(ReadBytes(path("r.pdf")), "%PDF-one");
  EXPECT_TRUE(WriteReportFile(path("r.pdf"), "%PDF-2").written);
  EXPECT_EQ(ReadBytes(path("r.pdf")), "%PDF-2");
  // Replacing must leave no temporary file beside the target, so exactly one entry remains.
  EXPECT_EQ(entries(), 1u);
}

// Each refusal must leave the name unchanged: lstat shows the FIFO still a FIFO, the folder
// remains, and no missing folder gets created, so the FIFO and the folder are the only two
// entries.
TEST_F(ReportFileTest, NamesThatAreNoFileAreRefusedAndLeftAsTheyWere) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_directory(path("folder"));
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {path("fifo"), "not a regular file"},
      {path("folder"), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {path("gone/r.pdf"), "the folder does not exist"},
      {"", "no file name"},
  };
  for (const auto& c : cases) {
    const WriteOutcome outcome = WriteReportFile(c.name, "%PDF");
    EXPECT_FALSE(outcome.written) << c.name;
    EXPECT_EQ(outcome.reason, c.reason) << c.name;
  }
  struct stat info {};
  ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(fs::is_directory(path("folder")));
  EXPECT_FALSE(fs::exists(path("gone")));
  EXPECT_EQ(entries(), 2u);
}

// Root may write anything; shell_paths_as_user-like runs as an ordinary user cover it there.
TEST_F(ReportFileTest, ReadOnlyFilesAndFoldersAreRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  std::ofstream(path("old.pdf")) << "old";
  fs::permissions(path("old.pdf"), fs::perms::owner_read);
  // A read-only target is refused and keeps its old content.
  EXPECT_FALSE(WriteReportFile(path("old.pdf"), "%PDF").written);
  EXPECT_EQ(ReadBytes(path("old.pdf")), "old");
  fs::create_directory(path("closed"));
  // With write permission gone from the folder, a new file there is refused as permission denied,
  // and nothing is created.
  fs::permissions(path("closed"), fs::perms::owner_read | fs::perms::owner_exec);
  const WriteOutcome outcome = WriteReportFile(path("closed/r.pdf"), "%PDF");
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.reason, "permission denied");
  EXPECT_FALSE(fs::exists(path("closed/r.pdf")));
}

}  // namespace
}  // namespace kl::report
