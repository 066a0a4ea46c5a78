#include "acquisition/core/LogFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kl::acquisition {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test works in a folder of its own that is removed afterwards.
class LogFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "kl_logfile_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  LogFile log_;
  bool closeRequest_ = false;
};

TEST_F(LogFileTest, AppendsAfterTheLastLineOfAnExistingFile) {
  WriteBytes(path("data.csv"), "1;\r\n");
  EXPECT_TRUE(log_.append(path("data.csv"), "2;\r\n", closeRequest_));
  EXPECT_TRUE(log_.append(path("data.csv"), "3;\r\n", closeRequest_));
  EXPECT_TRUE(log_.isOpen());
  // Each record reaches the file as it is appended, with the file still open.
  EXPECT_EQ(ReadBytes(path("data.csv")), "1;\r\n2;\r\n3;\r\n");
}

TEST_F(LogFileTest, WritesTheBytesUnchanged) {
  const std::string record("7,5;\xE9\x01\0;HI;\r\n", 14);
  EXPECT_TRUE(log_.append(path("data.csv"), record, closeRequest_));
  EXPECT_EQ(ReadBytes(path("data.csv")), record);
}

TEST_F(LogFileTest, CreatesAMissingFileUnderTheUmask) {
  const mode_t previous = umask(077);
  const bool written = log_.append(path("new.csv"), "7;\r\n", closeRequest_);
  umask(previous);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(stat(path("new.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, UnopenableNamesWriteNothingAndAreTriedAgain) {
  fs::create_directory(path("folder"));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no reader: must not hang
  const std::string unopenable[] = {"", path("folder"), path("missing/data.csv"), path("fifo"),
                                    std::string("data\0.csv", 9)};
  for (const std::string& name : unopenable) {
    closeRequest_ = true;
    EXPECT_FALSE(log_.append(name, "7;\r\n", closeRequest_)) << name;
    EXPECT_FALSE(log_.isOpen()) << name;
  }
  EXPECT_FALSE(fs::exists(path("missing")));
  EXPECT_FALSE(fs::exists("data"));

  fs::create_directory(path("missing"));
  EXPECT_TRUE(log_.append(path("missing/data.csv"), "8;\r\n", closeRequest_));
  EXPECT_EQ(ReadBytes(path("missing/data.csv")), "8;\r\n");
}

TEST_F(LogFileTest, CloseRequestClosesAfterTheRecordAndTheNextRecordReopens) {
  EXPECT_TRUE(log_.append(path("a.csv"), "1;\r\n", closeRequest_));
  // A new name while the file is open waits for the next open.
  EXPECT_TRUE(log_.append(path("b.csv"), "2;\r\n", closeRequest_));
  closeRequest_ = true;
  EXPECT_TRUE(log_.append(path("b.csv"), "3;\r\n", closeRequest_));
  EXPECT_FALSE(closeRequest_);
  EXPECT_FALSE(log_.isOpen());
  EXPECT_TRUE(log_.append(path("b.csv"), "4;\r\n", closeRequest_));
  EXPECT_TRUE(log_.isOpen());

  EXPECT_EQ(ReadBytes(path("a.csv")), "1;\r\n2;\r\n3;\r\n");
  EXPECT_EQ(ReadBytes(path("b.csv")), "4;\r\n");
}

TEST_F(LogFileTest, FailedWriteClosesTheFileAndHonoursTheCloseRequest) {
  closeRequest_ = true;
  EXPECT_FALSE(log_.append("/dev/full", "7;\r\n", closeRequest_));  // ENOSPC
  EXPECT_FALSE(log_.isOpen());
  EXPECT_FALSE(closeRequest_);
  EXPECT_FALSE(log_.append("/dev/full", "8;\r\n", closeRequest_));
  EXPECT_FALSE(log_.isOpen());
}

// A file size limit makes the kernel take only part of a record and then refuse the rest,
// as a filling disk does. Run in a child process so the limit stays there.
TEST_F(LogFileTest, FailedWriteLeavesNoTornLine) {
  const std::string name = path("data.csv");
  WriteBytes(name, "1;\r\n2;\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{12, 12};  // room for 4 of the next record's 8 bytes
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    bool closeRequest = false;
    LogFile log;
    const bool written = log.append(name, "1234567\n", closeRequest);
    _exit(!written && !log.isOpen() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(name), "1;\r\n2;\r\n");

  // The next record reopens the file and goes on after the last whole line.
  EXPECT_TRUE(log_.append(name, "3;\r\n", closeRequest_));
  EXPECT_EQ(ReadBytes(name), "1;\r\n2;\r\n3;\r\n");
}

}  // namespace
}  // namespace kl::acquisition
