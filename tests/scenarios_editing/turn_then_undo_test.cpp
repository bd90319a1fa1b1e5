// A stroke drawn before a whole-picture step (a clockwise quarter turn, a
// free turn, half the size) and a stroke drawn after it, worked as a user
// works it on a private X server, every input by XTest. Ctrl+Z takes the
// second stroke back and leaves the picture as the step made it, the
// first stroke turned or scaled with it; further presses take the step and
// the first stroke back in order. The view fits each size the picture
// takes, and fits the picture's old shape again when a turn is taken back.
// A quarter turn taken back and given again twenty times, with the panels
// that draw the picture open, never stops the program.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The first stroke, across the file's picture: a row well inside it.
constexpr int kStroke1Y = 12, kStroke1FromX = 10, kStroke1ToX = 70;
// The second, down the turned picture (60 x 80): a column clear of the
// first stroke, which stands upright there.
constexpr int kStroke2X = 12, kStroke2FromY = 10, kStroke2ToY = 70;

// The picture turned clockwise as it looks on the screen: its left column,
// read upwards, becomes the top row.
Picture TurnedClockwise(const Picture &p) {
  Picture turned;
  turned.width = p.height;
  turned.height = p.width;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x) turned.rgb.push_back(p.At(y, p.height - 1 - x));
  return turned;
}

// Whether `after` is `before` outside `band` (which the stroke covered):
// the stroke painted nothing else.
::testing::AssertionResult SameOutside(const Picture &after, const Picture &before, const Box &band) {
  if (after.width != before.width || after.height != before.height)
    return ::testing::AssertionFailure() << "the picture changed its size";
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (!band.Contains(Point{x, y}) && after.At(x, y) != before.At(x, y))
        return ::testing::AssertionFailure() << "changed at " << x << "," << y << " outside the stroke " << band;
  return ::testing::AssertionSuccess();
}

// The main window's Edit menu and its Undo and Redo rows.
constexpr int kEditMenuX = 61, kUndoRow = 0, kRedoRow = 1;

// The rotate requester: its angle's field, below the knob, and its Ok
// button, from the requester's top left and bottom.
constexpr int kAngleFieldX = 85, kAngleFieldY = 129, kOkX = 40, kOkFromBottom = 22;

class TurnThenUndo : public EditingSteps {
 protected:
  // Draws a stroke on the picture where the view shows it, and returns
  // the picture once the stroke shows across its middle.
  Picture StrokeOn(const Box &place, Point from, Point to) {
    Stroke({place.x, place.y}, from, to);
    const Point middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
    EXPECT_TRUE(WaitUntil([&] { return pixels.At(place.x + middle.x, place.y + middle.y) == kPaint; }))
        << "the stroke does not show";
    EXPECT_TRUE(pixels.WaitSettled(place));
    return pixels.Grab(place);
  }
  // The same where the view shows a picture like `shown`.
  Picture StrokeOn(const Picture &shown, Point from, Point to) {
    const auto place = Where(shown);
    EXPECT_TRUE(place) << "the picture is not in the view";
    return place ? StrokeOn(*place, from, to) : Picture{};
  }
  // Where the view shows its picture of `size`, once it has settled.
  Box Settled(const Box &size) {
    ShownOnce(size.w, size.h, [](const Picture &) { return true; });
    const Point origin = pixels.ViewOrigin(view, size.w);
    return Box{origin.x, origin.y, size.w, size.h};
  }
  // Ctrl+Z, and the view once it shows `want` (each channel within
  // `tolerance`), or after the bounded wait.
  Picture Undo(const Picture &want, int tolerance, const std::string &shot) {
    input.Chord({XK_Control_L, XK_z});
    const Picture got = WaitShown(want, tolerance);
    Screenshot(shot);
    return got;
  }
  // The picture's size, as the view's title tells it.
  Box TitledSize() {
    const auto now = windows.Find(kViewTitle);
    Box size;
    if (now) std::sscanf(now->title.c_str() + kViewTitle.size(), " - %dx%d", &size.w, &size.h);
    return size;
  }
  // Image > Rotate > Free Rotate..., by 30 degrees typed into the angle's
  // field, and Ok.
  void FreeRotate() {
    PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kFreeRotateRow, "free-rotate-menu");
    const auto req = windows.WaitFor("Rotate");
    ASSERT_TRUE(req) << "no rotate requester";
    ASSERT_TRUE(WaitActive(*req));
    ASSERT_TRUE(pixels.WaitSettled(req->box));
    input.Click(req->box.x + kAngleFieldX, req->box.y + kAngleFieldY);
    input.Chord({XK_Control_L, XK_a});
    input.Type("30");
    Screenshot("free-rotate-requester");
    input.Click(req->box.x + kOkX, req->box.Bottom() - kOkFromBottom);
    ASSERT_TRUE(windows.WaitGone("Rotate")) << "the requester stayed";
  }
  // Image > Size > Half Size.
  void HalfSize() { PickFromList(kImageMenuX, look::kMenuRowY, kSizeRow, kHalfSizeRow, "half-size-menu"); }
  // The view's window once it has the box `want`.
  Box ViewBoxOnce(const Box &want) {
    Box box;
    WaitUntil([&] {
      const auto now = windows.Find(kViewTitle);
      if (now) box = now->box;
      return box == want;
    });
    return box;
  }
};

