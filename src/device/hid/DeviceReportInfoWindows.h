// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows: the capabilities hid.dll reports for a device's collection, per report type, and
// what follows from them. Included only by Windows files.

// clang-format off
#include <windows.h>
extern "C" {  // MinGW's hid.dll headers declare no C linkage of their own
#include <hidsdi.h>
#include <hidpi.h>
}
// clang-format on

#include <vector>

namespace kl::hid {

// The value and button capabilities of one report type (input, output or feature).
struct ReportTypeCapabilities {
  std::vector<HIDP_VALUE_CAPS> values;
  std::vector<HIDP_BUTTON_CAPS> buttons;
};

struct CollectionCapabilities {
  ReportTypeCapabilities input, output, feature;
};

// Whether the device numbers its reports: a report ID other than 0 on any value or button of
// any report type. The input reports count as much as the output reports: a device that
// numbers only its input reports still puts the ID first in every report it sends.
bool NumbersItsReports(const CollectionCapabilities& capabilities);

}  // namespace kl::hid
