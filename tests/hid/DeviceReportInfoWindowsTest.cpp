// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: asking hid.dll about something that is not a HID device gives no answer, never a
// made-up length (the indicator's own answer needs the device, see the README); report IDs
// count from every report type.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/hid/DeviceReportInfo.h"
#include "device/hid/DeviceReportInfoWindows.h"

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

HIDP_VALUE_CAPS Value(UCHAR reportId) {
  HIDP_VALUE_CAPS caps{};
  caps.ReportID = reportId;
  return caps;
}

HIDP_BUTTON_CAPS Button(UCHAR reportId) {
  HIDP_BUTTON_CAPS caps{};
  caps.ReportID = reportId;
  return caps;
}

TEST(DeviceReportInfoWindows, ReportIdsOfAnyReportTypeCount) {
  struct Case {
    const char* what;
    CollectionCapabilities caps;
    bool numbered;
  };
  const Case cases[] = {
      {"nothing at all", {}, false},
      {"unnumbered everywhere",
       {{{Value(0)}, {Button(0)}}, {{Value(0)}, {}}, {{}, {Button(0)}}},
       false},
      {"numbered output value", {{}, {{Value(0), Value(2)}, {}}, {}}, true},
      {"numbered input value only", {{{Value(5)}, {}}, {{Value(0)}, {}}, {}}, true},
      {"numbered input button only", {{{}, {Button(0), Button(1)}}, {{Value(0)}, {}}, {}}, true},
      {"numbered feature only", {{}, {{Value(0)}, {}}, {{Value(7)}, {}}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(NumbersItsReports(c.caps), c.numbered) << c.what;
}

}  // namespace
}  // namespace kl::hid
