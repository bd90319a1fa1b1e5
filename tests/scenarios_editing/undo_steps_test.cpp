// A picture opened from a file, worked as a user works it on a private X
// server, every input by XTest: two strokes with the draw tool, a filter
// (Negative chosen in the paint-mode selector, then Fill Layer), and
// Image > Rotate > "Rotate 90 Degrees Clockwise", which turns the picture
// clockwise on the screen. Ctrl+Z then gives the steps back one by one, in
// order, down to the file's pixels. A stroke saved with File > Save and
// then taken back leaves a picture that is not the one in the file:
// closing its view asks first. A stroke drawn before Image > Invert stays
// on the inverted picture when a stroke drawn after it is taken back, as
// do a stroke drawn before Image > Adjust Colours... was answered with OK
// and a stroke drawn before the undo list was cleared. A stroke taken back
// and redone gives the very pixels back, the stroke it crosses included.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

uint32_t Negative(uint32_t rgb) { return ~rgb & 0xFFFFFF; }

// The toolbar's Fill Layer button and paint-mode selector, and the rows of
// the mode menu used.
constexpr int kFillLayerX = 510, kModeMenuX = 615;
constexpr int kPaintingRow = 0, kNegativeRow = 18;  // mode menu, then its "Painting" list
// File > Save, Image > Invert, and the toolbar's undo list, whose last
// row (Clear Undo List) stands this far above its bottom.
constexpr int kSaveRow = 4;
constexpr int kInvertRow = 3;
// Image > Adjust Colours... (below two separators), and its requester's
// OK button from the requester's left and bottom.
constexpr int kAdjustColoursRow = 8, kSeparatorsAbove = 2;
constexpr int kRequesterOkX = 60, kRequesterOkFromBottom = 22;
constexpr int kUndoListX = 854, kClearRowFromBottom = 11;

// The two strokes: rows of the image, well inside it.
constexpr int kStroke1Y = 12, kStroke2Y = 44, kStrokeFromX = 10, kStrokeToX = 70;

class UndoSteps : public EditingSteps {
 protected:
  void Stroke(int y) { EditingSteps::Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, y}, {kStrokeToX, y}); }
  // A second stroke after a whole-picture step, taken back with Ctrl+Z: the
  // view shows `expected` again. The first stroke is painted again from the
  // history: its soft rim may round a step otherwise than when it was drawn.
  void SecondStrokeTakenBack(const Picture &expected, const char *shot) {
    Step step("a second stroke, taken back with Ctrl+Z");
    Stroke(kStroke2Y);
    ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke2Y) == kPaint; });
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(SamePixels(WaitShown(expected, 8), expected, 8)) << "the picture with the first stroke";
    Screenshot(shot);
  }
};

