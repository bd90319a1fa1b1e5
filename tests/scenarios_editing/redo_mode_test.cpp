// A stroke, then the layer's mode changed to Gaussian Blur from the mode
// menu and a blurring stroke after it, worked as a user works them on a
// private X server, every input by XTest. Ctrl+Z twice takes the blurring
// stroke and the mode back, and Edit > Redo twice gives them again: the
// picture is then the one before the undos, the first stroke still
// painted, not blurred away into the picture beneath it. Taken back once
// more, both steps are named in the toolbar's list of steps to redo, and
// its second row redoes both.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The mode menu on the toolbar, its Blur list and that list's Gaussian
// Blur; the main window's Edit menu and its Redo row.
constexpr int kModeMenuX = 615, kBlurRow = 3, kGaussianBlurRow = 1;
// The mode menu's label, which names the current layer's mode.
constexpr Box kModeLabel{605, 23, 180, 15};
constexpr int kEditMenuX = 61, kRedoRow = 1;
// The toolbar's button that opens the list of steps to redo.
constexpr int kRedoListX = 888;

class RedoMode : public EditingSteps {
 protected:
  // Whether the edge between the red and the green quadrant shows blurred
  // in the rows the blurring stroke went along.
  static bool EdgeBlurred(const Picture &p) { return p.At(39, 15) != kQuadrant[0] || p.At(40, 15) != kQuadrant[1]; }
  // Ctrl+Z twice: the blurring stroke, then the mode change, taken back.
  void TakeBothBack(const Picture &stroked) {
    ASSERT_NO_FATAL_FAILURE(CtrlZ("first-undo"));
    WaitShown(stroked, 8);
    ASSERT_NO_FATAL_FAILURE(CtrlZ("second-undo"));
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    WaitShown(stroked, 8);
  }
  void CtrlZ(const std::string &shot) {
    ASSERT_TRUE(ActivateView());
    input.Chord({XK_Control_L, XK_z});
    Screenshot(shot);
  }
};

TEST_F(RedoMode, AStrokeBeforeAModeChangeStaysPaintedThroughUndoAndRedo) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  }
  const Point origin = pixels.ViewOrigin(view, kW);
  Picture stroked;
  {
    Step step("a stroke across the grey quadrant");
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(origin, {45, 45}, {75, 45});
    stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(60, 45) == kPaint; });
    ASSERT_FALSE(HasFailure());
  }
  Picture blurred;
  {
    Step step("Gaussian Blur from the mode menu, and a stroke down the red and green quadrants' edge");
    const Picture paintLabel = pixels.Grab(kModeLabel);
    PickFromList(kModeMenuX, look::kToolRowY, kBlurRow, kGaussianBlurRow, "1-mode-menu");
    // The layer has taken the mode once the label names it.
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(kModeLabel) != paintLabel; })) << "the mode was not taken";
    ASSERT_TRUE(pixels.WaitSettled(kModeLabel));
    Stroke(origin, {40, 5}, {40, 25});
    blurred = ShownOnce(kW, kH, EdgeBlurred);
    ASSERT_FALSE(HasFailure());
    Screenshot("2-blurred");
    EXPECT_EQ(blurred.At(60, 45), kPaint) << "the first stroke went with the mode change";
  }
  {
    Step step("Ctrl+Z twice");
    ASSERT_NO_FATAL_FAILURE(TakeBothBack(stroked));
    ASSERT_FALSE(HasFailure()) << "the undos did not give back the stroked picture";
  }
  {
    Step step("Edit > Redo twice");
    ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kRedoRow)) << "no Edit > Redo";
    ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kRedoRow)) << "no Edit > Redo";
    const Picture redone = ShownOnce(kW, kH, EdgeBlurred);
    Screenshot("5-redone");
    EXPECT_EQ(redone.At(60, 45), kPaint) << "the first stroke is gone after the redos";
    EXPECT_TRUE(SamePixels(redone, blurred, 8)) << "the redos do not give back the picture before the undos";
  }
  {
    Step step("Ctrl+Z twice again");
    ASSERT_NO_FATAL_FAILURE(TakeBothBack(stroked));
    ASSERT_FALSE(HasFailure()) << "the undos did not give back the stroked picture";
  }
  // The list names both steps undone, the mode change first: its second
  // row is the blurring stroke, and choosing it redoes both.
  Step step("the toolbar's list of steps to redo, its second row");
  ASSERT_TRUE(menus.Pick({kRedoListX, look::kToolRowY}, 1)) << "no list of steps to redo";
  const Picture redone = ShownOnce(kW, kH, EdgeBlurred);
  Screenshot("6-redone-from-the-list");
  EXPECT_TRUE(SamePixels(redone, blurred, 8)) << "the list's second row does not redo both steps";
}

}  // namespace
