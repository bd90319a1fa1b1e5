// Screen grabs under X11 (platform/backend.h): what the desktop shows of
// the root window or of the active window, read with XGetImage from the
// root window so that frames and windows above are seen as the user sees
// them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <memory>

#include "platform/backend.h"

namespace qv::platform {
namespace {

struct DisplayCloser {
  void operator()(Display *d) const { XCloseDisplay(d); }
};

// A property of 32-bit items (as the client's longs); empty when absent.
std::vector<long> LongsOf(Display *d, ::Window w, const char *name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 16, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    const long *items = reinterpret_cast<const long *>(data);
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

// The window the window manager calls active, else the top-level window
// that holds the input focus; 0 when there is none.
::Window ActiveWindow(Display *d, ::Window root) {
  const std::vector<long> active = LongsOf(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active.empty() && active[0]) return ::Window(active[0]);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == root) return 0;
  for (;;) {  // up to the child of the root
    ::Window parentOf = 0, rootOf = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, focus, &rootOf, &parentOf, &children, &n)) return 0;
    if (children) XFree(children);
    if (parentOf == root || parentOf == 0) return focus;
    focus = parentOf;
  }
}

// 0x00RRGGBB of one pixel through the visual's masks.
uint32_t Rgb(unsigned long pixel, const XImage *image) {
  auto channel = [pixel](unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return uint32_t(((pixel & mask) >> shift) * 255 / max);
  };
  return channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
}

}  // namespace

bool GrabX11(const std::string &displayName, GrabArea area, GrabbedImage *out) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName.c_str()));
  if (!display) return false;
  Display *d = display.get();
  const ::Window root = DefaultRootWindow(d);
  const int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
  int x = 0, y = 0, width = screenWidth, height = screenHeight;
  if (area != GrabArea::Desktop) {
    const ::Window window = ActiveWindow(d, root);
    XWindowAttributes attributes;
    ::Window child = 0;
    if (!window || !XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child))
      return false;
    width = attributes.width;
    height = attributes.height;
    if (area == GrabArea::ActiveWindow) {
      const std::vector<long> extents = LongsOf(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
      if (extents.size() == 4) {  // left, right, top, bottom
        x -= int(extents[0]), y -= int(extents[2]);
        width += int(extents[0] + extents[1]), height += int(extents[2] + extents[3]);
      }
    }
    // Only what lies on the screen can be read.
    const int x1 = std::min(x + width, screenWidth), y1 = std::min(y + height, screenHeight);
    x = std::max(x, 0), y = std::max(y, 0);
    width = x1 - x, height = y1 - y;
    if (width <= 0 || height <= 0) return false;
  }
  XImage *image = XGetImage(d, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return false;
  out->width = width;
  out->height = height;
  out->pixels.resize(size_t(width) * size_t(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) out->pixels[size_t(row) * width + col] = Rgb(XGetPixel(image, col, row), image);
  XDestroyImage(image);
  return true;
}

}  // namespace qv::platform
