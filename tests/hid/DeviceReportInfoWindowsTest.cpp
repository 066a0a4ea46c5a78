// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: asking hid.dll about something that is not a HID device gives no answer, never a
// made-up length (the indicator's own answer needs the device, see the README).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/hid/DeviceReportInfo.h"

namespace kl::hid {
namespace {

TEST(DeviceReportInfoWindows, NoAnswerForWhatIsNoHidDevice) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "kl-not-a-hid-device.txt";
  std::ofstream(file) << "plain file";
  for (const std::string& path :
       {std::string(),
        std::string("\\\\?\\hid#vid_0000&pid_0000#0#{4d1e55b2-f16f-11cf-88cb-"
                    "001111000030}"),
        file.string(), std::string("\xFF\xFE not UTF-8")}) {
    EXPECT_FALSE(QueryDeviceReportInfo(path).has_value()) << path;
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kl::hid
