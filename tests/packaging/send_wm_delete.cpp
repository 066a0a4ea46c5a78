// SPDX-License-Identifier: GPL-3.0-or-later
// Asks a window to close the way a window manager does when its close button is pressed:
// a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
// Usage: send_wm_delete <window id>   (decimal or 0x-hex, as xdotool or xwininfo print it)
// Exit codes: 0 sent, 1 the window does not take WM_DELETE_WINDOW or X failed, 2 bad usage.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Xlib's default handler ends the process on any X error (a window id that does not exist);
// this one only remembers it, so the caller can say what went wrong.
bool gXFailed = false;
int RememberXError(Display*, XErrorEvent*) {
  gXFailed = true;
  return 0;
}

bool ParseWindowId(const char* text, Window& out) {
  errno = 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || value == 0) return false;
  out = static_cast<Window>(value);
  return true;
}

bool TakesDeleteWindow(Display* display, Window window, Atom deleteWindow) {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
  XFree(protocols);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  Window window = 0;
  if (argc != 2 || !ParseWindowId(argv[1], window)) {
    std::fprintf(stderr, "usage: send_wm_delete <window id>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "send_wm_delete: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(RememberXError);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (!TakesDeleteWindow(display, window, deleteWindow) || gXFailed) {
    std::fprintf(stderr, "send_wm_delete: window 0x%lx does not take WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 && !gXFailed ? 0 : 1;
}
