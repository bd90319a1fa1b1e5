// The text tool as a new user meets it on a private X server, every input
// by XTest: the tool picked in the toolbar, the size 12 chosen from the
// options' pop-up of fixed sizes, a box dragged on a picture and a word
// typed into it, Escape. Then, with "Edit Text Box" chosen in the options'
// Tool Mode, a click on the word picks its box again, whose top edge is
// dragged up alone by the band just above its middle (the word goes up
// with it, its left side stays); picked once more, it is resized by the
// band beyond its top-left corner (the word starts at the new corner).
// Where the word stands is read from the view once the editing
// has ended: the pixels that are not the picture's. The options, laid out
// again as a word is typed, stay inside their window.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;

using namespace scenario::quadrants;
constexpr uint32_t kPaint = look::kFirstRunPaint;
// The toolbar's text tool: the seventh button, one every 20 pixels from
// the draw tool's.
constexpr int kTextToolX = 80 + 6 * 20;
// The shipped layout's "Inspection" panel window shows the tool's options,
// from the window's top left: the Tool Mode's "Edit Text Box" row, and the
// pop-up of fixed sizes beside the size slider.
constexpr Point kEditRow{113, 86}, kSizesPopUp{168, 200};
// The options' rows from the window's top left, wide enough for either
// layout the panel takes: the Tool Mode's "Edit Text Box" row (its radio
// glyph turns on), and the size row (the slider's field shows the size).
constexpr Box kEditRowBand{20, 80, 110, 13}, kSizeRowBand{20, 192, 110, 26};

// The box: from image pixel (4, 16) to (56, 42); its top edge dragged up
// by 10, then its top-left corner right by 8 and down by 4. The frame is
// caught just outside the box (inside, a press places the caret).
constexpr Point kBoxFrom{4, 16}, kBoxTo{56, 42};
constexpr int kMoveUp = 10;
constexpr Point kCornerBy{8, 4};
constexpr int kOutside = 3;

// The extent of what is not the picture: left, top, right, bottom; left >
// right when there is nothing.
struct Extent {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool Empty() const { return right < left; }
  bool operator==(const Extent &) const = default;
  Extent Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};
std::ostream &operator<<(std::ostream &out, const Extent &e) {
  return out << "(" << e.left << "," << e.top << ")-(" << e.right << "," << e.bottom << ")";
}
Extent InkOf(const Picture &p) {
  Extent e;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) != FixturePixel(x, y))
        e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y)};
  return e;
}

class TextBox : public ProgramTest {
 protected:
  Point At(Point image) const { return {origin.x + image.x, origin.y + image.y}; }
  // Escape ends the editing; the word's extent once the view shows what
  // `ready` asks and has settled.
  Extent InkOnceDone(const std::function<bool(const Extent &)> &ready) {
    input.Tap(XK_Escape);
    Extent ink;
    EXPECT_TRUE(WaitUntil([&] { return ready(ink = InkOf(pixels.ViewImage(view, kW, kH))); }))
        << "the view shows the word at " << ink;
    EXPECT_TRUE(pixels.WaitSettled(view.box));
    return InkOf(pixels.ViewImage(view, kW, kH));
  }
  // "Edit Text Box" in the options, then a click on the box's middle: the
  // box is edited again (the view's title bar first takes the keyboard).
  // The options run on their window's own thread: the click in the view
  // waits, as a user does, for the row to show it is chosen.
  void PickBox(Point middle) {
    const auto panel = windows.WaitFor("Inspection");
    ASSERT_TRUE(panel);
    const Box editRow = panel->box.Inside(kEditRowBand.x, kEditRowBand.y, kEditRowBand.w, kEditRowBand.h);
    const Picture unchosen = pixels.Grab(editRow);
    input.Click(panel->box.x + kEditRow.x, panel->box.y + kEditRow.y);
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(editRow) != unchosen; })) << "Edit Text Box is not chosen";
    ASSERT_TRUE(Activate(view));
    input.Click(At(middle));
  }
  // Waits (bounded) until neither the window's box nor what it shows has
  // changed for a while: a window that grows is moved and sized, then laid
  // out and drawn again.
  bool WaitSettled(const WindowInfo &window, Ms quiet = Ms(300)) {
    Box box = windows.Now(window).box;
    Picture last = pixels.Grab(box);
    auto since = std::chrono::steady_clock::now();
    return WaitUntil([&] {
      const Box boxNow = windows.Now(window).box;
      Picture now = pixels.Grab(boxNow);
      const auto at = std::chrono::steady_clock::now();
      if (boxNow != box || now != last) {
        box = boxNow, last = std::move(now), since = at;
        return false;
      }
      return at - since >= quiet;
    });
  }
  // The program started on a copy of the fixture, its view drawn.
  void OpenFixture() {
    Step step("open the file");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }));
    origin = pixels.ViewOrigin(view, kW);
  }
  WindowInfo view;
  Point origin;
};

