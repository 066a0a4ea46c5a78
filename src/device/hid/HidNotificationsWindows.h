// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows announces HID devices coming and going with WM_DEVICECHANGE, sent to the windows that
// asked for it with RegisterDeviceNotification. This is a hidden message-only window that asks
// for the HID interface class and calls back on each arrival or removal. The window belongs to
// the thread that creates it, and its messages are handled by that thread's event loop (Qt's
// included), so the callback runs there.

#include <windows.h>

#include <functional>
#include <memory>

namespace kl::hid {

class HidNotificationWindow {
 public:
  using Callback = std::function<void()>;
  // nullptr when the window cannot be made or Windows refuses the registration.
  static std::unique_ptr<HidNotificationWindow> Create(Callback onChange);
  ~HidNotificationWindow();
  HidNotificationWindow(const HidNotificationWindow&) = delete;
  HidNotificationWindow& operator=(const HidNotificationWindow&) = delete;

  HWND window() const { return window_; }

  // Whether a WM_DEVICECHANGE with these parameters tells of a device interface arriving or
  // leaving (other events, such as volumes or "something changed", do not count).
  static bool IsInterfaceArrivalOrRemoval(WPARAM event, LPARAM data);

 private:
  explicit HidNotificationWindow(Callback onChange) : onChange_(std::move(onChange)) {}
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Callback onChange_;
  HWND window_ = nullptr;
  HDEVNOTIFY registration_ = nullptr;
};

}  // namespace kl::hid
