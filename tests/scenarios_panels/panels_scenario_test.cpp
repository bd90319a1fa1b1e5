// The image control panel of the shipped layout and the clone tool, worked
// as a user works them: the image's thumbnail and the layer's are found on the screen by
// their pixels (the fixture's quadrants at the thumbnail's scale, the empty
// layer's black), a click on the layer's opens its pop-up of layers, and a
// quarter turn from the Image menu leaves the image's thumbnail in its box,
// turned and at the thumbnail's scale; the clone tool copies from where
// Control was held; the media panel's Size slider follows a drag.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace scenario;

// The fixture: 80 x 60, quadrants of 40 x 30 (tests/data/x11program):
// red, green above, blue, light grey below.
constexpr uint32_t kRed = 0xC82828, kGreen = 0x28A03C, kBlue = 0x1E3CC8, kGrey = 0xE6E6E6;
// A thumbnail is 64 x 48: the fixture's quadrants show 32 x 24 in it; the
// fixture turned a quarter (60 x 80) shows 36 x 48, quadrants 18 x 24.
constexpr int kThumbW = 64, kThumbH = 48;

// The shipped layout on a 1024 x 768 screen: the media panel's tab in the
// first panel window, and the middle of the panel's preset picture (48 x
// 48) once the tab is chosen.
constexpr Point kMediaTab{437, 235}, kMediaFace{537, 112};
constexpr int kFaceSide = 48;
// The arrow that opens the pop-up slider of the panel's Size field, and
// how far up the slider is dragged (pixels; the size grows by about two
// for each).
constexpr Point kSizeArrow{560, 204};
constexpr int kSizeDrag = 12;

// The toolbar's magnify and clone tool buttons (their centres).
constexpr int kMagnifyToolX = 260, kCloneToolX = 422;

// The main window's Image menu and its rows.
constexpr int kImageMenuX = 113;
constexpr int kRotateRow = 1, kHalfTurnRow = 2, kClockwiseRow = 3, kInvertImageRow = 3;
// The Layer and Edit menus, and their rows with the height the separators
// above them add (7 pixels each).
constexpr int kLayerMenuX = 167, kEditMenuX = 61;
constexpr int kInvertLayerRow = 8, kInvertLayerSeparators = 4, kRedoRow = 1;
constexpr int kMenuSeparator = 7;

// Where a block of w x h pixels of one colour lies on the picture (its
// edges differ from it), give or take `slack` pixels either way, if there
// is one.
std::optional<Box> FindBlock(const Picture &p, uint32_t colour, int w, int h, int slack = 0) {
  for (int y = 0; y + h <= p.height; ++y)
    for (int x = 0; x + w <= p.width; ++x) {
      if (p.At(x, y) != colour || (x > 0 && p.At(x - 1, y) == colour) || (y > 0 && p.At(x, y - 1) == colour)) continue;
      int right = x, bottom = y;
      while (right < p.width && p.At(right, y) == colour) ++right;
      while (bottom < p.height && p.At(x, bottom) == colour) ++bottom;
      if (std::abs(right - x - w) <= slack && std::abs(bottom - y - h) <= slack) return Box{x, y, right - x, bottom - y};
    }
  return std::nullopt;
}

class ImageControlPanel : public ProgramTest {
 protected:
  void StartWithFixture() {
    const std::string fixture = folder.Path("fixture.png");
    fs::copy_file(TestData("x11program/fixture.png"), fixture);
    ASSERT_TRUE(StartAgreed({fixture}));
    const auto view = windows.WaitFor("fixture.png", kStartWait);
    ASSERT_TRUE(view);
    viewBox = view->box;
  }
  // The same, once the view shows the fixture; where its top left shows.
  void StartWithFixtureShown(Point *origin) {
    ASSERT_NO_FATAL_FAILURE(StartWithFixture());
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(viewBox, kRed) == 40 * 30; })) << "the fixture is not shown";
    WindowInfo view;
    view.box = viewBox;
    *origin = pixels.ViewOrigin(view, 80);
  }
  // The image's thumbnail: the fixture's red quadrant at the thumbnail's
  // scale, outside the image's own view.
  std::optional<Box> ImageThumbnail(int w = kThumbW / 2, int h = kThumbH / 2, uint32_t colour = kRed, int slack = 0) {
    std::optional<Box> found;
    WaitUntil([&] {
      Picture screen = pixels.Screen();
      for (int y = viewBox.y; y < viewBox.Bottom() && y < screen.height; ++y)
        for (int x = viewBox.x; x < viewBox.Right() && x < screen.width; ++x) screen.rgb[size_t(y) * screen.width + x] = 0;
      found = FindBlock(screen, colour, w, h, slack);
      return found.has_value();
    }, kStartWait);
    return found;
  }

  // Image > Rotate > the row of its sub-menu.
  void PickRotation(int row) {
    input.Click(kImageMenuX, look::kMenuRowY);
    const Box menu = MenuAt(0);
    input.MoveTo(menu.x + 40, Menus::RowY(menu, kRotateRow));
    const Box sub = MenuAt(1);
    // Across into the sub-menu on the Rotate row, then down to the row.
    input.MoveTo(sub.x + 20, Menus::RowY(menu, kRotateRow));
    input.MoveTo(sub.x + 40, Menus::RowY(sub, row));
    input.Click(sub.x + 40, Menus::RowY(sub, row));
    ASSERT_TRUE(windows.WaitNoPopUps());
  }
  Box viewBox;
};

