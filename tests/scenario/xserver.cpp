#include "xserver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace scenario {
namespace {

// A window may go between the listing and a question about it: the answer
// is then empty, never the end of the test.
int IgnoreXErrors(::Display *, XErrorEvent *) { return 0; }

}  // namespace

XServer::XServer(const std::string &name) {
  XSetErrorHandler(IgnoreXErrors);
  display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display_) {
    std::fprintf(stderr, "scenario: cannot open the display %s\n", name.c_str());
    return;
  }
  int event, error, major, minor;
  hasXTest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
  if (!hasXTest_) std::fprintf(stderr, "scenario: the X server has no XTEST extension\n");
}

XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
}

unsigned long XServer::Root() const { return display_ ? DefaultRootWindow(display_) : 0; }

Box XServer::Screen() const {
  if (!display_) return {};
  const int screen = DefaultScreen(display_);
  return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

void XServer::Sync() const {
  if (display_) XSync(display_, False);
}

}  // namespace scenario