TEST_F(TextBox, ATypedBoxsTopEdgeIsDraggedUpAloneAndItsCornerResizesIt) {
  ASSERT_NO_FATAL_FAILURE(OpenFixture());
  {
    Step step("the text tool, size 12");
    input.Click(kTextToolX, look::kToolRowY);
    const auto found = windows.WaitFor("Inspection");
    ASSERT_TRUE(found);
    // The window grows to take the options, and may move to do so.
    ASSERT_TRUE(WaitSettled(*found));
    const auto panel = std::optional<WindowInfo>(windows.Now(*found));
    const Point popUp{panel->box.x + kSizesPopUp.x, panel->box.y + kSizesPopUp.y};
    ASSERT_TRUE(pixels.WaitFor(popUp, look::kButtonFace)) << "no options";
    const Box sizeRow = panel->box.Inside(kSizeRowBand.x, kSizeRowBand.y, kSizeRowBand.w, kSizeRowBand.h);
    const Picture before = pixels.Grab(sizeRow);
    input.Click(popUp);
    const auto sizes = menus.WaitFor(0);
    ASSERT_TRUE(sizes) << "the pop-up of sizes did not open";
    Screenshot("1-sizes");
    input.Click(sizes->x + 20, Menus::RowY(*sizes, 0));  // "12"
    ASSERT_TRUE(menus.WaitClosed());
    // The keys go to the window the user works in: its title bar clicked
    // right as the pop-up has closed, and not given back to the options.
    ASSERT_TRUE(Activate(view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(sizeRow) != before; })) << "the size field does not show 12";
    EXPECT_TRUE(pixels.WaitSettled(view.box));
    EXPECT_TRUE(WaitActive(view)) << "the options took the keyboard back";
  }
  Extent typed;
  {
    Step step("drag a box and type");
    input.Drag(At(kBoxFrom), At(kBoxTo), 8);
    input.Type("Hi");
    Screenshot("2-typing");
    typed = InkOnceDone([](const Extent &e) { return !e.Empty(); });
    Screenshot("3-typed");
    EXPECT_GE(typed.left, kBoxFrom.x);
    EXPECT_GE(typed.top, kBoxFrom.y);
    EXPECT_LE(typed.right, kBoxTo.x);
    EXPECT_LE(typed.bottom, kBoxFrom.y + 20) << "a word of size 12";
  }
  const Point middle{(kBoxFrom.x + kBoxTo.x) / 2, (kBoxFrom.y + kBoxTo.y) / 2};
  Extent moved;
  {
    Step step("pick the box and drag its top edge up");
    ASSERT_NO_FATAL_FAILURE(PickBox(middle));
    const Point edge{middle.x, kBoxFrom.y - kOutside};
    input.Drag(At(edge), At({edge.x, edge.y - kMoveUp}), 6);
    Screenshot("4-moving");
    moved = InkOnceDone([&](const Extent &e) { return e == typed.Moved(0, -kMoveUp); });
    Screenshot("5-moved");
    EXPECT_EQ(moved, typed.Moved(0, -kMoveUp)) << "the word did not go up with the top, or went sideways";
  }
  {
    Step step("pick the box and resize it by its top-left corner");
    ASSERT_NO_FATAL_FAILURE(PickBox(middle));
    const Point corner{kBoxFrom.x - kOutside, kBoxFrom.y - kMoveUp - kOutside};
    input.Drag(At(corner), At({corner.x + kCornerBy.x, corner.y + kCornerBy.y}), 6);
    const Extent resized = InkOnceDone([&](const Extent &e) { return e == moved.Moved(kCornerBy.x, kCornerBy.y); });
    Screenshot("6-resized");
    EXPECT_EQ(resized, moved.Moved(kCornerBy.x, kCornerBy.y)) << "the word does not start at the new corner";
  }
}