TEST_F(ImageControlPanel, AClickOnTheLayerThumbnailOpensTheLayers) {
  ASSERT_NO_FATAL_FAILURE(StartWithFixture());
  Box layer;
  {
    Step step("find the thumbnails");
    const auto image = ImageThumbnail();
    ASSERT_TRUE(image) << "no thumbnail of the image";
    // The layer's thumbnail, below the image's: the new paint layer, empty
    // (black), of the thumbnail's size.
    Picture below = pixels.Grab(Box{image->x - 8, image->Bottom(), kThumbW + 16, 200});
    const auto black = FindBlock(below, look::kBlack, kThumbW, kThumbH);
    ASSERT_TRUE(black) << "no thumbnail of the layer below the image's";
    layer = Box{image->x - 8 + black->x, image->Bottom() + black->y, kThumbW, kThumbH};
  }
  {
    Step step("click the layer thumbnail");
    input.Click(layer.Centre());
    ASSERT_TRUE(WaitUntil([&] {
      for (const WindowInfo &w : windows.PopUps())
        if (w.box.h >= kThumbH && FindBlock(pixels.Grab(w.box), look::kBlack, kThumbW, kThumbH)) return true;
      return false;
    })) << "no pop-up of layers";
    Screenshot("layers-open");
    input.Tap(XK_Escape);
    EXPECT_TRUE(windows.WaitNoPopUps());
  }
}

TEST_F(ImageControlPanel, TheImageThumbnailKeepsItsBoxAfterAQuarterTurn) {
  ASSERT_NO_FATAL_FAILURE(StartWithFixture());
  Box thumb;
  {
    Step step("find the image's thumbnail");
    const auto red = ImageThumbnail();
    ASSERT_TRUE(red) << "no thumbnail of the image";
    thumb = Box{red->x, red->y, kThumbW, kThumbH};
  }
  {
    Step step("Image > Rotate > 90 degrees clockwise");
    ASSERT_NO_FATAL_FAILURE(PickRotation(kClockwiseRow));
  }
  {
    Step step("the turned thumbnail");
    // Turned, each quadrant is about 18 x 24 (red and green now one above
    // the other), inside the box the thumbnail had.
    const auto red = ImageThumbnail(18, 24, kRed, 1);
    const auto green = ImageThumbnail(18, 24, kGreen, 1);
    ASSERT_TRUE(red && green) << "the turned image is not shown at the thumbnail's scale";
    EXPECT_TRUE(thumb.Contains(*red)) << *red << " outside " << thumb;
    EXPECT_TRUE(thumb.Contains(*green)) << *green << " outside " << thumb;
    EXPECT_EQ(red->x, green->x);
    // Nothing of the image at 100 % is drawn over the panel below it.
    const Box below{thumb.x - 8, thumb.Bottom(), kThumbW + 16, 160};
    for (uint32_t colour : {kRed, kGreen, kBlue}) EXPECT_EQ(pixels.Count(below, colour), 0) << std::hex << colour;
    Screenshot("turned");
  }
}

// The clone tool as its help text tells: Control held over the place to
// copy from, a drag to where the copy goes, then a stroke there paints the
// copy. From the red quadrant's middle (20, 15) to the grey one's (60, 45):
// a stroke across (50..70, 45) paints red where it passes.
class CloneTool : public ImageControlPanel {};

TEST_F(CloneTool, CopiesFromWhereControlWasHeld) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  {
    Step step("choose the clone tool");
    input.Click(kCloneToolX, look::kToolRowY);
    // The button stays down while the tool is current.
    ASSERT_TRUE(pixels.WaitSettled(Box{kCloneToolX - 12, look::kToolRowY - 12, 24, 24}));
  }
  {
    Step step("Control-drag from the red quadrant to the grey one");
    input.MoveTo(origin.x + 20, origin.y + 15);
    input.KeyDown(XK_Control_L);
    input.Drag({origin.x + 20, origin.y + 15}, {origin.x + 60, origin.y + 45}, 10);
    input.KeyUp(XK_Control_L);
    EXPECT_TRUE(pixels.WaitFor({origin.x + 60, origin.y + 45}, kGrey)) << "picking the source painted";
  }
  {
    Step step("a stroke over the grey quadrant");
    input.Drag({origin.x + 50, origin.y + 45}, {origin.x + 70, origin.y + 45}, 10);
    EXPECT_TRUE(pixels.WaitFor({origin.x + 60, origin.y + 45}, kRed)) << "no copy of the red quadrant";
    EXPECT_TRUE(pixels.WaitFor({origin.x + 60, origin.y + 55}, kGrey)) << "the copy reaches past the stroke";
    EXPECT_EQ(pixels.At(origin.x + 20, origin.y + 15), kRed) << "the source changed";
    Screenshot("cloned");
  }
}

