// What the screen shows, read back from the X server: one pixel, a
// rectangle, a window, the image inside an image view; waits for a colour
// and for a region to settle (stop changing).
#pragma once

#include <cstdint>
#include <string>

#include "geometry.h"
#include "picture.h"
#include "wait.h"
#include "windows.h"
#include "xserver.h"

namespace scenario {

class Pixels {
 public:
  explicit Pixels(XServer &server) : server_(server) {}

  // 0x00RRGGBB; 0xFFFFFFFF off the screen.
  uint32_t At(int x, int y) const;
  uint32_t At(Point p) const { return At(p.x, p.y); }
  // The rectangle as it stands, clipped to the screen.
  Picture Grab(const Box &box) const;
  Picture Screen() const { return Grab(server_.Screen()); }
  // A window's pixels (where it is now); `At` relative to its top left.
  Picture Grab(const WindowInfo &window) const { return Grab(window.box); }
  uint32_t At(const WindowInfo &window, int x, int y) const { return At(window.box.x + x, window.box.y + y); }
  int Count(const Box &box, uint32_t colour) const { return Grab(box).Count(colour); }

  // Waits (bounded) until the pixel is `colour`.
  bool WaitFor(Point p, uint32_t colour, Ms limit = kWait) const;
  // Waits (bounded by `limit`) until the rectangle has not changed for
  // `quiet`: a redraw in progress, an animation or a progress bar is over.
  bool WaitSettled(const Box &box, Ms quiet = Ms(300), Ms limit = kWait) const;

  // The image inside an image view's window, scrolled to its top left:
  // where its pixel (0, 0) is on the screen when the view shows it
  // `shownWidth` pixels wide (the image's width at the view's zoom), and
  // the image of `width` x `height` pixels as the view shows it at
  // `zoomPercent` (at 100 % and above each image pixel is read at the
  // middle of the square it takes; below 100 % the picture is the view's,
  // of the zoomed size).
  Point ViewOrigin(const WindowInfo &view, int shownWidth) const;
  Picture ViewImage(const WindowInfo &view, int width, int height, int zoomPercent = 100) const;

  // Writes the whole screen (PNG when the path ends in ".png", else PPM).
  bool SaveScreen(const std::string &path) const { return Screen().Save(path); }

 private:
  XServer &server_;
};

}  // namespace scenario
