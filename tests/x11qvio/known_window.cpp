/*
 * Puts a plain window on the X server over a connection of its own, which Show opens and stores
 * with the window id, so Deactivate and ScreenWidth work only between Show and Close.
 */
#include "known_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace knownwindow {
namespace {

Display *gDisplay = nullptr;
::Window gWindow = 0;

}  // namespace

bool Show(int x, int y, int w, int h, uint32_t colour, const long extents[4]) {
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay) return false;
  const ::Window root = DefaultRootWindow(gDisplay);
  // Placed where we say: there is no window manager to move it.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = colour;
  gWindow = XCreateWindow(gDisplay, root, x, y, unsigned(w), unsigned(h), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  // Selected before mapping: otherwise the first Expose could be missed and XWindowEvent below
  // would block forever.
  XSelectInput(gDisplay, gWindow, ExposureMask);
  XMapWindow(gDisplay, gWindow);
  XEvent event;
  XWindowEvent(gDisplay, gWindow, ExposureMask, &event);
  // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the id is
  // widened first.
  const long active = long(gWindow);
  XChangeProperty(gDisplay, root, XInternAtom(gDisplay, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&active), 1);
  XChangeProperty(gDisplay, gWindow, XInternAtom(gDisplay, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(extents), 4);
  // Waits until the server has handled the property changes, so other connections see them once
  // Show returns.
  XSync(gDisplay, False);
  return true;
}

void Deactivate() {
  XDeleteProperty(gDisplay, DefaultRootWindow(gDisplay), XInternAtom(gDisplay, "_NET_ACTIVE_WINDOW", False));
  XSetInputFocus(gDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(gDisplay, False);
}

int ScreenWidth() { return DisplayWidth(gDisplay, DefaultScreen(gDisplay)); }

void Close() {
  // Returns here after a failed Show or a second Close.
  if (!gDisplay) return;
  XDestroyWindow(gDisplay, gWindow);
  XCloseDisplay(gDisplay);
  gDisplay = nullptr;
}

}  // namespace knownwindow