// Every preset is chosen from the media panel's picture menu, the first
// one (Airbrush, top left) too: the menu closes and the panel's picture
// shows the preset chosen.
class MediaPanel : public ImageControlPanel {
 protected:
  Box Face() const { return Box{kMediaFace.x - kFaceSide / 2, kMediaFace.y - kFaceSide / 2, kFaceSide, kFaceSide}; }
  // Opens the menu and clicks the point of its pop-up that `where` picks.
  void Choose(const std::function<Point(const Box &)> &where) {
    input.Click(kMediaFace);
    std::optional<Box> menu;
    ASSERT_TRUE(WaitUntil([&] {
      for (const WindowInfo &w : windows.PopUps())
        if (w.title.empty() && w.box.w > 3 * kFaceSide && w.box.h > 2 * kFaceSide) menu = w.box;
      return menu.has_value() && pixels.WaitSettled(*menu, Ms(200), Ms(2000));
    })) << "the menu did not open";
    input.Click(where(*menu));
    EXPECT_TRUE(windows.WaitNoPopUps()) << "the menu stayed open";
  }
  // The same, then waits for the panel's picture to change: the panel shows
  // a preset once the image has taken it, and a press before that paints
  // with the medium before it.
  void ChooseAndWait(const std::function<Point(const Box &)> &where) {
    const Picture before = pixels.Grab(Face());
    ASSERT_NO_FATAL_FAILURE(Choose(where));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(Face()) != before; })) << "the preset was not taken";
    ASSERT_TRUE(pixels.WaitSettled(Face()));
  }
  // A size typed into the media panel's Size field, once the field shows it.
  void TypeSize(const std::string &size) {
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    const Box field{kSizeArrow.x - 60, kSizeArrow.y - 8, 50, 16};
    const Picture before = pixels.Grab(field);
    input.Click(field.Centre());
    input.Chord({XK_Control_L, XK_a});
    input.Type(size + "\n");
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(field) != before; })) << "the Size field did not take " << size;
    ASSERT_TRUE(pixels.WaitSettled(field));
  }
  // How many of the lower quadrants' rows a stroke along row 45 covers in
  // the column x of the view whose picture starts at `origin`: those no
  // longer of the quadrant's colour.
  int StrokeWidth(Point origin, int x, uint32_t ground) const {
    const Picture column = pixels.Grab(Box{origin.x + x, origin.y + 30, 1, 30});
    return column.width * column.height - column.Count(ground);
  }
  // A stroke along row 45 from column x to x + 30 over the quadrant of
  // colour `ground`, once shown and settled: its width in its middle
  // column; 0 when it does not show.
  int StrokeAcross(Point origin, int x, uint32_t ground) {
    input.Drag({origin.x + x, origin.y + 45}, {origin.x + x + 30, origin.y + 45}, 10);
    if (!pixels.WaitFor({origin.x + x + 15, origin.y + 45}, look::kFirstRunPaint)) return 0;
    EXPECT_TRUE(pixels.WaitSettled(viewBox));
    return StrokeWidth(origin, x + 15, ground);
  }
};

TEST_F(MediaPanel, EveryPresetIsChosenFromThePictureMenuTheFirstToo) {
  ASSERT_NO_FATAL_FAILURE(StartWithFixture());
  Picture airbrush;
  {
    Step step("the media panel");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    airbrush = pixels.Grab(Face());
    ASSERT_LT(airbrush.Count(look::kButtonFace), kFaceSide * kFaceSide / 2) << "no preset picture";
  }
  {
    Step step("the last preset of the first row");
    ASSERT_NO_FATAL_FAILURE(Choose([](const Box &m) { return Point{m.Right() - 12, m.y + 20}; }));
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(Face()) != airbrush; })) << "the picture did not change";
  }
  {
    Step step("Airbrush, the first preset");
    ASSERT_NO_FATAL_FAILURE(Choose([](const Box &m) { return Point{m.x + 12, m.y + 20}; }));
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(Face()) == airbrush; })) << "Airbrush was not chosen";
    Screenshot("airbrush");
  }
}

// The brush size's pop-up slider as a user works it: pressed open on the
// arrow beside the Size field, the slider opens with its knob under the
// pointer, follows the pointer up while the button is held, and the size
// it shows at the release paints: a stroke after it is wider than one
// before it.
TEST_F(MediaPanel, TheSizeSliderDraggedUpPaintsAWiderStroke) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  int before = 0;
  {
    Step step("a stroke across the grey quadrant");
    before = StrokeAcross(origin, 45, kGrey);
    ASSERT_GT(before, 0) << "no stroke";
  }
  {
    Step step("the Size slider pressed open and dragged up");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    const Box field{kSizeArrow.x - 60, kSizeArrow.y - 8, 50, 16};
    const Picture size = pixels.Grab(field);
    input.MoveTo(kSizeArrow);
    input.Press();
    ASSERT_TRUE(WaitUntil([&] { return !windows.PopUps().empty(); })) << "the slider did not open";
    const Box slider = windows.PopUps().front().box;
    EXPECT_TRUE(slider.Contains(Box{kSizeArrow.x, kSizeArrow.y, 1, 1})) << "the slider opened away from the pointer";
    for (int i = 1; i <= kSizeDrag; ++i) input.MoveTo(kSizeArrow.x, kSizeArrow.y - i);
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(field) != size; })) << "the Size field did not follow the knob";
    Screenshot("size-slider");
    input.Release();
    ASSERT_TRUE(windows.WaitNoPopUps());
  }
  {
    Step step("a stroke across the blue quadrant");
    const int wider = StrokeAcross(origin, 5, kBlue);
    Screenshot("wider");
    ASSERT_GT(wider, 0) << "no stroke";
    EXPECT_GE(wider, before + kSizeDrag) << before << " rows before";
  }
}

