#include "pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

namespace scenario {
namespace {

// Where an image view's window shows its image, from its top left corner:
// the canvas begins below the caption and inside the frame, and holds the
// image at its top, in the middle of its width (the part left of the
// vertical scroller), or at its left end once the image is wider.
constexpr int kCanvasLeft = 13, kCanvasRight = 28, kCanvasTop = 33;

}  // namespace

uint32_t Pixels::At(int x, int y) const {
  const Picture one = Grab(Box{x, y, 1, 1});
  return one.Empty() ? 0xFFFFFFFF : one.rgb[0];
}

Picture Pixels::Grab(const Box &box) const {
  Picture picture;
  const Box screen = server_.Screen();
  const int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
  const int x1 = std::min(box.Right(), screen.w), y1 = std::min(box.Bottom(), screen.h);
  if (!server_.Handle() || x1 <= x0 || y1 <= y0) return picture;
  XImage *image = XGetImage(server_.Handle(), server_.Root(), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                            AllPlanes, ZPixmap);
  if (!image) return picture;
  picture.width = x1 - x0;
  picture.height = y1 - y0;
  picture.rgb.reserve(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) picture.rgb.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return picture;
}

bool Pixels::WaitFor(Point p, uint32_t colour, Ms limit) const {
  return WaitUntil([&] { return At(p) == colour; }, limit);
}

bool Pixels::WaitSettled(const Box &box, Ms quiet, Ms limit) const {
  Picture last = Grab(box);
  auto since = std::chrono::steady_clock::now();
  return WaitUntil(
      [&] {
        Picture now = Grab(box);
        const auto at = std::chrono::steady_clock::now();
        if (now != last) {
          last = std::move(now);
          since = at;
          return false;
        }
        return at - since >= quiet;
      },
      limit);
}

Point Pixels::ViewOrigin(const WindowInfo &view, int shownWidth) const {
  const int canvasWidth = view.box.w - kCanvasLeft - kCanvasRight;
  return {view.box.x + kCanvasLeft + std::max(canvasWidth - shownWidth, 0) / 2, view.box.y + kCanvasTop};
}

Picture Pixels::ViewImage(const WindowInfo &view, int width, int height, int zoomPercent) const {
  const int shownWidth = int(int64_t(width) * zoomPercent / 100), shownHeight = int(int64_t(height) * zoomPercent / 100);
  const Point origin = ViewOrigin(view, shownWidth);
  const Picture shown = Grab(Box{origin.x, origin.y, shownWidth, shownHeight});
  if (zoomPercent < 100 || shown.width != shownWidth || shown.height != shownHeight) return shown;
  // Image pixel x covers the view's columns from x * shown / width up to
  // (x + 1) * shown / width; its middle is read.
  Picture image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    const int row = int((int64_t(2 * y + 1) * shownHeight) / (2 * int64_t(height)));
    for (int x = 0; x < width; ++x)
      image.rgb.push_back(shown.At(int((int64_t(2 * x + 1) * shownWidth) / (2 * int64_t(width))), row));
  }
  return image;
}

}  // namespace scenario
