// The button tool as a new user meets it on a private X server, every
// input by XTest: the tool picked in the toolbar, a button drawn on a
// picture, then dragged by its inside. The view shows the same button at
// its new place and the picture again where it stood; one Ctrl+Z takes the
// button away whole, so the history held one button, moved, not a second.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdint>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// The toolbar's button tool: the last of the tools, after the crop and
// position tools (the clone tool's button at 422, one every 20 pixels).
constexpr int kButtonToolX = 422 + 3 * 20;

// The button: from image pixel (8, 8) to (40, 32), then dragged by its
// middle 30 pixels right and 20 down. Its flat middle, 10 pixels in from
// its edges (the softness fades the rim), is compared where it stands.
constexpr Point kFrom{8, 8}, kTo{40, 32}, kBy{30, 20};
constexpr Box kMiddle{kFrom.x + 10, kFrom.y + 10, kTo.x - kFrom.x - 20, kTo.y - kFrom.y - 20};

class ButtonDrag : public ProgramTest {
 protected:
  Point At(Point image) const { return {origin.x + image.x, origin.y + image.y}; }
  Picture Shown() const { return pixels.ViewImage(view, kW, kH); }
  // Whether the view shows the picture with the button's middle `drawn`
  // at `at` (its top left), and the picture itself outside `around`.
  bool ShowsButton(const Picture &drawn, Point at, const Box &around) const {
    const Picture shown = Shown();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool middle = x >= at.x && x < at.x + kMiddle.w && y >= at.y && y < at.y + kMiddle.h;
        if (middle && shown.At(x, y) != drawn.At(x - at.x + kMiddle.x, y - at.y + kMiddle.y)) return false;
        const bool inside = x >= around.x && x < around.x + around.w && y >= around.y && y < around.y + around.h;
        if (!inside && shown.At(x, y) != FixturePixel(x, y)) return false;
      }
    return true;
  }
  bool ShowsFixture() const {
    const Picture shown = Shown();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (shown.At(x, y) != FixturePixel(x, y)) return false;
    return true;
  }

  WindowInfo view;
  Point origin;
};

TEST_F(ButtonDrag, AButtonDraggedByItsInsideMovesAndStaysOneStep) {
  {
    Step step("open the file");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }));
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    origin = pixels.ViewOrigin(view, kW);
  }
  {
    Step step("the button tool");
    const Picture before = ButtonLook(kButtonToolX);
    input.Click(kButtonToolX, look::kToolRowY);
    ASSERT_TRUE(WaitUntil([&] { return ButtonLook(kButtonToolX) != before; })) << "the tool's button did not go down";
    ASSERT_TRUE(Activate(view));
  }
  Picture drawn;
  {
    Step step("draw a button");
    input.Drag(At(kFrom), At(kTo), 8);
    const Box box{kFrom.x, kFrom.y, kTo.x - kFrom.x, kTo.y - kFrom.y};
    ASSERT_TRUE(WaitUntil([&] {
      drawn = Shown();
      return drawn.At(kFrom.x + box.w / 2, kFrom.y + box.h / 2) != FixturePixel(kFrom.x + box.w / 2, kFrom.y + box.h / 2);
    })) << "no button";
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    drawn = Shown();
    Screenshot("1-drawn");
    ASSERT_TRUE(ShowsButton(drawn, {kMiddle.x, kMiddle.y}, box)) << "the button is not where it was drawn";
  }
  {
    Step step("drag it by its inside");
    const Point middle{(kFrom.x + kTo.x) / 2, (kFrom.y + kTo.y) / 2};
    input.Drag(At(middle), At({middle.x + kBy.x, middle.y + kBy.y}), 8);
    const Box moved{kFrom.x + kBy.x, kFrom.y + kBy.y, kTo.x - kFrom.x, kTo.y - kFrom.y};
    EXPECT_TRUE(WaitUntil([&] { return ShowsButton(drawn, {kMiddle.x + kBy.x, kMiddle.y + kBy.y}, moved); }))
        << "the button is not shown whole at its new place, nor the picture where it stood";
    EXPECT_TRUE(pixels.WaitSettled(view.box));
    Screenshot("2-moved");
  }
  {
    Step step("one undo takes the button away");
    input.Chord({XK_Control_L, XK_z});
    EXPECT_TRUE(WaitUntil([&] { return ShowsFixture(); })) << "something of a button stayed";
    Screenshot("3-undone");
  }
}

}  // namespace
