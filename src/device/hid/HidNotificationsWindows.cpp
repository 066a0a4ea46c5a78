// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/HidNotificationsWindows.h"

// clang-format off
#include <windows.h>
#include <dbt.h>
extern "C" {  // MinGW's hid.dll headers declare no C linkage of their own
#include <hidsdi.h>

#include <string>

#include "Version.h"
}
// clang-format on

namespace kl::hid {
namespace {

// The program's own window class: another program's class of the same name would take its
// notifications.
const wchar_t* ClassName() {
  // Built once on the first call and kept for the program's life, so the class registration and
  // every CreateWindowExW get the same, still valid name.
  static const std::wstring name = std::wstring(kProgramNameWide) + L" HID notifications";
  return name.c_str();
}

bool RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = ClassName();
  // A class that is already registered counts as success, so a second Create reuses the
  // registration made with this same Procedure.
  return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

std::unique_ptr<HidNotificationWindow> HidNotificationWindow::Create(Callback onChange) {
  if (!RegisterWindowClass(&Procedure)) return nullptr;
  // Plain new, since the constructor is private and std::make_unique cannot reach it.
  std::unique_ptr<HidNotificationWindow> self(new HidNotificationWindow(std::move(onChange)));
  // self.get() travels as the creation parameter, and Procedure stores it at WM_NCCREATE so that
  // later messages find this object; HWND_MESSAGE makes a message-only window, so the zero size
  // and style never show.
  self->window_ = ::CreateWindowExW(0, ClassName(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), self.get());
  // Returning nullptr destroys self, and its destructor releases whatever was made so far (the
  // window when the registration fails).
  if (self->window_ == nullptr) return nullptr;
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  ::HidD_GetHidGuid(&filter.dbcc_classguid);
  self->registration_ =
      ::RegisterDeviceNotificationW(self->window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  if (self->registration_ == nullptr) return nullptr;
  return self;
}

HidNotificationWindow::~HidNotificationWindow() {
  // The registration names this window, so it is undone before the window goes.
  if (registration_ != nullptr) ::UnregisterDeviceNotification(registration_);
  if (window_ != nullptr) ::DestroyWindow(window_);
}

bool HidNotificationWindow::IsInterfaceArrivalOrRemoval(WPARAM event, LPARAM data) {
  if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
  // For these two events lParam points at a broadcast header; its device type tells an interface
  // from a volume or a port.
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  return header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
}

LRESULT CALLBACK HidNotificationWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  // WM_NCCREATE comes before any WM_DEVICECHANGE can arrive; it falls through to DefWindowProcW so
  // that creation goes on.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_DEVICECHANGE) {
    auto* self =
        reinterpret_cast<HidNotificationWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && IsInterfaceArrivalOrRemoval(wParam, lParam) && self->onChange_) {
      self->onChange_();
    }
    // Every WM_DEVICECHANGE is answered TRUE without DefWindowProcW, whether or not it called
    // back.
    return TRUE;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kl::hid
