// The panels that follow the pointer over a picture, worked as a user
// works them: the Inspection panel's magnifier and colour and the
// Coordinates panel go on following the pointer while a stroke is drawn
// on the picture (every change of its pixels is no new picture to show
// from its top left), and after the button is let go.
#include <gtest/gtest.h>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;
using namespace scenario::quadrants;

// In the Inspection panel's window of the shipped layout (1024 x 768):
// the middle of the field that shows the colour under the pointer, and
// the Coordinates panel's text below it.
constexpr Point kColourField{124, 192};
// A point of the magnifier 8 image pixels above the pointer (it shows the
// picture six times larger).
constexpr Point kMagnifierTop{124, 55};
constexpr Box kCoordinatesText{51, 299, 146, 13};

class PointerPanels : public ProgramTest {
 protected:
  Point At(int x, int y) const { return {origin.x + x, origin.y + y}; }
  Point Magnifier() const { return {inspection.box.x + kMagnifierTop.x, inspection.box.y + kMagnifierTop.y}; }
  Point ColourField() const { return {inspection.box.x + kColourField.x, inspection.box.y + kColourField.y}; }
  Picture Coordinates() const {
    return pixels.Grab(Box{inspection.box.x + kCoordinatesText.x, inspection.box.y + kCoordinatesText.y,
                           kCoordinatesText.w, kCoordinatesText.h});
  }
  // Waits until the colour field shows `colour`; what it shows then.
  uint32_t WaitColour(uint32_t colour) {
    WaitUntil([&] { return pixels.At(ColourField()) == colour; });
    return pixels.At(ColourField());
  }

  WindowInfo view, inspection;
  Point origin;
};

TEST_F(PointerPanels, TheyFollowThePointerWhileAButtonIsHeld) {
  {
    Step step("open the picture and take the draw tool");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }));
    origin = pixels.ViewOrigin(view, kW);
    const auto found = windows.WaitFor("Inspection");
    ASSERT_TRUE(found);
    inspection = *found;
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
  }
  Picture atPress;
  {
    Step step("the pointer over the red quadrant, pressed there");
    input.MoveTo(At(10, 10));
    input.MoveTo(At(12, 12));
    ASSERT_EQ(WaitColour(kQuadrant[0]), kQuadrant[0]) << "the colour field does not follow the pointer";
    input.Press();
    ASSERT_TRUE(pixels.WaitSettled(Box{inspection.box.x + kCoordinatesText.x, inspection.box.y + kCoordinatesText.y,
                                       kCoordinatesText.w, kCoordinatesText.h}));
    atPress = Coordinates();
  }
  {
    Step step("dragged on into the green quadrant");
    for (int x = 16; x <= 60; x += 4) input.MoveTo(At(x, 12));
    const bool followed = WaitUntil([&] { return pixels.At(Magnifier()) == kQuadrant[1]; });
    Screenshot("dragging");
    EXPECT_TRUE(followed) << "the magnifier stayed at the press point";
    EXPECT_TRUE(WaitUntil([&] { return Coordinates() != atPress; })) << "the coordinates stayed at the press point";
  }
  {
    Step step("let go, then moved into the grey quadrant");
    input.Release();
    for (int y = 20; y <= 45; y += 5) input.MoveTo(At(60, y));
    const uint32_t shown = WaitColour(kQuadrant[3]);
    Screenshot("after");
    EXPECT_EQ(shown, kQuadrant[3]) << "the colour field stayed where the drag ended";
  }
}

}  // namespace
