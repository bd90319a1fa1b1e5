// A stroke begun on the picture at once after a menu command was chosen,
// as a quick user draws: the press that follows the click on the menu's
// row, made before the program has closed the menu, reaches the view and
// paints, every time.
#include <gtest/gtest.h>

#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// Image menu: Show Grid, below three separators: a command that opens no
// window. While the grid shows (every second time), strokes snap to its
// lines, 16 pixels apart.
constexpr int kShowGridRow = 13, kShowGridSeparators = 3;
// The rows the strokes go along, one for each command, on the grid's
// lines where it shows; the pixel checked lies on each stroke, off the
// grid's lines.
constexpr int kStrokeRows[] = {16, 48, 32, 56};
constexpr int kCheckColumn = 40;

class MenuThenStroke : public EditingSteps {};

TEST_F(MenuThenStroke, AStrokeRightAfterAMenuCommandPaints) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  }
  const Point origin = pixels.ViewOrigin(view, kW);
  for (const int row : kStrokeRows) {
    Step step("Image > Show Grid, then at once a stroke along row " + std::to_string(row));
    input.Click(kImageMenuX, look::kMenuRowY);
    const Box menu = MenuAt(0);
    const int rowY = RowY(menu, kShowGridRow, kShowGridSeparators);
    input.MoveTo(menu.x + 40, rowY);
    input.Click(menu.x + 40, rowY);
    Stroke(origin, {10, row}, {70, row});
    const bool painted = WaitUntil([&] { return pixels.At(origin.x + kCheckColumn, origin.y + row + 1) == kPaint; });
    Screenshot("row-" + std::to_string(row));
    ASSERT_TRUE(painted) << "the press after the menu command was lost";
    ASSERT_TRUE(menus.WaitClosed()) << "the menu stayed";
  }
}

}  // namespace
