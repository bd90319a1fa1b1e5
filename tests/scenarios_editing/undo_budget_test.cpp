// The undo budget as a new user meets it, on a private X server, every
// input by XTest: with the budget a fresh per-user folder starts with (one
// picture the size of the image), two strokes, a Gaussian Blur filled over
// the layer and a Multiply stroke leave Ctrl+Z unable to reach the strokes.
// The Ctrl+Z that reaches them says why, once; the toolbar's undo list shows
// where undo ends; the strokes stay.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The toolbar's Fill Layer button, the paint-mode selector and the undo
// list's arrow; the rows of the mode menu used.
constexpr int kFillLayerX = 510, kModeMenuX = 615, kUndoListX = 854;
constexpr int kPaintingRow = 0, kMultiplyRow = 3;  // mode menu, then its "Painting" list
constexpr int kBlurRow = 3, kGaussianRow = 1;      // mode menu, then its "Blur" list
// The strokes: two in the paint mode, the third in Multiply.
constexpr int kStroke1Y = 12, kStroke2Y = 44, kStroke3Y = 28, kStrokeFromX = 10, kStrokeToX = 70;
// More presses than the steps after the strokes could take.
constexpr int kMostPresses = 8;

// The rows of text in a menu: bands of rows with dark pixels in them.
int TextRows(const Picture &menu) {
  const auto dark = [](uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; };
  int rows = 0;
  bool inText = false;
  for (int y = 3; y < menu.height - 3; ++y) {
    bool any = false;
    for (int x = 3; x < menu.width - 3 && !any; ++x) any = dark(menu.At(x, y));
    rows += any && !inText;
    inText = any;
  }
  return rows;
}

class UndoBudget : public EditingSteps {
 protected:
  void Stroke(int y) { EditingSteps::Stroke(pixels.ViewOrigin(view, kW), {kStrokeFromX, y}, {kStrokeToX, y}); }
};

TEST_F(UndoBudget, CtrlZSaysOnceThatTheBudgetEndsUndoAndTheListShowsWhere) {
  Picture opened, stroked;
  {
    Step step("open the file and draw two strokes");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(kStroke1Y);
    ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke1Y) == kPaint; });
    Stroke(kStroke2Y);
    stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStroke2Y) == kPaint; });
    ASSERT_EQ(stroked.At(40, kStroke1Y), kPaint);
    Screenshot("1-strokes");
  }
  {
    Step step("Gaussian Blur from the mode menu, then Fill Layer");
    PickFromList(kModeMenuX, look::kToolRowY, kBlurRow, kGaussianRow, "2-mode-menu");
    input.Click(kFillLayerX, look::kToolRowY);
    // The blur softens the strokes' edges.
    ShownOnce(kW, kH, [&](const Picture &p) { return p.At(40, kStroke1Y - 3) != stroked.At(40, kStroke1Y - 3); });
    Screenshot("3-blurred");
  }
  Picture multiplied;
  {
    Step step("Multiply from the mode menu, and a stroke");
    PickFromList(kModeMenuX, look::kToolRowY, kPaintingRow, kMultiplyRow, "4-mode-menu");
    // The layer's new mode is drawn before the stroke, as a user sees it
    // before painting on.
    ASSERT_TRUE(pixels.WaitSettled(windows.Find(kViewTitle)->box));
    const Picture blurred = pixels.ViewImage(*windows.Find(kViewTitle), kW, kH);
    Stroke(kStroke3Y);
    multiplied = ShownOnce(kW, kH, [&](const Picture &p) { return p.At(40, kStroke3Y) != blurred.At(40, kStroke3Y); });
    Screenshot("5-multiplied");
  }
  {
    Step step("Ctrl+Z until it reaches the strokes: told why");
    std::optional<WindowInfo> told;
    ASSERT_NO_FATAL_FAILURE(CtrlZUntilTold(kMostPresses, Ms(2000), &told));
    ASSERT_TRUE(told) << "undo stopped without a word";
    ASSERT_NO_FATAL_FAILURE(AnswerTold(*told, "6-told"));
  }
  {
    Step step("another Ctrl+Z says nothing more; the strokes stay");
    ASSERT_NO_FATAL_FAILURE(ExpectCtrlZSaysNothingMore());
    const Picture now = pixels.ViewImage(*windows.Find(kViewTitle), kW, kH);
    EXPECT_EQ(now.At(40, kStroke2Y), kPaint) << "the second stroke went";
    EXPECT_EQ(now.At(40, kStroke1Y), kPaint) << "the first stroke went";
  }
  Step step("the undo list shows where undo ends");
  input.Click(kUndoListX, look::kToolRowY);
  const auto list = menus.WaitFor(0);
  ASSERT_TRUE(list) << "the undo list did not open: nothing shows where undo ends";
  ASSERT_TRUE(pixels.WaitSettled(*list));
  Screenshot("7-undo-list");
  // Nothing is left to undo: above the list's two commands (Release Memory,
  // Clear Undo List) its one other row is the note of where undo ends.
  EXPECT_EQ(TextRows(pixels.Grab(*list)), 3) << "the list shows no note of where undo ends";
  input.Tap(XK_Escape);
  EXPECT_TRUE(menus.WaitClosed());
}

}  // namespace