TEST_F(TurnThenUndo, AStrokeBeforeAQuarterTurnStaysTurnedWhenTheStrokeAfterItIsTakenBack) {
  Picture opened, stroked, turned, turnedShown, twice;
  Box openedBox;
  {
    Step step("open the file and draw the first stroke");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    openedBox = view.box;
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    const Point from{kStroke1FromX, kStroke1Y}, to{kStroke1ToX, kStroke1Y};
    stroked = StrokeOn(opened, from, to);
    ASSERT_TRUE(SameOutside(stroked, opened, Band(from, to)));
    Screenshot("1-first-stroke");
  }
  {
    Step step("turn clockwise");
    PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kClockwiseRow, "2-rotate-menu");
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 60x80")) << "the picture did not turn";
    turned = TurnedClockwise(stroked);
    // A quarter turn moves whole pixels; the stroke's layer is laid over
    // the turned picture again, and its soft rim may round a step otherwise.
    turnedShown = WaitShown(turned, 2);
    ASSERT_TRUE(SamePixels(turnedShown, turned, 2));
    // The view fits the turned picture: as much taller as the picture
    // grew, and as wide as before (the status row keeps it wider than the
    // picture needs).
    const Box fitted{openedBox.x, openedBox.y, openedBox.w, openedBox.h + kW - kH};
    EXPECT_EQ(ViewBoxOnce(fitted), fitted) << "the view's window";
    Screenshot("3-turned");
  }
  {
    Step step("draw the second stroke on the turned picture");
    const Point from{kStroke2X, kStroke2FromY}, to{kStroke2X, kStroke2ToY};
    twice = StrokeOn(turned, from, to);
    ASSERT_TRUE(SameOutside(twice, turnedShown, Band(from, to)));
    Screenshot("4-second-stroke");
  }
  ASSERT_TRUE(ActivateView());
  // A layer comes back by painting its strokes again from the history:
  // their soft rims may round a step otherwise than when they were drawn.
  {
    Step step("Ctrl+Z takes the second stroke back");
    EXPECT_TRUE(SamePixels(Undo(turned, 8, "5-undo-second-stroke"), turned, 8))
        << "the turned picture with the first stroke turned";
  }
  {
    Step step("Ctrl+Z takes the turn back");
    EXPECT_TRUE(SamePixels(Undo(stroked, 8, "6-undo-turn"), stroked, 8))
        << "the file's picture with the first stroke where it was drawn";
    // The view fits the picture's old shape, as it did before the turn.
    EXPECT_EQ(ViewBoxOnce(openedBox), openedBox) << "the view's window";
  }
  {
    Step step("Ctrl+Z takes the first stroke back");
    EXPECT_TRUE(SamePixels(Undo(opened, 0, "7-undo-first-stroke"), opened)) << "the file's pixels";
  }
}

// Ctrl+Z and Edit > Redo of a clockwise quarter turn, twenty times each,
// while the Image Control panel's thumbnails and the Inspection panel's
// magnifier draw the picture (they wait for its lock to do so): every
// press takes the turn back or gives it again, and no progress window is
// left standing over a program that no longer answers.
TEST_F(TurnThenUndo, TwentyUndosAndRedosOfAQuarterTurnNeverHang) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_TRUE(windows.WaitFor("Image Control")) << "no Image Control panel";
  ASSERT_TRUE(windows.WaitFor("Inspection")) << "no Inspection panel";
  PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kClockwiseRow, "1-rotate-menu");
  ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 60x80")) << "the picture did not turn";
  constexpr int kRounds = 20;
  for (int round = 1; round <= kRounds; ++round) {
    Step step("round " + std::to_string(round) + ": Ctrl+Z, then Edit > Redo");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 80x60")) << "the turn was not taken back";
    ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kRedoRow)) << "no Edit > Redo";
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 60x80")) << "the turn was not given again";
  }
  // The progress window of a turn is titled as the command is.
  EXPECT_TRUE(windows.WaitGone("Rotate")) << "a progress window stayed";
  EXPECT_TRUE(SamePixels(WaitShown(TurnedClockwise(opened), 0), TurnedClockwise(opened)));
  Screenshot("2-turned-after-twenty-rounds");
  EXPECT_TRUE(program.Running());
}