// The brush is one for every picture. A stroke on the picture opened with
// the program; a size of 30 typed while a second picture is the active
// one; back on the first, a wider stroke, taken back with Ctrl+Z: the undo
// paints the first stroke again as wide as it was painted, not with the
// size chosen after it.
TEST_F(MediaPanel, ASizeChosenOnAnotherPictureLeavesAStrokeAsPaintedThroughUndo) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  const auto first = windows.Find("fixture.png");
  ASSERT_TRUE(first);
  int painted = 0;
  {
    Step step("a stroke across the grey quadrant");
    painted = StrokeAcross(origin, 45, kGrey);
    ASSERT_GT(painted, 0) << "no stroke";
  }
  {
    Step step("a second picture, a size of 30 typed while it is active");
    const std::string second = folder.Path("second.png");
    fs::copy_file(TestData("x11program/fixture.png"), second);
    ASSERT_TRUE(ExitedWith(program.HandOver({second})));
    const auto view = windows.WaitFor("second.png");
    ASSERT_TRUE(view) << "no view of the second picture";
    ASSERT_TRUE(WaitActive(*view));
    ASSERT_NO_FATAL_FAILURE(TypeSize("30"));
  }
  {
    Step step("a wider stroke across the first picture's blue quadrant");
    ASSERT_TRUE(Activate(*first));
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    ASSERT_GE(StrokeAcross(origin, 5, kBlue), painted + 15) << "the size did not grow";
    Screenshot("wider");
  }
  {
    Step step("Ctrl+Z");
    ASSERT_TRUE(Activate(*first));
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(WaitUntil([&] { return StrokeWidth(origin, 20, kBlue) == 0; })) << "the wider stroke stayed";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    Screenshot("undone");
    EXPECT_EQ(StrokeWidth(origin, 60, kGrey), painted) << "the first stroke is painted again at another size";
  }
}

// A smudge pushes the red quadrant's colour into the green one, and a
// pencil stroke after it, over the grey quadrant, leaves the smudge as it
// was: the step fixes the smudge first, it does not rebuild the picture
// from the pixels before it.
TEST_F(MediaPanel, ASmudgeStaysThroughTheStrokeAfterIt) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  const Box green{origin.x + 40, origin.y, 40, 30}, grey{origin.x + 40, origin.y + 30, 40, 30};
  // Away from the view, so that no brush outline shows in it.
  const Point away{viewBox.Right() + 40, viewBox.y + 40};
  int smudged = 0;
  {
    Step step("Smudge from the red quadrant into the green one");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.x + 12, m.Bottom() - 20}; }));
    input.Drag({origin.x + 25, origin.y + 15}, {origin.x + 60, origin.y + 15}, 20);
    input.MoveTo(away);
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(green, kGreen) < 40 * 30; })) << "the smudge pushed no red";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    smudged = pixels.Count(green, kGreen);
    Screenshot("smudged");
  }
  {
    Step step("a Pencil stroke over the grey quadrant");
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.Right() - 12, m.y + 20}; }));
    input.Drag({origin.x + 45, origin.y + 45}, {origin.x + 75, origin.y + 45}, 10);
    input.MoveTo(away);
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(grey, kGrey) < 40 * 30; })) << "no stroke";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    Screenshot("stroke-after-smudge");
    EXPECT_EQ(pixels.Count(green, kGreen), smudged) << "the stroke took the smudge away";
  }
}

// A smudge pushes the red quadrant into the green one; then a command of
// the Layer or the Image menu works on the picture as the user sees it.
class SmudgeThenCommand : public MediaPanel {
 protected:
  // The smudge; the picture it leaves (80 x 60, at `image`).
  void Smudge(Picture *smudged) {
    ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
    image = Box{origin.x, origin.y, 80, 60};
    const Box green{origin.x + 40, origin.y, 40, 30};
    Step step("Smudge from the red quadrant into the green one");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.x + 12, m.Bottom() - 20}; }));
    input.Drag({origin.x + 25, origin.y + 15}, {origin.x + 60, origin.y + 15}, 20);
    input.MoveTo(Away());
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(green, kGreen) < 40 * 30; })) << "the smudge pushed no red";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    *smudged = pixels.Grab(image);
    Screenshot("smudged");
  }
  // Away from the view, so that no brush outline shows in it.
  Point Away() const { return Point{viewBox.Right() + 40, viewBox.y + 40}; }
  // Picks the row of a menu of the menu bar.
  void PickRow(int menuX, int row, int separators) {
    input.Click(menuX, look::kMenuRowY);
    const std::optional<Box> menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "the menu did not open";
    input.Click(menu->x + 40, Menus::RowY(*menu, row) + kMenuSeparator * separators);
    ASSERT_TRUE(menus.WaitClosed());
    input.MoveTo(Away());
  }
  // Whether the view shows the picture wholly in the paint colour: the
  // empty layer inverted covers it all.
  bool ShowsInvertedLayer() { return pixels.Grab(image).Count(look::kFirstRunPaint) == 80 * 60; }
  Point origin;
  Box image;
};

// Layer > Invert straight after a smudge shows the layer inverted at once
// (the smudge is fixed first); Ctrl+Z shows the smudged picture again and
// Redo the inverted layer.
TEST_F(SmudgeThenCommand, LayerInvertShowsAtOnceAndItsUndoAndRedoToo) {
  Picture smudged;
  ASSERT_NO_FATAL_FAILURE(Smudge(&smudged));
  {
    Step step("Layer > Invert");
    ASSERT_NO_FATAL_FAILURE(PickRow(kLayerMenuX, kInvertLayerRow, kInvertLayerSeparators));
    EXPECT_TRUE(WaitUntil([&] { return ShowsInvertedLayer(); })) << "the view does not show the inverted layer";
    Screenshot("inverted");
  }
  const auto window = windows.Find("fixture.png");
  ASSERT_TRUE(window);
  {
    Step step("Ctrl+Z");
    ASSERT_TRUE(Activate(*window));
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) == smudged; })) << "the smudged picture is not back";
    Screenshot("undone");
  }
  {
    Step step("Edit > Redo");
    ASSERT_NO_FATAL_FAILURE(PickRow(kEditMenuX, kRedoRow, 0));
    EXPECT_TRUE(WaitUntil([&] { return ShowsInvertedLayer(); })) << "the redo does not show the inverted layer";
    Screenshot("redone");
  }
}