TEST_F(UndoSteps, AClockwiseTurnAfterStrokesAndAFillIsTakenBack) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    Screenshot("1-opened");
  }
  std::vector<Picture> before{opened};
  {
    Step step("two strokes");
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(kStroke1Y);
    before.push_back(ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; }));
    Stroke(kStroke2Y);
    before.push_back(ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke2Y) == kPaint; }));
    EXPECT_EQ(before.back().At(40, kStroke1Y), kPaint);
    EXPECT_EQ(before.back().At(20, 30), kQuadrant[2]) << "between the strokes";
    Screenshot("2-strokes");
  }
  {
    // The filter: Negative from the mode menu's "Painting" list (the
    // picture does not change), then Fill Layer.
    Step step("Negative and Fill Layer");
    PickFromList(kModeMenuX, look::kToolRowY, kPaintingRow, kNegativeRow, "3-mode-menu");
    before.push_back(ShownOnce(kW, kH, [](const Picture &) { return true; }));
    EXPECT_EQ(before.back(), before[2]) << "choosing a mode changed the picture";
    input.Click(kFillLayerX, look::kToolRowY);
    Picture negative = before[2];
    for (uint32_t &rgb : negative.rgb) rgb = Negative(rgb);
    before.push_back(ShownOnce(kW, kH, [&](const Picture &p) {
      return p.At(20, 25) == negative.At(20, 25) && p.At(60, 45) == negative.At(60, 45);
    }));
    // The strokes are painted again from the history before the fill: their
    // soft rims may round a step otherwise.
    ASSERT_TRUE(SamePixels(before.back(), negative, 2)) << "the fill shows the negative";
    Screenshot("4-filled");
  }
  {
    // Image > Rotate > Rotate 90 Degrees Clockwise: 60 x 80, the picture's
    // left column (read upwards) across the top.
    Step step("rotate clockwise");
    PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kClockwiseRow, "5-rotate-menu");
    // The view's title tells the new size.
    ASSERT_TRUE(windows.WaitFor(kViewTitle + " - 60x80")) << "the picture did not turn";
    EXPECT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
    Screenshot("6-turning");
    const Picture filled = before.back();
    // The view centres the turned picture in its canvas: its top left is
    // the first pixel of the colour the file's bottom left turns into.
    const WindowInfo turnedView = *windows.Find(kViewTitle);
    const Picture window = pixels.Grab(turnedView);
    Point corner{-1, -1};
    for (int y = 0; y < window.height && corner.x < 0; ++y)
      for (int x = 0; x < window.width && corner.x < 0; ++x)
        if (window.At(x, y) == filled.At(0, kH - 1)) corner = {x, y};
    ASSERT_GE(corner.x, 0) << "the turned picture is not shown";
    const Picture turned = window.Crop(Box{corner.x, corner.y, kH, kW});
    ASSERT_EQ(turned.width, kH);
    ASSERT_EQ(turned.height, kW);
    for (int y = 0; y < kW; ++y)
      for (int x = 0; x < kH; ++x)
        ASSERT_EQ(turned.At(x, y), filled.At(y, kH - 1 - x)) << "turned clockwise, at " << x << "," << y;
    Screenshot("7-turned");
  }
  // Ctrl+Z, step by step: the turn, the fill and the mode, the second
  // stroke, the first. The mode was chosen with the layer waiting to be
  // redrawn (it showed with the fill), so once the fill is taken back it
  // shows on the strokes until it too is taken back: those two presses are
  // checked together. Strokes come back from the history: their soft rims
  // may round a step otherwise than when they were painted.
  {
    // The keys go to the window the user works in: its title bar clicked.
    const auto shown = windows.Find(kViewTitle);
    ASSERT_TRUE(shown);
    input.Click(shown->box.x + 40, shown->box.y + 8);
  }
  const struct {
    int presses;
    size_t back_to;
    const char *what;
  } undos[] = {{1, 4, "the filled picture"}, {2, 2, "the strokes"}, {1, 1, "the first stroke"},
               {1, 0, "the file's pixels"}};
  for (const auto &u : undos) {
    Step step(std::string("Ctrl+Z back to ") + u.what);
    for (int i = 0; i < u.presses; ++i) input.Chord({XK_Control_L, XK_z});
    const Picture &want = before[u.back_to];
    const Picture got = WaitShown(want, 8);
    EXPECT_TRUE(SamePixels(got, want, u.back_to == 0 ? 0 : 8)) << "the picture from before the step";
    Screenshot("8-undo-to-" + std::to_string(u.back_to));
    if (::testing::Test::HasFailure()) break;
  }
}

TEST_F(UndoSteps, AStrokeSavedAndThenTakenBackIsAskedAboutOnClose) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  Stroke(kStroke1Y);
  ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; });
  {
    Step step("File > Save");
    const std::filesystem::path file = folder.Path(kViewTitle);
    const auto written = std::filesystem::last_write_time(file);
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveRow)) << "no File > Save";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::last_write_time(file) != written; })) << "not saved";
  }
  {
    Step step("Ctrl+Z takes the stroke back");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(SamePixels(WaitShown(opened, 0), opened)) << "the file's pixels as opened";
    Screenshot("1-stroke-taken-back");
  }
  Step step("the view's close box");
  const auto shown = windows.Find(kViewTitle);
  ASSERT_TRUE(shown);
  input.Click(shown->box.Right() - 14, shown->box.y + 10);
  const auto question = MessageBox();
  ASSERT_TRUE(question) << "the close did not ask about the picture that is not the one saved";
  ASSERT_TRUE(pixels.WaitSettled(question->box));
  Screenshot("2-asked");
  EXPECT_TRUE(windows.Find(kViewTitle)) << "the view closed before the answer";
}

