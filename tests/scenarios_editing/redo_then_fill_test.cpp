// A stroke taken back with Ctrl+Z and given again with Edit > Redo, then a
// second stroke and a flood fill, worked as a user works them on a private
// X server, every input by XTest. The redone stroke stays paint on its
// layer, as it was before it was taken back: the fill, which goes by the
// picture beneath the layer, paints the whole grey quadrant under and
// round the stroke, as it does where no stroke was ever taken back.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

constexpr uint32_t kPaint = look::kFirstRunPaint;
// The main window's Edit menu (its Redo row) and the fill tool's button.
constexpr int kEditMenuX = 61, kRedoRow = 1;
constexpr int kFillToolX = 220;
// The grey quadrant (the fixture's bottom right).
constexpr Box kGrey{kW / 2, kH / 2, kW / 2, kH / 2};

class RedoThenFill : public EditingSteps {
 protected:
  // The part of the view that shows the grey quadrant.
  Picture GreyShown() {
    const Point origin = pixels.ViewOrigin(view, kW);
    return pixels.Grab(Box{origin.x + kGrey.x, origin.y + kGrey.y, kGrey.w, kGrey.h});
  }
};

TEST_F(RedoThenFill, ARedoneStrokeStaysOnItsLayerAndTheFillPaintsRoundIt) {
  Picture opened;
  {
    Step step("open the file");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  }
  const Point origin = pixels.ViewOrigin(view, kW);
  {
    Step step("a stroke across the grey quadrant, taken back and given again");
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(origin, {45, 45}, {75, 45});
    const Picture stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(60, 45) == kPaint; });
    input.Click(view.box.x + 40, view.box.y + 8);  // the keys go to the view's window
    input.Chord({XK_Control_L, XK_z});
    WaitShown(opened, 0);
    ASSERT_TRUE(menus.Pick({kEditMenuX, look::kMenuRowY}, kRedoRow)) << "no Edit > Redo";
    const Picture redone = WaitShown(stroked, 8);
    ASSERT_TRUE(SamePixels(redone, stroked, 8)) << "the stroke did not come back";
  }
  {
    Step step("a second stroke across the red quadrant");
    Stroke(origin, {10, 12}, {30, 12});
    ShownOnce(kW, kH, [](const Picture &p) { return p.At(20, 12) == kPaint && p.At(60, 45) == kPaint; });
    Screenshot("strokes");
  }
  {
    Step step("a fill in the grey quadrant");
    const Picture fillTool = ButtonLook(kFillToolX);
    input.Click(kFillToolX, look::kToolRowY);
    ASSERT_TRUE(WaitUntil([&] { return ButtonLook(kFillToolX) != fillTool; })) << "the fill tool was not taken";
    input.Click(origin.x + 70, origin.y + 33);
    const bool whole = WaitUntil([&] { return GreyShown().Count(kPaint) == kGrey.w * kGrey.h; });
    Screenshot("filled");
    const Picture grey = GreyShown();
    EXPECT_TRUE(whole) << grey.width * grey.height - grey.Count(kPaint)
                       << " pixels of the grey quadrant keep another colour round the redone stroke";
    EXPECT_EQ(pixels.At(origin.x + 20, origin.y + 40), kQuadrant[2]) << "the fill ran past the quadrant";
  }
}

}  // namespace