// A blur drawn across the quadrants move by move, taken back with Ctrl+Z
// and given again with Edit > Redo, shows the very pixels it showed as it
// was drawn: the redo pulls the colours along from where the drawing
// pulled them.
TEST_F(SmudgeThenCommand, ABlurRedoneShowsTheVeryPixelsItWasDrawnWith) {
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  image = Box{origin.x, origin.y, 80, 60};
  const Picture opened = pixels.Grab(image);
  Picture blurred;
  {
    Step step("Blur across the quadrants");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.x + 66, m.Bottom() - 20}; }));
    // Zigzag across the line between the upper and the lower quadrants, a
    // move at a time, each shown before the next: every move is a segment
    // of its own.
    input.MoveTo(origin.x + 5, origin.y + 20);
    input.Press();
    Picture shown = pixels.Grab(image);
    for (int step = 1; step <= 6; ++step) {
      input.MoveTo(origin.x + 5 + 10 * step, origin.y + (step % 2 ? 40 : 20));
      ASSERT_TRUE(WaitUntil([&] {
        const Picture now = pixels.Grab(image);
        const bool moved = now != shown;
        shown = now;
        return moved;
      })) << "move " << step << " changed nothing";
    }
    input.Release();
    input.MoveTo(Away());
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(image) != opened; })) << "the blur changed nothing";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    blurred = pixels.Grab(image);
    Screenshot("blurred");
  }
  const auto window = windows.Find("fixture.png");
  ASSERT_TRUE(window);
  {
    Step step("Ctrl+Z");
    ASSERT_TRUE(Activate(*window));
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) == opened; })) << "the blur stayed";
  }
  {
    Step step("Edit > Redo");
    ASSERT_NO_FATAL_FAILURE(PickRow(kEditMenuX, kRedoRow, 0));
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) != opened; })) << "no blur again";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    EXPECT_TRUE(SamePixels(pixels.Grab(image), blurred)) << "the blur redone";
    Screenshot("redone");
  }
}

// Image > Invert straight after a smudge inverts the smudged picture: the
// smudge is not lost.
TEST_F(SmudgeThenCommand, ImageInvertKeepsTheSmudge) {
  Picture smudged;
  ASSERT_NO_FATAL_FAILURE(Smudge(&smudged));
  Picture inverse = smudged;
  for (uint32_t &rgb : inverse.rgb) rgb ^= 0xFFFFFF;
  Step step("Image > Invert");
  ASSERT_NO_FATAL_FAILURE(PickRow(kImageMenuX, kInvertImageRow, 0));
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) == inverse; })) << "the view does not show the smudge inverted";
  Screenshot("inverted");
}

// Image > Rotate > Rotate 180 Degrees straight after a smudge turns the
// smudged picture: the smudge is not lost.
TEST_F(SmudgeThenCommand, AHalfTurnKeepsTheSmudge) {
  Picture smudged;
  ASSERT_NO_FATAL_FAILURE(Smudge(&smudged));
  Picture turned = smudged;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x)
      turned.rgb[size_t(y) * turned.width + x] = smudged.At(turned.width - 1 - x, turned.height - 1 - y);
  Step step("Image > Rotate > Rotate 180 Degrees");
  ASSERT_NO_FATAL_FAILURE(PickRotation(kHalfTurnRow));
  input.MoveTo(Away());
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) == turned; })) << "the view does not show the smudge turned";
  Screenshot("turned");
}

// Saved in the program's own layered format straight after a smudge
// (File > Save As..., the format chosen in its chooser, the name typed),
// the file opened again shows the smudge: the file keeps the smudged
// pixels, not the picture from before it.
TEST_F(SmudgeThenCommand, TheProgramsOwnFormatKeepsTheSmudge) {
  Picture smudged;
  ASSERT_NO_FATAL_FAILURE(Smudge(&smudged));
  {
    Step step("File > Save As..., the program's own format");
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("smudged.vls"), "save-named"));
    ASSERT_TRUE(windows.WaitFor("smudged.vls - ")) << "the view does not name the saved file";
  }
  Step step("a copy of the saved file opened");
  // Under another name, so that it opens anew rather than bringing the
  // smudged picture's view to the front.
  std::error_code error;
  fs::copy_file(folder.Path("smudged.vls"), folder.Path("reopened.vls"), error);
  ASSERT_FALSE(error) << "nothing saved: " << error.message();
  ASSERT_TRUE(ExitedWith(program.HandOver({folder.Path("reopened.vls")})));
  const auto reopened = windows.WaitFor("reopened.vls - ");
  ASSERT_TRUE(reopened) << "the saved file did not open";
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(windows.Now(*reopened), 80, 60);
    return bool(SamePixels(shown, smudged, 0));
  })) << "the reopened picture is not the smudged one";
  EXPECT_TRUE(SamePixels(shown, smudged, 0));
  Screenshot("reopened");
}

