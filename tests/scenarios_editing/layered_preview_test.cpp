// A whole-image requester's preview on a picture with a layer over it,
// worked as a user works it on a private X server, every input by XTest:
// the picture opened, its layer filled with the paint colour (Fill Layer),
// Image > Adjust Colours... opened with its settings as they come: the
// requester's preview shows the picture as it stands, the filled layer
// over it, not the picture beneath the layer, and so does the unprocessed
// picture shown with the preview turned off; after Cancel the view shows
// the layer as before.
#include <gtest/gtest.h>

#include "adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// Image menu: Adjust Colours... its ninth row, below two separators.
constexpr int kAdjustColoursRow = 8, kSeparatorsAbove = 2;
// The requester's Cancel button from its right and bottom. Its preview
// column spans from kColumnLeft to kColumnFromRight from its right, and
// holds the eye button kEyeFromCentre left of the column's centre,
// kEyeFromTop below the requester's top.
constexpr int kCancelFromRight = 150, kCancelFromBottom = 22;
constexpr int kColumnLeft = 201, kColumnFromRight = 11, kEyeFromCentre = 53, kEyeFromTop = 38;

Point EyeButton(const Box &requester) {
  const int centre = (requester.x + kColumnLeft + requester.Right() - kColumnFromRight) / 2;
  return {centre - kEyeFromCentre, requester.y + kEyeFromTop};
}

// The picture with its layer filled: the paint colour all over.
bool Filled(const Picture &p) {
  return p.width == kW && p.height == kH && p.Count(kPaint) == kW * kH;
}

class LayeredPreview : public AdjustSteps {};

TEST_F(LayeredPreview, ThePreviewShowsTheLayerOverThePicture) {
  Picture opened;
  {
    Step step("open the file; Fill Layer with the paint colour");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    input.Click(kFillLayerX, look::kToolRowY);
    const Picture filled = ShownOnce(kW, kH, Filled);
    ASSERT_TRUE(Filled(filled)) << "the layer was not filled with the paint colour";
    Screenshot("1-filled");
  }
  WindowInfo requester;
  {
    Step step("Image > Adjust Colours...");
    PickRow(kImageMenuX, look::kMenuRowY, kAdjustColoursRow, kSeparatorsAbove, "2-image-menu");
    const auto opened = windows.WaitFor("Adjust Colours");
    ASSERT_TRUE(opened) << "no Adjust Colours requester";
    requester = *opened;
    ASSERT_TRUE(pixels.WaitSettled(requester.box));
  }
  {
    Step step("the requester's preview shows the filled layer");
    // Its view shows the whole picture at 100 %: every pixel of it in the
    // paint colour, none in the colours beneath the layer.
    int painted = 0;
    EXPECT_TRUE(WaitUntil([&] {
      const Picture shown = pixels.Grab(windows.Now(requester).box);
      painted = shown.Count(kPaint);
      return painted >= kW * kH && shown.Count(kQuadrant[0]) == 0 &&
             pixels.WaitSettled(requester.box, Ms(300), Ms(2000));
    })) << "the preview shows " << painted << " pixels of the layer, not the whole picture under it";
    Screenshot("3-preview");
  }
  {
    Step step("the preview turned off");
    // The button shows itself let go before the picture is looked at, and
    // the picture has then stayed still for a second.
    const Point at = EyeButton(windows.Now(requester).box);
    const Box eye{at.x - 8, at.y - 8, 16, 16};
    const Picture pressed = pixels.Grab(eye);
    input.Click(eye.Centre());
    ASSERT_TRUE(WaitUntil([&] { return !SamePixels(pixels.Grab(eye), pressed, 0); })) << "the eye button did not turn off";
    int painted = 0, beneath = 0;
    EXPECT_TRUE(WaitUntil([&] {
      if (!pixels.WaitSettled(requester.box, Ms(1000), Ms(4000))) return false;
      const Picture shown = pixels.Grab(windows.Now(requester).box);
      painted = shown.Count(kPaint);
      beneath = shown.Count(kQuadrant[0]);
      return painted >= kW * kH && beneath == 0;
    })) << "with the preview off the requester shows " << beneath << " pixels beneath the layer";
    Screenshot("4-preview-off");
  }
  {
    Step step("Cancel");
    input.Click(requester.box.Right() - kCancelFromRight, requester.box.Bottom() - kCancelFromBottom);
    ASSERT_TRUE(windows.WaitGone("Adjust Colours")) << "the requester stayed";
    EXPECT_TRUE(Filled(ShownOnce(kW, kH, Filled))) << "the view does not show the layer after Cancel";
    Screenshot("5-cancelled");
  }
}

}  // namespace
