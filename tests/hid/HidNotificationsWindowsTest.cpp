// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the notification window calls back for HID interfaces arriving and leaving, and for
// nothing else that WM_DEVICECHANGE carries.

#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <dbt.h>
// clang-format on

#include "device/hid/HidNotificationsWindows.h"

namespace kl::hid {
namespace {

TEST(HidNotificationWindow, CallsBackForInterfaceArrivalAndRemovalOnly) {
  int changes = 0;
  auto window = HidNotificationWindow::Create([&] { ++changes; });
  ASSERT_NE(window, nullptr);

  DEV_BROADCAST_DEVICEINTERFACE_W hid{};
  hid.dbcc_size = sizeof hid;
  hid.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  DEV_BROADCAST_HDR volume{};
  volume.dbch_size = sizeof volume;
  volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
  const auto send = [&](WPARAM event, const void* data) {
    ::SendMessageW(window->window(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(data));
  };
  send(DBT_DEVICEARRIVAL, &hid);
  send(DBT_DEVICEREMOVECOMPLETE, &hid);
  EXPECT_EQ(changes, 2);
  send(DBT_DEVICEARRIVAL, &volume);
  send(DBT_DEVNODES_CHANGED, nullptr);
  send(DBT_DEVICEQUERYREMOVE, &hid);
  EXPECT_EQ(changes, 2);

  window.reset();  // unregisters and destroys; a second window of the same class works
  EXPECT_NE(HidNotificationWindow::Create([] {}), nullptr);
}

}  // namespace
}  // namespace kl::hid