// A picture stamp, then two pencil strokes: Ctrl+Z twice takes the pencil
// strokes back and shows the stamp exactly as it was painted (the undo paints
// it again at its own size), and the undo that takes the stamp back shows
// the picture as it was before it.
TEST_F(MediaPanel, UndoAfterAPictureStampGivesItBackAsPaintedThenTakesItBack) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  const Box image{origin.x, origin.y, 80, 60}, blue{origin.x, origin.y + 30, 40, 30};
  const Box grey{origin.x + 40, origin.y + 30, 40, 30};
  const Point away{viewBox.Right() + 40, viewBox.y + 40};
  ASSERT_TRUE(pixels.WaitSettled(viewBox));
  const Picture opened = pixels.Grab(image);
  Picture stamped;
  {
    Step step("a PictureStamp stroke over the blue quadrant");
    input.Click(kMediaTab);
    ASSERT_TRUE(pixels.WaitSettled(Face()));
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.Right() - 12, m.Bottom() - 20}; }));
    input.Drag({origin.x + 15, origin.y + 45}, {origin.x + 22, origin.y + 45}, 5);
    input.MoveTo(away);
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(blue, kBlue) < 40 * 30; })) << "nothing was stamped";
    ASSERT_TRUE(pixels.WaitSettled(viewBox));
    stamped = pixels.Grab(image);
    Screenshot("stamped");
  }
  {
    Step step("two Pencil strokes over the grey quadrant");
    ASSERT_NO_FATAL_FAILURE(ChooseAndWait([](const Box &m) { return Point{m.Right() - 12, m.y + 20}; }));
    for (int y : {38, 52}) {
      const int left = pixels.Count(grey, kGrey);
      input.Drag({origin.x + 45, origin.y + y}, {origin.x + 75, origin.y + y}, 10);
      input.MoveTo(away);
      ASSERT_TRUE(WaitUntil([&] { return pixels.Count(grey, kGrey) < left; })) << "no stroke along row " << y;
      ASSERT_TRUE(pixels.WaitSettled(viewBox));
    }
    Screenshot("pencilled");
  }
  const auto window = windows.Find("fixture.png");
  ASSERT_TRUE(window);
  {
    Step step("Ctrl+Z twice");
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(Activate(*window));
      input.Chord({XK_Control_L, XK_z});
    }
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(image) == stamped; })) << "the stamp is not shown as painted";
    Screenshot("pencil-undone");
  }
  {
    // Between the stamp and the strokes lies the choice of the pencil.
    Step step("Ctrl+Z until the stamp goes");
    bool back = false;
    for (int i = 0; i < 2 && !back; ++i) {
      ASSERT_TRUE(Activate(*window));
      input.Chord({XK_Control_L, XK_z});
      back = WaitUntil([&] { return pixels.Grab(image) == opened; }, Ms(3000));
    }
    Screenshot("stamp-undone");
    EXPECT_TRUE(back) << "the stamp stayed after its undo";
  }
}

// The magnify tool's very first drag, into the view just after the tool
// was chosen in the toolbar (the view's window not the active one), zooms
// in: the red quadrant grows on the screen. (A press made before the
// toolbar's thread has taken the tool goes to the tool before it.)
class MagnifyTool : public ImageControlPanel {};

TEST_F(MagnifyTool, TheFirstDragZoomsIn) {
  ASSERT_NO_FATAL_FAILURE(StartWithFixture());
  const auto view = windows.WaitFor("fixture.png");
  ASSERT_TRUE(view);
  ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view->box, kRed) == 40 * 30; })) << "the fixture is not shown";
  const Point origin = pixels.ViewOrigin(*view, 80);
  Step step("choose the magnify tool and drag right in the view");
  // The user sees the tool's button go down before dragging.
  const Box button{kMagnifyToolX - 10, look::kToolRowY - 10, 20, 20};
  const Picture up = pixels.Grab(button);
  input.Click(kMagnifyToolX, look::kToolRowY);
  ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(button) != up; })) << "the magnify tool was not taken";
  input.Drag({origin.x + 20, origin.y + 15}, {origin.x + 50, origin.y + 15}, 10);
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(windows.Now(*view).box, kRed) > 2 * 40 * 30; }))
      << "the first drag did not zoom in";
  Screenshot("zoomed");
}

// The Channels panel of the shipped layout changes the current layer: a
// stroke of the new user's paint colour over the grey quadrant, then the
// Blue transparency typed as 100: the stroke shows the grey's blue under
// its red and green.
using ChannelsPanel = ImageControlPanel;

TEST_F(ChannelsPanel, TheBlueTransparencyShowsTheBlueBelowAStroke) {
  Point origin;
  ASSERT_NO_FATAL_FAILURE(StartWithFixtureShown(&origin));
  const Point stroked{origin.x + 60, origin.y + 45};
  {
    Step step("a stroke across the grey quadrant");
    input.Drag({origin.x + 45, origin.y + 45}, {origin.x + 75, origin.y + 45}, 10);
    ASSERT_TRUE(pixels.WaitFor(stroked, look::kFirstRunPaint)) << "no stroke";
  }
  Step step("Blue in the Channels panel set to 100 %");
  const auto channels = windows.WaitFor("Channels");
  ASSERT_TRUE(channels);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  // The Blue slider: the panel's one field of its colour; its value shows
  // at the field's left end.
  constexpr uint32_t kBlueSlider = 0x3C82F0;
  const Picture panel = pixels.Grab(channels->box);
  std::optional<Point> field;
  for (int y = 0; y < panel.height && !field; ++y)
    for (int x = 0; x < panel.width && !field; ++x)
      if (panel.At(x, y) == kBlueSlider) field = Point{channels->box.x + x, channels->box.y + y};
  ASSERT_TRUE(field) << "no Blue slider in " << *channels;
  input.Click(field->x + 12, field->y + 6);
  input.Chord({XK_Control_L, XK_a});
  ASSERT_TRUE(input.Type("100\n"));
  const uint32_t withoutBlue = (look::kFirstRunPaint & 0xFFFF00) | (kGrey & 0xFF);
  EXPECT_TRUE(pixels.WaitFor(stroked, withoutBlue)) << std::hex << pixels.Grab(Box{stroked.x, stroked.y, 1, 1}).At(0, 0);
  Screenshot("blue-transparent");
}