// A free turn and a scale, each between two strokes, the second taken
// back at once: the picture is the one the step left, the first stroke
// turned or scaled with it. The steps follow one another on one picture.
TEST_F(TurnThenUndo, AStrokeBeforeAFreeTurnOrAScaleStaysAsTheStepLeftItWhenTheStrokeAfterIsTakenBack) {
  const struct {
    const char *name;
    std::function<void()> take;
  } steps[] = {{"free-rotate", [this] { FreeRotate(); }}, {"half-size", [this] { HalfSize(); }}};
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  for (const auto &s : steps) {
    Step step(s.name);
    const Box before = TitledSize();
    ASSERT_GT(before.w, 10) << "the view's title tells no size";
    StrokeOn(Settled(before), {before.w / 5, before.h / 4}, {before.w * 4 / 5, before.h / 4});
    ASSERT_NO_FATAL_FAILURE(s.take());
    ASSERT_TRUE(WaitUntil([&] { return TitledSize() != before; })) << "the picture kept its size";
    const Box size = TitledSize();
    const Box place = Settled(size);
    const Picture left = pixels.Grab(place);
    Screenshot(std::string(s.name) + "-1-step");
    StrokeOn(place, {size.w / 5, size.h * 3 / 4}, {size.w * 4 / 5, size.h * 3 / 4});
    Screenshot(std::string(s.name) + "-2-second-stroke");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    Picture got;
    EXPECT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kViewTitle);
      if (now) got = pixels.ViewImage(*now, size.w, size.h);
      return bool(SamePixels(got, left, 8));
    })) << "Ctrl+Z did not give back the picture the step left";
    EXPECT_TRUE(SamePixels(got, left, 8)) << "the picture the step left";
    Screenshot(std::string(s.name) + "-3-undo");
  }
}

// The width of a panel's column of tabs.
constexpr int kPanelTabsW = 40;

// The box of a picture's greenish pixels (empty when there are none).
Box GreenBox(const Picture &p) {
  int x1 = p.width, y1 = p.height, x2 = -1, y2 = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      if (((c >> 8) & 0xFF) < 150 || (c >> 16) > 100 || (c & 0xFF) > 100) continue;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  return x2 < 0 ? Box{} : Box{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// A wide green picture turned freely, which makes it taller, and taken
// back with Edit > Undo: the Image Control panel's thumbnail is the wide
// picture's again, with nothing of the turned one left below it.
TEST_F(TurnThenUndo, ThePanelsThumbnailOfAFreeTurnTakenBackKeepsNothingOfTheTurn) {
  constexpr int kWideW = 160, kWideH = 100;
  const std::string name = "wide.ppm";
  Picture wide;
  wide.width = kWideW, wide.height = kWideH;
  wide.rgb.assign(size_t(kWideW) * kWideH, 0x20C020u);
  ASSERT_TRUE(wide.Save(folder.Path(name)));
  ASSERT_TRUE(StartAgreed({folder.Path(name)}));
  ASSERT_TRUE(windows.WaitFor(name + " - 160x100")) << "no view of the picture";
  const auto panel = windows.WaitFor("Image Control");
  ASSERT_TRUE(panel) << "no Image Control panel";
  // The panel right of its tabs, whose icons have green in them.
  const Box choosers{panel->box.x + kPanelTabsW, panel->box.y, panel->box.w - kPanelTabsW, panel->box.h};
  Box thumb;
  ASSERT_TRUE(WaitUntil([&] { return !(thumb = GreenBox(pixels.Grab(choosers))).Empty(); }))
      << "the panel shows no thumbnail of the picture";
  // The thumbnail and room below it for a taller one.
  const Box area{choosers.x + thumb.x - 2, choosers.y + thumb.y - 2, thumb.w + 4, thumb.w + 4};
  ASSERT_TRUE(pixels.WaitSettled(area));
  const Picture before = pixels.Grab(area);
  Screenshot("1-opened");
  ASSERT_NO_FATAL_FAILURE(FreeRotate());
  ASSERT_TRUE(WaitUntil([&] { return !windows.Find(name + " - 160x100"); })) << "the picture did not turn";
  ASSERT_TRUE(WaitUntil([&] { return GreenBox(pixels.Grab(area)).h > thumb.h; }))
      << "the thumbnail did not show the taller turned picture";
  Screenshot("2-turned");
  ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kUndoRow)) << "no Edit > Undo";
  ASSERT_TRUE(windows.WaitFor(name + " - 160x100")) << "the turn was not taken back";
  Picture after;
  EXPECT_TRUE(WaitUntil([&] { return bool(SamePixels(after = pixels.Grab(area), before)); }));
  Screenshot("3-undone");
  EXPECT_TRUE(SamePixels(after, before)) << "the thumbnail after the turn was taken back";
}

}  // namespace
