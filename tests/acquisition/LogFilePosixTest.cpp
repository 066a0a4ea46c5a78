// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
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
};

TEST_F(LogFileTest, AppendsAfterTheLastLineOfAnExistingFile) {
  WriteBytes(path("data.csv"), "1;\r\n");
  EXPECT_TRUE(log_.append(path("data.csv"), "2;\r\n"));
  EXPECT_TRUE(log_.append(path("data.csv"), "3;\r\n"));
  EXPECT_TRUE(log_.isOpen());
  // Each record reaches the file as it is appended, with the file still open.
  EXPECT_EQ(ReadBytes(path("data.csv")), "1;\r\n2;\r\n3;\r\n");
}

// A link is appended through only when it is the user's own in a folder no other user can
// change; a planted one (another user's, or any in a sticky or world-writable folder such as
// /tmp) is refused like a permission, its target untouched, and tried again at each record.
TEST_F(LogFileTest, PlantedLinksAreNotFollowed) {
  WriteBytes(path("private.txt"), "secret\n");
  fs::create_directory(path("shared"));
  fs::permissions(path("shared"), fs::perms(01777));
  fs::create_symlink(path("private.txt"), path("shared/tank.csv"));
  EXPECT_FALSE(log_.append(path("shared/tank.csv"), "1;\r\n"));
  EXPECT_EQ(log_.lastError().fault, LogFault::CannotOpen);
  EXPECT_EQ(log_.lastError().code, EACCES);
  EXPECT_FALSE(log_.append(path("shared/tank.csv"), "2;\r\n"));
  EXPECT_EQ(ReadBytes(path("private.txt")), "secret\n");

  // The user's own link in the user's own folder is followed.
  fs::create_symlink(path("private.txt"), path("own.csv"));
  EXPECT_TRUE(log_.append(path("own.csv"), "3;\r\n"));
  log_.close();
  EXPECT_EQ(ReadBytes(path("private.txt")), "secret\n3;\r\n");
  EXPECT_TRUE(fs::is_symlink(path("own.csv")));

  // Another user's link in a private folder (only root can make one to try).
  if (::geteuid() == 0) {
    fs::create_symlink(path("private.txt"), path("theirs.csv"));
    ASSERT_EQ(::lchown(path("theirs.csv").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(log_.append(path("theirs.csv"), "4;\r\n"));
    EXPECT_EQ(ReadBytes(path("private.txt")), "secret\n3;\r\n");
  }
}

TEST_F(LogFileTest, WritesTheBytesUnchanged) {
  const std::string record("7,5;\xE9\x01\0;HI;\r\n", 14);
  EXPECT_TRUE(log_.append(path("data.csv"), record));
  EXPECT_EQ(ReadBytes(path("data.csv")), record);
}

TEST_F(LogFileTest, CreatesAMissingFileUnderTheUmask) {
  const mode_t previous = umask(077);
  const bool written = log_.append(path("new.csv"), "7;\r\n");
  umask(previous);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(stat(path("new.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Names that cannot be opened, and names of anything but a regular file: a FIFO nobody reads
// would block the write once its buffer is full, one whose reader goes away would raise
// SIGPIPE, and a device or socket is no log. None is written to; each is tried again.
TEST_F(LogFileTest, UnopenableNamesAndNonRegularFilesWriteNothingAndAreTriedAgain) {
  fs::create_directory(path("folder"));
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(path("read-fifo").c_str(), 0600), 0);
  const int reader = ::open(path("read-fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);  // keeps the FIFO open for reading and never reads
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketName = path("socket");
  ASSERT_LT(socketName.size(), sizeof address.sun_path);
  socketName.copy(address.sun_path, socketName.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string name;
    LogFault fault;
    int code;
  } cases[] = {
      {"", LogFault::CannotOpen, ENOENT},
      {path("missing/data.csv"), LogFault::CannotOpen, ENOENT},
      {std::string("data\0.csv", 9), LogFault::CannotOpen, EINVAL},
      {path("folder"), LogFault::NotRegularFile, 0},
      {path("fifo"), LogFault::NotRegularFile, 0},  // no reader: the open must not hang
      {path("read-fifo"), LogFault::NotRegularFile, 0},
      {socketName, LogFault::NotRegularFile, 0},
      {"/dev/null", LogFault::NotRegularFile, 0},
      {"/dev/full", LogFault::NotRegularFile, 0},
  };
  for (const auto& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      log_.requestClose();
      EXPECT_FALSE(log_.append(c.name, "7;\r\n")) << c.name;
      EXPECT_FALSE(log_.isOpen()) << c.name;
      EXPECT_EQ(log_.lastError().fault, c.fault) << c.name;
      EXPECT_EQ(log_.lastError().code, c.code) << c.name;
    }
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the FIFO
  ::close(reader);
  ::close(listener);
  EXPECT_FALSE(fs::exists(path("missing")));
  EXPECT_FALSE(fs::exists("data"));

  fs::create_directory(path("missing"));
  EXPECT_TRUE(log_.append(path("missing/data.csv"), "8;\r\n"));
  EXPECT_EQ(log_.lastError().fault, LogFault::None);
  EXPECT_EQ(ReadBytes(path("missing/data.csv")), "8;\r\n");
}

TEST_F(LogFileTest, CloseRequestClosesAfterTheRecordAndTheNextRecordReopens) {
  EXPECT_TRUE(log_.append(path("a.csv"), "1;\r\n"));
  // A new name while the file is open waits for the next open.
  EXPECT_TRUE(log_.append(path("b.csv"), "2;\r\n"));
  log_.requestClose();
  EXPECT_TRUE(log_.append(path("b.csv"), "3;\r\n"));
  EXPECT_FALSE(log_.closeRequested());
  EXPECT_FALSE(log_.isOpen());
  EXPECT_TRUE(log_.append(path("b.csv"), "4;\r\n"));
  EXPECT_TRUE(log_.isOpen());

  EXPECT_EQ(ReadBytes(path("a.csv")), "1;\r\n2;\r\n3;\r\n");
  EXPECT_EQ(ReadBytes(path("b.csv")), "4;\r\n");
}

// A file size limit makes the kernel take only part of a record and then refuse the rest,
// as a filling disk does. Run in a child process so the limit stays there. The failed record
// closes the file, also honouring a pending close request, and says why it failed.
TEST_F(LogFileTest, FailedWriteLeavesNoTornLineAndClosesTheFile) {
  const std::string name = path("data.csv");
  WriteBytes(name, "1;\r\n2;\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{12, 12};  // room for 4 of the next record's 8 bytes
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    LogFile log;
    log.requestClose();
    const bool written = log.append(name, "1234567\n");
    const LogError error = log.lastError();
    const bool failed = !written && !log.isOpen() && !log.closeRequested();
    _exit(failed && error.fault == LogFault::CannotWrite && error.code == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(name), "1;\r\n2;\r\n");

  // The next record reopens the file and goes on after the last whole line.
  EXPECT_TRUE(log_.append(name, "3;\r\n"));
  EXPECT_EQ(ReadBytes(name), "1;\r\n2;\r\n3;\r\n");
}

}  // namespace
}  // namespace kl::acquisition