// The menu of a panel's header: a panel floated or duplicated from it opens
// in a window of its own below the menu bar and the toolbar, which it
// leaves in sight; floating and closing a panel leave the program running
// (they take the panel out of the group that opened the menu).
class PanelHeader : public ProgramTest {
 protected:
  // Picks a row of the menu of the panel header whose arrow is at `arrow`
  // (a separator, 7 pixels high, stands above the last row).
  void PickHeaderRow(Point arrow, int row, int separatorsAbove) {
    input.Click(arrow);
    const std::optional<Box> menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "the header's menu did not open";
    input.Click(menu->x + 40, Menus::RowY(*menu, row) + 7 * separatorsAbove);
    ASSERT_TRUE(menus.WaitClosed());
  }
  // A shown window whose title starts with `prefix` and that is none of
  // `before`, once there is one.
  std::optional<WindowInfo> WaitForNew(const std::string &prefix, const std::vector<WindowInfo> &before) const {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels()) {
        const bool old = std::any_of(before.begin(), before.end(), [&](const WindowInfo &b) { return b.id == w.id; });
        if (!old && w.title.starts_with(prefix)) found = w;
      }
      return found.has_value();
    });
    return found;
  }
};

TEST_F(PanelHeader, FloatDuplicateAndCloseFromTheHeadersMenu) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels"), transparency = windows.WaitFor("Transparency");
  ASSERT_TRUE(channels && transparency);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  // The menu bar and the toolbar along the screen's top.
  const Box bars{0, 0, server.Screen().w, 40};
  const Picture barsShown = pixels.Grab(bars);
  // The first panel of a window: the arrow at the right end of its header
  // opens its menu.
  const auto headerArrow = [](const Box &window) { return Point{window.Right() - 15, window.y + 33}; };
  const struct {
    const char *choice;
    int row;
  } ownWindow[] = {{"Duplicate", 3}, {"Float", 0}};
  for (const auto &choice : ownWindow) {
    Step step(std::string("the Channels panel's ") + choice.choice);
    const std::vector<WindowInfo> before = windows.TopLevels();
    ASSERT_NO_FATAL_FAILURE(PickHeaderRow(headerArrow(channels->box), choice.row, 0));
    const auto own = WaitForNew("Channels", before);
    ASSERT_TRUE(own) << "no window of its own";
    EXPECT_GE(own->box.y, bars.Bottom()) << *own;
    ASSERT_TRUE(pixels.WaitSettled(own->box));
    Screenshot(choice.choice);
    EXPECT_TRUE(SamePixels(pixels.Grab(bars), barsShown)) << "the menu bar and the toolbar are covered";
    input.Click(own->box.Right() - 14, own->box.y + 14);  // its close box
    ASSERT_TRUE(WaitUntil([&] { return !windows.Now(*own).viewable; })) << "the window did not close";
    ASSERT_TRUE(program.Running());
  }
  Step close("the Transparency panel's Close");
  ASSERT_TRUE(pixels.WaitSettled(transparency->box));
  const Picture shown = pixels.Grab(transparency->box);
  ASSERT_NO_FATAL_FAILURE(PickHeaderRow(headerArrow(transparency->box), 4, 1));
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(windows.Now(*transparency).box) != shown; }))
      << "the panel is still shown";
  EXPECT_TRUE(pixels.WaitSettled(windows.Now(*transparency).box));
  Screenshot("closed");
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(windows.Now(*transparency).viewable) << "its window went with it";
}

// Two panels floated from their headers' menus open one over the other
// below the toolbar; a third panel dragged into the upper window makes it
// grow, and it moves to a place clear of the other: never under the menu
// bar and the toolbar, which would hide its caption (it could be neither
// moved nor closed).
TEST_F(PanelHeader, AFloatedWindowThatGrowsStaysBelowTheToolbar) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels"), transparency = windows.WaitFor("Transparency");
  const auto inspection = windows.WaitFor("Inspection");
  ASSERT_TRUE(channels && transparency && inspection);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  ASSERT_TRUE(pixels.WaitSettled(inspection->box));
  constexpr int kBarsBottom = 40;  // the menu bar and the toolbar along the screen's top
  const auto headerArrow = [](const Box &window) { return Point{window.Right() - 15, window.y + 33}; };
  std::optional<WindowInfo> upper;
  for (const auto &panel : {std::pair{"Channels", channels->box}, std::pair{"Transparency", transparency->box}}) {
    Step step(std::string("float the ") + panel.first + " panel");
    const std::vector<WindowInfo> before = windows.TopLevels();
    ASSERT_NO_FATAL_FAILURE(PickHeaderRow(headerArrow(panel.second), 0, 0));
    upper = WaitForNew(panel.first, before);
    ASSERT_TRUE(upper) << "no window of its own";
    ASSERT_TRUE(pixels.WaitSettled(windows.Now(*upper).box));
    upper = windows.Now(*upper);
  }
  Step step("drag the Inspection panel into the Transparency window");
  const Point title{inspection->box.x + inspection->box.w / 2 + 12, inspection->box.y + 32};
  input.Drag(title, Point{upper->box.x + upper->box.w / 2, upper->box.Bottom() - 30}, 24);
  ASSERT_TRUE(WaitUntil([&] { return windows.Now(*upper).box.h >= upper->box.h + 150; }))
      << windows.Now(*upper) << " did not grow from " << upper->box;
  ASSERT_TRUE(pixels.WaitSettled(windows.Now(*upper).box));
  const WindowInfo grown = windows.Now(*upper);
  Screenshot("grown");
  EXPECT_GE(grown.box.y, kBarsBottom) << grown;
  EXPECT_TRUE(windows.OnScreen(grown)) << grown;
  EXPECT_TRUE(program.Running());
}

