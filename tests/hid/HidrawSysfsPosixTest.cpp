// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: finding the report descriptor of a hidraw node in sysfs, and the node's identity.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/hid/HidrawSysfs.h"

namespace kl::hid::test {
namespace {

namespace fs = std::filesystem;

TEST(HidrawSysfs, TakesTheNodeNumberOnlyFromAHidrawPath) {
  const std::pair<const char*, std::optional<unsigned>> cases[] = {
      {"/dev/hidraw0", 0u},
      {"/dev/hidraw12", 12u},
      {"/dev/hidraw", std::nullopt},
      {"/dev/hidraw1a", std::nullopt},
      {"/dev/hidraw-1", std::nullopt},
      {"/dev/hidraw99999999", std::nullopt},
      {"1-1:1.0", std::nullopt},
      {"/dev/../dev/hidraw1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, number] : cases) EXPECT_EQ(HidrawNumber(path), number) << path;
}

class HidrawDescriptorFile : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kl_hid_sysfs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(root_ / "hidraw3" / "device");
  }
  void TearDown() override { fs::remove_all(root_); }
  void writeDescriptor(std::size_t size) {
    std::ofstream out(root_ / "hidraw3" / "device" / "report_descriptor", std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i & 0xFF));
  }
  fs::path root_;
};

TEST_F(HidrawDescriptorFile, ReadsWholeDescriptorsUpToTheKernelLimit) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{34}, kMaxReportDescriptorSize}) {
    writeDescriptor(size);
    const auto descriptor = ReadHidrawReportDescriptor("/dev/hidraw3", root_);
    ASSERT_TRUE(descriptor) << size;
    EXPECT_EQ(descriptor->size(), size);
    EXPECT_EQ(descriptor->back(), static_cast<std::uint8_t>((size - 1) & 0xFF));
  }
}

TEST_F(HidrawDescriptorFile, RefusesMissingEmptyOversizedOrForeignPaths) {
  EXPECT_EQ(ReadHidrawReportDescriptor("/dev/hidraw3", root_), std::nullopt);  // missing
  writeDescriptor(0);
  EXPECT_EQ(ReadHidrawReportDescriptor("/dev/hidraw3", root_), std::nullopt);
  writeDescriptor(kMaxReportDescriptorSize + 1);
  EXPECT_EQ(ReadHidrawReportDescriptor("/dev/hidraw3", root_), std::nullopt);
  writeDescriptor(8);
  EXPECT_EQ(ReadHidrawReportDescriptor("/dev/hidraw4", root_), std::nullopt);
  EXPECT_EQ(ReadHidrawReportDescriptor("/dev/usb/hiddev3", root_), std::nullopt);
}

// Polling compares these: a quick re-plug at the same path must still read differently.
TEST_F(HidrawDescriptorFile, NodeIdentityChangesWithThePluggingNotOnlyThePath) {
  const auto plugged = [&](const char* hidDevice) {
    fs::remove_all(root_ / "hidraw3");
    fs::create_directories(root_ / "devices" / hidDevice / "hidraw" / "hidraw3");
    fs::create_directories(root_ / "hidraw3");
    fs::create_directory_symlink(root_ / "devices" / hidDevice, root_ / "hidraw3" / "device");
    return DeviceNodeIdentity("/dev/hidraw3", root_);
  };
  const std::string first = plugged("0003:1209:0001.0007");
  const std::string again = plugged("0003:1209:0001.0008");
  EXPECT_TRUE(first.starts_with("/dev/hidraw3|")) << first;
  EXPECT_NE(first, again);
  EXPECT_EQ(again, DeviceNodeIdentity("/dev/hidraw3", root_));  // stable while plugged
  EXPECT_EQ(DeviceNodeIdentity("1-1:1.0", root_), "1-1:1.0");
}

}  // namespace
}  // namespace kl::hid::test
