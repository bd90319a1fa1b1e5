// Image > Show Grid draws the grid over the view, as the selection outline
// is drawn: lines on the columns and rows the tools snap to (16 pixels apart
// for a new user), white and black in runs of two, the picture untouched
// between them; choosing it again takes the lines away.
#include <gtest/gtest.h>

#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// Image menu: Show Grid, below three separators.
constexpr int kShowGridRow = 13, kShowGridSeparators = 3;
constexpr int kGrid = 16;

// What the grid makes of pixel (x, y) of the picture, when it is on a line.
bool OnGrid(int x, int y) { return x % kGrid == 0 || y % kGrid == 0; }
uint32_t GridPixel(int x, int y) { return ((x + y) >> 1) & 1 ? 0xFFFFFF : 0x000000; }

class ShowGrid : public EditingSteps {};

TEST_F(ShowGrid, TheGridShowsOnTheViewAndGoesAgain) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  }
  {
    Step step("Image > Show Grid");
    PickRow(kImageMenuX, look::kMenuRowY, kShowGridRow, kShowGridSeparators, "1-show-grid-menu");
    const Picture shown = ShownOnce(kW, kH, [](const Picture &p) { return p.At(kGrid, 5) != FixturePixel(kGrid, 5); });
    Screenshot("2-grid");
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(shown.At(x, y), OnGrid(x, y) ? GridPixel(x, y) : FixturePixel(x, y)) << x << "," << y;
  }
  Step step("Image > Show Grid again: the picture alone");
  PickRow(kImageMenuX, look::kMenuRowY, kShowGridRow, kShowGridSeparators, "3-hide-grid-menu");
  const Picture shown = ShownOnce(kW, kH, [](const Picture &p) { return p.At(kGrid, 5) == FixturePixel(kGrid, 5); });
  EXPECT_TRUE(SamePixels(shown, opened, 0)) << "the grid stayed";
  Screenshot("4-no-grid");
}

}  // namespace