// A floated panel's window the user dragged by its caption over another
// window stays where it was put when a panel dragged into it makes it
// grow, in front of the window it overlaps.
TEST_F(PanelHeader, AWindowTheUserPlacedKeepsItsPlaceWhenItGrows) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels"), transparency = windows.WaitFor("Transparency");
  const auto inspection = windows.WaitFor("Inspection");
  ASSERT_TRUE(channels && transparency && inspection);
  ASSERT_TRUE(pixels.WaitSettled(transparency->box));
  ASSERT_TRUE(pixels.WaitSettled(inspection->box));
  std::optional<WindowInfo> floated;
  {
    Step step("float the Transparency panel");
    const std::vector<WindowInfo> before = windows.TopLevels();
    ASSERT_NO_FATAL_FAILURE(PickHeaderRow(Point{transparency->box.Right() - 15, transparency->box.y + 33}, 0, 0));
    floated = WaitForNew("Transparency", before);
    ASSERT_TRUE(floated) << "no window of its own";
    ASSERT_TRUE(pixels.WaitSettled(windows.Now(*floated).box));
    floated = windows.Now(*floated);
  }
  // Over the left part of the Channels window, below the toolbar.
  const Point place{channels->box.x - 100, 48};
  WindowInfo placed;
  {
    Step step("drag the window by its caption over the Channels window");
    const Point caption{floated->box.x + 40, floated->box.y + 10};
    input.Drag(caption, Point{place.x + 40, place.y + 10}, 24);
    ASSERT_TRUE(WaitUntil([&] { return windows.Now(*floated).box.x == place.x; })) << windows.Now(*floated);
    ASSERT_TRUE(pixels.WaitSettled(windows.Now(*floated).box));
    placed = windows.Now(*floated);
  }
  Step step("drag the Inspection panel into the window");
  const Point title{inspection->box.x + inspection->box.w / 2 + 12, inspection->box.y + 32};
  input.Drag(title, Point{placed.box.x + placed.box.w / 2, placed.box.Bottom() - 30}, 24);
  ASSERT_TRUE(WaitUntil([&] { return windows.Now(placed).box.h >= placed.box.h + 150; }))
      << windows.Now(placed) << " did not grow from " << placed.box;
  ASSERT_TRUE(pixels.WaitSettled(windows.Now(placed).box));
  const WindowInfo grown = windows.Now(placed);
  Screenshot("grown");
  EXPECT_EQ(grown.box.x, placed.box.x) << grown;
  EXPECT_EQ(grown.box.y, placed.box.y) << grown;
  EXPECT_TRUE(windows.Visible(grown)) << grown;
}

// "New Page" from a panel window's menu shows the new, empty page; the tab
// of the page before is no longer shown chosen, and a click on it brings
// its panels back.
TEST_F(PanelHeader, ANewPageLetsTheFirstTabBringItsPanelsBack) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels");
  ASSERT_TRUE(channels);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  // Right of the tab column: the panels of the page shown.
  const Box page{channels->box.x + 60, channels->box.y + 60, channels->box.w - 70, 200};
  const Picture shown = pixels.Grab(page);
  {
    Step step("New Page from the window's menu");
    input.Click(channels->box.x + 11, channels->box.y + 33);
    const std::optional<Box> menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "the window's menu did not open";
    // Ten kinds of panel, a separator, then New Page.
    input.Click(menu->x + 40, Menus::RowY(*menu, 10) + 7);
    ASSERT_TRUE(menus.WaitClosed());
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(page) != shown; })) << "the panels still show";
    ASSERT_TRUE(pixels.WaitSettled(channels->box));
    Screenshot("new-page");
  }
  Step step("a click on the first tab");
  input.Click(channels->box.x + 33, channels->box.y + 75);
  EXPECT_TRUE(WaitUntil([&] { return SamePixels(pixels.Grab(page), shown); })) << "the panels did not come back";
  Screenshot("first-page");
}

// A header's menu low on the screen, where it does not fit below the
// pointer, opens above it and stays open: the release of the click that
// opened it chooses nothing (it collapsed the panel when the menu was
// pushed up under the pointer).
TEST_F(PanelHeader, AMenuLowOnTheScreenOpensAboveThePointer) {
  ASSERT_TRUE(StartAgreed());
  const auto inspection = windows.WaitFor("Inspection");
  ASSERT_TRUE(inspection);
  ASSERT_TRUE(pixels.WaitSettled(inspection->box));
  // Below the caption, whose colour follows the keyboard, which the click
  // gives the window.
  const Box panels{inspection->box.x, inspection->box.y + 24, inspection->box.w, inspection->box.h - 24};
  const Picture shown = pixels.Grab(panels);
  // The Coordinates panel, the last of the Inspection window, at the
  // bottom of the screen: the arrow at the right end of its header.
  const Point arrow{inspection->box.Right() - 15, inspection->box.Bottom() - 42};
  Step step("a click on the Coordinates panel's menu arrow");
  input.Click(arrow);
  const std::optional<Box> menu = menus.WaitFor(0);
  ASSERT_TRUE(menu) << "the menu did not open";
  EXPECT_LE(menu->Bottom(), arrow.y + 1) << *menu;
  Screenshot("menu");
  Step close("Escape");
  ASSERT_TRUE(menus.Close(arrow));
  input.MoveTo(inspection->box.x - 100, inspection->box.y);  // no tool tip over the window
  ASSERT_TRUE(pixels.WaitSettled(panels));
  EXPECT_TRUE(SamePixels(pixels.Grab(panels), shown)) << "the click changed the panel";
}

}  // namespace
