// SPDX-License-Identifier: GPL-3.0-or-later
// The log file on Windows: appends bytes unchanged, lets other programs read, rename and delete
// the file while it grows, takes UTF-8 names (UTF-16 on disk), and refuses what is no file.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "acquisition/core/LogFile.h"

namespace kl::acquisition {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogFileWindows : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kl_logfile_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    log_.close();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  LogFile log_;
};

TEST_F(LogFileWindows, AppendsRecordsUnchangedToANonAsciiName) {
  const fs::path file =
      dir_ / FromUtf8("Pomiary \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE2\x9C\x93.csv");
  std::ofstream(file, std::ios::binary) << "1;\r\n";
  EXPECT_TRUE(log_.append(Utf8(file), "2;\r\n"));
  EXPECT_TRUE(log_.append(Utf8(file), std::string("3;\n\x1A\0;\r\n", 8)));
  // Each record is in the file while it is still open; no text-mode translation.
  EXPECT_EQ(ReadBytes(file), std::string("1;\r\n2;\r\n3;\n\x1A\0;\r\n", 16));
  EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), file.filename());
}

TEST_F(LogFileWindows, OthersMayReadRenameAndDeleteTheFileWhileItGrows) {
  const fs::path file = dir_ / "data.csv";
  ASSERT_TRUE(log_.append(Utf8(file), "1;\r\n"));
  // A spreadsheet opening it for reading and writing, as they do, is not refused.
  const HANDLE reader = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ::CloseHandle(reader);
  EXPECT_TRUE(log_.append(Utf8(file), "2;\r\n"));
  fs::rename(file, dir_ / "moved.csv");
  EXPECT_TRUE(log_.append(Utf8(file), "3;\r\n"));  // the open file, moved
  EXPECT_EQ(ReadBytes(dir_ / "moved.csv"), "1;\r\n2;\r\n3;\r\n");
  log_.requestClose();
  EXPECT_TRUE(log_.append(Utf8(file), "4;\r\n"));
  EXPECT_FALSE(log_.isOpen());
  EXPECT_TRUE(log_.append(Utf8(file), "5;\r\n"));  // the name, opened anew
  EXPECT_EQ(ReadBytes(dir_ / "moved.csv"), "1;\r\n2;\r\n3;\r\n4;\r\n");
  EXPECT_EQ(ReadBytes(file), "5;\r\n");
  log_.close();
  fs::remove(dir_ / "moved.csv");
  EXPECT_FALSE(fs::exists(dir_ / "moved.csv"));
}

TEST_F(LogFileWindows, WhatIsNoFileIsRefusedAndTriedAgain) {
  fs::create_directory(dir_ / "folder.csv");
  const struct {
    std::string name;
    LogFault fault;
    int code;
  } cases[] = {
      {Utf8(dir_ / "folder.csv"), LogFault::NotRegularFile, 0},
      {"NUL", LogFault::NotRegularFile, 0},
      {Utf8(dir_ / "missing" / "data.csv"), LogFault::CannotOpen, ENOENT},
      {"", LogFault::CannotOpen, ENOENT},
      {"bad\xFF.csv", LogFault::CannotOpen, EINVAL},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(log_.append(c.name, "1;\r\n")) << c.name;
    EXPECT_FALSE(log_.isOpen()) << c.name;
    EXPECT_EQ(log_.lastError().fault, c.fault) << c.name;
    EXPECT_EQ(log_.lastError().code, c.code) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "folder.csv"));
}

}  // namespace
}  // namespace kl::acquisition
