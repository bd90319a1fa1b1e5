// What the editing scenarios do in the program as a user does it: open the
// quadrant picture, pick a command from a menu's list, take the draw tool,
// draw a stroke on the picture, find the picture in its view (the view
// centres a picture in a canvas that may be larger than it) once it shows
// what is expected, and press Ctrl+Z until the program says why undo stops.
#pragma once

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace scenario::editing {

// Where the program's main window puts things (as the whole-program
// scenario finds them): the Image menu in the menu bar, and the rows of
// its lists.
inline constexpr int kImageMenuX = 87;
inline constexpr int kSizeRow = 0, kHalfSizeRow = 1;  // Image menu, then its Size list
inline constexpr int kRotateRow = 1, kFreeRotateRow = 0, kClockwiseRow = 3;  // Image menu, then its Rotate list

// The view's title begins with the name of the file it shows.
inline const std::string kViewTitle = std::filesystem::path(quadrants::kFixture).filename().string();

// The height a menu's separator adds to the rows below it.
inline constexpr int kMenuSeparator = 7;

// The draw tool's paint colour for a new user, and how far a stroke's soft
// rim reaches beside the line it was drawn along.
inline constexpr uint32_t kPaint = look::kFirstRunPaint;
inline constexpr int kRim = 6;

// The band round a stroke along a row or a column, its rims included.
inline Box Band(Point from, Point to) {
  return Box{std::min(from.x, to.x) - kRim, std::min(from.y, to.y) - kRim, std::abs(to.x - from.x) + 2 * kRim + 1,
             std::abs(to.y - from.y) + 2 * kRim + 1};
}

class EditingSteps : public ProgramTest {
 protected:
  // The centre line of a menu's row `row` below `separators` separators.
  static int RowY(const Box &menu, int row, int separators) {
    return Menus::RowY(menu, row) + kMenuSeparator * separators;
  }
  // Opens a menu (a click at `x` on `y`) and clicks its row `row`, below
  // `separators` separators.
  void PickRow(int x, int y, int row, int separators, const std::string &shot) {
    input.Click(x, y);
    const Box menu = MenuAt(0);
    input.MoveTo(menu.x + 40, RowY(menu, row, separators));
    Screenshot(shot);
    input.Click(menu.x + 40, RowY(menu, row, separators));
    EXPECT_TRUE(WaitUntil([&] { return menus.Shown().empty(); })) << "the menu stayed";
  }
  // Opens a menu (a click at `x` on `y`), moves across into the list of
  // its row `row` (below `separators` separators), and clicks that list's
  // row `item`.
  void PickFromList(int x, int y, int row, int item, const std::string &shot, int separators = 0) {
    input.Click(x, y);
    const Box menu = MenuAt(0);
    const int rowY = RowY(menu, row, separators);
    input.MoveTo(menu.x + 40, rowY);
    const Box list = MenuAt(1);
    input.MoveTo(list.x + 20, rowY);
    input.MoveTo(list.x + 30, Menus::RowY(list, item));
    Screenshot(shot);
    input.Click(list.x + 30, Menus::RowY(list, item));
    EXPECT_TRUE(WaitUntil([&] { return menus.Shown().empty(); })) << "the menu stayed";
  }
  // Starts the program with a copy of the quadrant picture and waits until
  // its view shows the file's pixels, which it returns in `opened`.
  void OpenFixture(Picture *opened) {
    ASSERT_TRUE(StartAgreedWithCopyOf(quadrants::kFixture, &view));
    *opened = ShownOnce(quadrants::kW, quadrants::kH, [](const Picture &p) {
      return p.At(20, 15) == quadrants::kQuadrant[0] && p.At(60, 45) == quadrants::kQuadrant[3];
    });
    for (int y = 0; y < quadrants::kH; ++y)
      for (int x = 0; x < quadrants::kW; ++x)
        ASSERT_EQ(opened->At(x, y), quadrants::FixturePixel(x, y)) << x << "," << y;
  }
  // Clicks the view's caption and waits until it has the keyboard: Ctrl+Z
  // goes to the window the user works in.
  ::testing::AssertionResult ActivateView() {
    const auto now = windows.Find(kViewTitle);
    if (!now) return ::testing::AssertionFailure() << "the view is gone";
    return Activate(*now);
  }
  // The view as it stands, and the image in it (w x h at 100 %) once the
  // view has drawn it: settled, and what `ready` asks of it.
  Picture ShownOnce(int w, int h, const std::function<bool(const Picture &)> &ready) {
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kViewTitle);
      if (!now) return false;
      view = *now;
      shown = pixels.ViewImage(view, w, h);
      return shown.width == w && shown.height == h && ready(shown);
    })) << "the view did not show the expected picture";
    if (::testing::Test::HasFailure()) return shown;
    EXPECT_TRUE(pixels.WaitSettled(view.box));
    return pixels.ViewImage(view, w, h);
  }
  // Where on the screen the view shows a picture like `want`: the first
  // place whose corners are want's corners.
  std::optional<Box> Where(const Picture &want) {
    const auto now = windows.Find(kViewTitle);
    if (!now) return std::nullopt;
    const Picture window = pixels.Grab(*now);
    for (int y = 0; y + want.height <= window.height; ++y)
      for (int x = 0; x + want.width <= window.width; ++x)
        if (window.At(x, y) == want.At(0, 0) &&
            window.At(x + want.width - 1, y + want.height - 1) == want.At(want.width - 1, want.height - 1))
          return Box{now->box.x + x, now->box.y + y, want.width, want.height};
    return std::nullopt;
  }
  // The picture shown there; empty when there is none.
  Picture Located(const Picture &want) {
    const auto place = Where(want);
    return place ? pixels.Grab(*place) : Picture{};
  }
  // Waits until the view shows a picture like `want` with every channel
  // within `tolerance` of it; what it shows then.
  Picture WaitShown(const Picture &want, int tolerance) {
    Picture got;
    EXPECT_TRUE(WaitUntil([&] {
      got = Located(want);
      return !got.Empty() && bool(SamePixels(got, want, tolerance));
    })) << "the view does not show the expected picture";
    return got;
  }
  // The program's message box, once one is shown (waiting at most
  // `limit`): the main window bears the name too, but spans the screen
  // along its top.
  std::optional<WindowInfo> MessageBox(Ms limit = kWait) {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels())
        if (w.title == "Vellichrome" && w.viewable && w.box.y > 0 && w.box.h > 40 && w.box.w < server.Screen().w)
          found = w;
      return found.has_value();
    }, limit);
    return found;
  }
  // Ctrl+Z in the view, pressed at most `presses` times until a message box
  // shows within `limit` of a press; the box in *told.
  void CtrlZUntilTold(int presses, Ms limit, std::optional<WindowInfo> *told) {
    for (int press = 0; press < presses && !*told; ++press) {
      ASSERT_TRUE(ActivateView());
      input.Chord({XK_Control_L, XK_z});
      *told = MessageBox(limit);
    }
  }
  // The message box, once drawn, answered with Return: it goes.
  void AnswerTold(const WindowInfo &told, const std::string &shot) {
    ASSERT_TRUE(pixels.WaitSettled(told.box));
    Screenshot(shot);
    input.Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return !windows.Now(told).viewable; })) << "the message stayed";
  }
  // One more Ctrl+Z shows no message box.
  void ExpectCtrlZSaysNothingMore() {
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    EXPECT_FALSE(MessageBox(Ms(1500))) << "told a second time";
  }
  // A stroke with the draw tool from `from` to `to` in the picture whose
  // pixel (0, 0) stands at `origin` on the screen.
  void Stroke(Point origin, Point from, Point to) {
    const int length = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    input.Drag({origin.x + from.x, origin.y + from.y}, {origin.x + to.x, origin.y + to.y}, length / 4);
  }
  WindowInfo view;
};

}  // namespace scenario::editing
