// A stroke drawn with one fast move, as a new user draws it on a private X
// server, every input by XTest: a grey picture opened from a file, the draw
// tool taken, the button pressed, the pointer sent far off along a shallow
// slope in a single move and let go there. The view shows the stroke along
// the line the pointer went, up to the point it was let go at, both at
// 100 % and with a picture too big for its view, fitted to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

// The picture's colour, far from the paint colour and the view's canvas.
constexpr uint32_t kGrey = 0x808080;

// A grey picture of width x height, written as a binary PPM under `name`.
std::string WriteGreyPicture(const UserFolder &folder, const std::string &name, int width, int height) {
  Picture p;
  p.width = width, p.height = height;
  p.rgb.assign(size_t(width) * size_t(height), kGrey);
  const std::string path = folder.Path(name);
  return p.Save(path) ? path : "";
}

// Where the view shows the picture: the rows holding a run of at least
// 100 grey pixels (the window's frame has shorter grey lines), and the run
// on the first of them.
Box GreyBox(const Picture &window, const Box &at) {
  Box found{};
  for (int y = 0; y < window.height; ++y) {
    int x = 0;
    while (x < window.width) {
      int run = 0;
      while (x + run < window.width && window.At(x + run, y) == kGrey) ++run;
      if (run >= 100) {
        if (found.w == 0) found = Box{at.x + x, at.y + y, run, 0};
        found.h = at.y + y - found.y + 1;
      }
      x += run + 1;
    }
  }
  return found;
}

class FastStroke : public ProgramTest {};

// The pictures, and the stroke in picture pixels: from its press to where
// the one move took the pointer, a slope of 1 in 12 or 11.
const struct {
  const char *name;
  int width, height;
  Point from, to;
} kCases[] = {{"at-100.ppm", 280, 210, {10, 10}, {250, 30}}, {"fitted.ppm", 1200, 900, {40, 40}, {1160, 140}}};

TEST_F(FastStroke, OneFastMoveDrawsAlongItsLineToWhereThePointerWent) {
  for (const auto &c : kCases) {
    Step step(std::string("a fast stroke on ") + c.name);
    const std::string path = WriteGreyPicture(folder, c.name, c.width, c.height);
    ASSERT_FALSE(path.empty());
    // The first picture starts the program, the next is handed to it.
    const bool first = &c == kCases;
    if (first) {
      ASSERT_TRUE(StartAgreed({path}));
    } else {
      ASSERT_TRUE(ExitedWith(program.HandOver({path})));
    }
    const auto view = windows.WaitFor(std::string(c.name) + " - ");
    ASSERT_TRUE(view) << "no view of " << c.name;
    ASSERT_TRUE(pixels.WaitSettled(view->box));
    if (first) {
      ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    }
    const WindowInfo shown = windows.Now(*view);
    const Box picture = GreyBox(pixels.Grab(shown), shown.box);
    ASSERT_GT(picture.w, 100) << "the view does not show the grey picture";
    // A picture pixel's place on the screen, and back.
    const auto screen = [&](int x, int y) {
      return Point{picture.x + int(int64_t(x) * picture.w / c.width), picture.y + int(int64_t(y) * picture.h / c.height)};
    };
    const Point from = screen(c.from.x, c.from.y), to = screen(c.to.x, c.to.y);
    input.MoveTo(from);
    input.Press();
    input.MoveTo(to);
    input.Release();
    // Where the line runs on the screen at a tenth of the way from one end
    // to the other: painted there, within a pixel across it.
    const auto paintedAt = [&](const Picture &now, int tenth) {
      const int sx = from.x + (to.x - from.x) * tenth / 10, sy = from.y + (to.y - from.y) * tenth / 10;
      for (int dy = -1; dy <= 1; ++dy)
        if (now.At(sx - shown.box.x, sy + dy - shown.box.y) != kGrey) return true;
      return false;
    };
    Picture now;
    const bool drawn = WaitUntil([&] {
      now = pixels.Grab(windows.Now(shown));
      return paintedAt(now, 1);
    });
    ASSERT_TRUE(drawn) << "the stroke does not show";
    ASSERT_TRUE(pixels.WaitSettled(shown.box));
    now = pixels.Grab(windows.Now(shown));
    Screenshot(std::string("stroked-") + c.name);
    for (int tenth : {1, 3, 5, 7, 9, 10})
      EXPECT_TRUE(paintedAt(now, tenth)) << "the stroke left its line " << tenth << " tenths of the way along";
  }
}

}  // namespace
