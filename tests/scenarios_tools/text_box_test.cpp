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
#include <vector>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;

using namespace scenario::quadrants;
constexpr uint32_t kPaint = look::kFirstRunPaint;
// The toolbar's text tool: the seventh button, one every 20 pixels from
// the draw tool's.
constexpr int kTextToolX = 80 + 6 * 20;

// The options' widgets are found by their glyphs, which the toolkit draws
// at one size whatever fonts the machine has (the rows between them take
// the fonts' heights, and the window its width from them): a radio
// button's round glyph and a pop-up's down arrow.
constexpr uint32_t kInk = look::kBlack, kPaper = look::kWhite, kFace = look::kButtonFace;
// A radio glyph's centre: a ring of radius 5, white inside.
bool RadioGlyphAt(const Picture &p, int x, int y) {
  const auto is = [&](int dx, int dy, uint32_t colour) { return p.At(x + dx, y + dy) == colour; };
  return is(0, -5, kInk) && is(0, 5, kInk) && is(-5, 0, kInk) && is(5, 0, kInk) && is(0, -4, kPaper) &&
         is(-4, 0, kPaper) && is(0, -6, kFace) && is(-6, 0, kFace) && is(6, 0, kFace);
}
// A pop-up's arrow by its top row's middle: rows of 9, 7, 5, 3 and 1 ink
// pixels on the face.
bool PopUpArrowAt(const Picture &p, int x, int y) {
  if (p.At(x, y - 1) != kFace || p.At(x, y + 5) != kFace) return false;
  for (int row = 0; row < 5; ++row) {
    const int half = 4 - row;
    if (p.At(x - half - 1, y + row) != kFace || p.At(x + half + 1, y + row) != kFace) return false;
    for (int dx = -half; dx <= half; ++dx)
      if (p.At(x + dx, y + row) != kInk) return false;
  }
  return true;
}
// Where the glyph stands, top to bottom, in window coordinates.
std::vector<Point> GlyphsIn(const Picture &window, bool (*glyphAt)(const Picture &, int, int)) {
  std::vector<Point> found;
  for (int y = 6; y + 6 < window.height; ++y)
    for (int x = 6; x + 6 < window.width; ++x)
      if (glyphAt(window, x, y)) found.push_back({x, y});
  return found;
}

// The Text options as the "Inspection" window shows them, on the screen:
// the Tool Mode's "Edit Text Box" radio (the second), and the arrow of the
// pop-up of fixed sizes beside the size slider (the second pop-up below the
// Tool Mode, after the font's). The size row: from the window's left to
// short of the pop-up, a band about the slider's field.
struct TextOptions {
  Point editRadio, sizesArrow;
  int left = 0;
  Box EditRow() const { return {editRadio.x - 6, editRadio.y - 6, 13, 13}; }
  Point SizesPopUp() const { return {sizesArrow.x - 20, sizesArrow.y + 2}; }
  Box SizeRow() const { return {left + 20, sizesArrow.y - 14, sizesArrow.x - 90 - (left + 20), 40}; }
};
std::optional<TextOptions> TextOptionsIn(const Picture &shown, const Box &window) {
  const std::vector<Point> radios = GlyphsIn(shown, RadioGlyphAt);
  if (radios.size() < 2) return std::nullopt;
  std::vector<Point> popUps;
  for (const Point arrow : GlyphsIn(shown, PopUpArrowAt))
    if (arrow.y > radios[1].y) popUps.push_back(arrow);
  if (popUps.size() < 2) return std::nullopt;
  const auto onScreen = [&](Point p) { return Point{window.x + p.x, window.y + p.y}; };
  return TextOptions{onScreen(radios[1]), onScreen(popUps[1]), window.x};
}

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
    const auto options = OptionsOf(*panel);
    ASSERT_TRUE(options) << "no options";
    const Box editRow = options->EditRow();
    const Picture unchosen = pixels.Grab(editRow);
    input.Click(options->editRadio);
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
  // The Text options, once their window shows them.
  std::optional<TextOptions> OptionsOf(const WindowInfo &window) {
    std::optional<TextOptions> found;
    WaitUntil([&] {
      const Box box = windows.Now(window).box;
      return bool(found = TextOptionsIn(pixels.Grab(box), box));
    });
    return found;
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
    const auto options = OptionsOf(*found);
    ASSERT_TRUE(options) << "no options";
    const Point popUp = options->SizesPopUp();
    const Box sizeRow = options->SizeRow();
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
    ASSERT_TRUE(OptionsOf(panel)) << "no options";
    ASSERT_TRUE(WaitSettled(panel));
    shown = RightOfHeaderIn(options());
    Screenshot("1-options");
    ASSERT_GT(shown.button, 8) << "the header's pop-up button does not show";
    EXPECT_GE(shown.margin, look::kWindowBorder) << "the options run into their window's border";
  }
  {
    Step step("a box, a word typed into it");
    const auto shownOptions = OptionsOf(panel);
    ASSERT_TRUE(shownOptions) << "no options";
    const Box editRow = shownOptions->EditRow();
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