TEST_F(UndoSteps, AStrokeBeforeImageInvertStaysWhenTheStrokeAfterItIsTakenBack) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  Stroke(kStroke1Y);
  ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; });
  Picture inverted;
  {
    Step step("Image > Invert");
    PickRow(kImageMenuX, look::kMenuRowY, kInvertRow, 0, "1-image-menu");
    inverted = ShownOnce(kW, kH, [](const Picture &p) { return p.At(20, 40) == Negative(kQuadrant[2]); });
    EXPECT_EQ(inverted.At(40, kStroke1Y), kPaint) << "the stroke stays as it was drawn";
    Screenshot("2-inverted");
  }
  SecondStrokeTakenBack(inverted, "3-second-stroke-taken-back");
}

TEST_F(UndoSteps, AStrokeBeforeAnAppliedAdjustColoursStaysWhenTheStrokeAfterItIsTakenBack) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  Stroke(kStroke1Y);
  const Picture stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; });
  {
    Step step("Image > Adjust Colours..., OK with its settings as they come");
    PickRow(kImageMenuX, look::kMenuRowY, kAdjustColoursRow, kSeparatorsAbove, "1-image-menu");
    const auto requester = windows.WaitFor("Adjust Colours");
    ASSERT_TRUE(requester) << "no Adjust Colours requester";
    ASSERT_TRUE(pixels.WaitSettled(requester->box));
    Screenshot("2-requester");
    input.Click(requester->box.x + kRequesterOkX, requester->box.Bottom() - kRequesterOkFromBottom);
    ASSERT_TRUE(windows.WaitGone("Adjust Colours")) << "the requester stayed";
    EXPECT_TRUE(SamePixels(WaitShown(stroked, 8), stroked, 8)) << "the settings as they come change nothing";
  }
  SecondStrokeTakenBack(stroked, "3-second-stroke-taken-back");
}

TEST_F(UndoSteps, AStrokeBeforeTheUndoListWasClearedStaysWhenTheStrokeAfterItIsTakenBack) {
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  Stroke(kStroke1Y);
  const Picture stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; });
  {
    Step step("the undo list's Clear Undo List");
    input.Click(kUndoListX, look::kToolRowY);
    const auto list = menus.WaitFor(0);
    ASSERT_TRUE(list) << "the undo list did not open";
    ASSERT_TRUE(pixels.WaitSettled(*list));
    input.MoveTo(list->x + 40, list->Bottom() - kClearRowFromBottom);
    Screenshot("1-undo-list");
    input.Click(list->x + 40, list->Bottom() - kClearRowFromBottom);
    ASSERT_TRUE(menus.WaitClosed());
  }
  SecondStrokeTakenBack(stroked, "2-second-stroke-taken-back");
}

// A stroke crossing the one before it, taken back with Ctrl+Z, leaves the
// very pixels the first stroke showed as it was drawn, soft rim and all;
// Edit > Redo gives the very pixels of the crossing stroke again.
TEST_F(UndoSteps, AStrokeTakenBackAndRedoneGivesTheVeryPixelsBack) {
  constexpr int kEditMenuX = 61, kRedoRow = 1;
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  const Point origin = pixels.ViewOrigin(view, kW);
  EditingSteps::Stroke(origin, {kStrokeFromX, 20}, {kStrokeToX, 28});
  const Picture first = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, 24) == kPaint; });
  EditingSteps::Stroke(origin, {kStrokeFromX, 50}, {kStrokeToX, 8});
  const Picture crossed = ShownOnce(kW, kH, [](const Picture &p) { return p.At(kStrokeFromX + 2, 49) == kPaint; });
  Screenshot("1-crossing-strokes");
  {
    Step step("Ctrl+Z");
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    const Picture back = WaitShown(first, 0);
    EXPECT_TRUE(SamePixels(back, first, 0)) << "the first stroke as it was drawn";
    Screenshot("2-taken-back");
  }
  {
    Step step("Edit > Redo");
    PickRow(kEditMenuX, look::kMenuRowY, kRedoRow, 0, "3-edit-menu");
    const Picture again = WaitShown(crossed, 0);
    EXPECT_TRUE(SamePixels(again, crossed, 0)) << "the crossing stroke as it was drawn";
  }
}

}  // namespace