// Right of a panel window's header bar, in the row the bar is widest: the
// header's pop-up button with the page's frame beside it (up to the last
// column short of the window's outline that is not the face colour), then
// the margin to the window's right edge: the window's border and what the
// layout left over (the members' shares of spare width are whole pixels,
// so a column may be left). No bar: no button, all of it margin.
struct RightOfHeader {
  int button = 0, margin = 0;
};
RightOfHeader RightOfHeaderIn(const Picture &window) {
  int widest = 0, row = -1, barEnd = -1;
  for (int y = 0; y < window.height; ++y) {
    int count = 0, right = -1;
    for (int x = 0; x < window.width; ++x)
      if (window.At(x, y) == look::kPanelHeader) ++count, right = x;
    if (count > widest) widest = count, row = y, barEnd = right;
  }
  if (row < 0) return {0, window.width};
  int last = window.width - 2;
  while (last > barEnd && window.At(last, row) == look::kButtonFace) --last;
  return {last - barEnd, window.width - 1 - last};
}

// The options laid out again as a word is typed keep inside their window:
// the header's pop-up button and the page's right column do not go past the
// window's right edge (the window grows instead, should they need more,
// and stays wholly on the screen).
TEST_F(TextBox, TheToolOptionsStayInsideTheirWindowWhileAWordIsTyped) {
  ASSERT_NO_FATAL_FAILURE(OpenFixture());
  WindowInfo panel;
  const auto options = [&] { return pixels.Grab(windows.Now(panel).box); };
  RightOfHeader shown;
  {
    Step step("the text tool");
    input.Click(kTextToolX, look::kToolRowY);
    const auto found = windows.WaitFor("Inspection");
    ASSERT_TRUE(found);
    panel = *found;
    // The window grows to take the options, and may move to do so.
    ASSERT_TRUE(WaitSettled(panel));
    panel = windows.Now(panel);
    ASSERT_TRUE(pixels.WaitFor({panel.box.x + kSizesPopUp.x, panel.box.y + kSizesPopUp.y}, look::kButtonFace))
        << "no options";
    ASSERT_TRUE(WaitSettled(panel));
    shown = RightOfHeaderIn(options());
    Screenshot("1-options");
    ASSERT_GT(shown.button, 8) << "the header's pop-up button does not show";
    EXPECT_GE(shown.margin, look::kWindowBorder) << "the options run into their window's border";
  }
  {
    Step step("a box, a word typed into it");
    const Box editRow = panel.box.Inside(kEditRowBand.x, kEditRowBand.y, kEditRowBand.w, kEditRowBand.h);
    const Picture newMode = pixels.Grab(editRow);
    ASSERT_TRUE(Activate(view));
    input.Click(At({10, 10}));
    input.Type("Hi");
    ASSERT_TRUE(WaitUntil([&] { return !InkOf(pixels.ViewImage(view, kW, kH)).Empty(); })) << "no word";
    // The options show the tool editing the box (Edit Text Box chosen);
    // they are measured once their window has come to rest.
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(editRow) != newMode; })) << "the options do not show the edit";
    ASSERT_TRUE(WaitSettled(panel));
    Screenshot("2-typed");
    EXPECT_TRUE(windows.OnScreen(panel));
    const RightOfHeader typed = RightOfHeaderIn(options());
    EXPECT_EQ(typed.button, shown.button) << "the header's pop-up button is cut off by its window's right edge";
    EXPECT_GE(typed.margin, look::kWindowBorder)
        << "the options run past their window's right edge: " << typed.margin << " columns right of them";
  }
}

}  // namespace
