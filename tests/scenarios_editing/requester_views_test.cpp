// Requesters with a view of their own (Image > Adjust Colours..., Image >
// Crop...) on a picture too big for its view, worked as a user works them
// on a private X server, every input by XTest: the preview shows in the
// picture's own view (drawn smaller) as well as in the requester's, and
// turning the preview off, then Cancel, show the picture there just as it
// was before the requester opened; once the requester is gone, the
// toolbar's zoom field shows the zoom of the picture's view again, not that
// of the requester's; the crop requester's zoom field shows the zoom of its
// own view from the start.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;

// The picture: the four quadrant colours, each 320 x 240, which its view
// shows at half size.
constexpr int kW = 640, kH = 480, kShownW = kW / 2, kShownH = kH / 2;
constexpr int kHalfZoom = 50;
constexpr const char *kName = "wide.png";

// Image menu: Crop... and Adjust Colours... are its eighth and ninth rows,
// below two separators.
constexpr int kCropRow = 7, kAdjustColoursRow = 8, kSeparatorsAbove = 2;
// The requester, from its top left: the Brightness and Saturation fields,
// the preview's eye button, a part of its own preview; its Cancel button
// from its right and bottom.
constexpr Point kBrightnessField{120, 133}, kSaturationField{120, 112}, kEyeButton{330, 41};
constexpr Box kPreviewPart{210, 62, 300, 200};
constexpr int kCancelFromRight = 150, kCancelFromBottom = 22;
// The toolbar's zoom field with the zoom-out button before it.
constexpr Box kZoomField{296, 20, 56, 20};
// The crop requester, from its top left: its zoom buttons and the inside
// of its zoom field.
constexpr Point kCropZoomIn{24, 86}, kCropZoomOut{44, 86};
constexpr Box kCropZoomField{57, 79, 40, 13};

Picture Quadrants() {
  Picture p;
  p.width = kW;
  p.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.rgb.push_back(quadrants::kQuadrant[(y >= kH / 2) * 2 + (x >= kW / 2)]);
  return p;
}

class RequesterViews : public EditingSteps {
 protected:
  Box At(const Box &inRequester) const {
    return requester.box.Inside(inRequester.x, inRequester.y, inRequester.w, inRequester.h);
  }
  Point At(Point inRequester) const { return {requester.box.x + inRequester.x, requester.box.y + inRequester.y}; }
  // Whether the box shows `want` (once it stops changing) within the
  // bounded wait.
  bool Shows(const Box &box, const Picture &want) {
    return WaitUntil([&] { return pixels.Grab(box) == want && pixels.WaitSettled(box, Ms(300), Ms(2000)); });
  }
  bool ShowsOtherThan(const Box &box, const Picture &was) {
    return WaitUntil([&] { return pixels.Grab(box) != was && pixels.WaitSettled(box, Ms(300), Ms(2000)); });
  }
  // Starts the program with the picture and waits until its view shows
  // it at half size: where (`shown`) and how (`before`).
  void OpenWide() {
    Step step("open a 640 x 480 picture");
    ASSERT_TRUE(Quadrants().Save(folder.Path(kName)));
    ASSERT_TRUE(StartAgreed({folder.Path(kName)}));
    ASSERT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kName);
      if (!now) return false;
      view = *now;
      before = pixels.ViewImage(view, kW, kH, kHalfZoom);
      return before.width == kShownW && before.height == kShownH &&
             before.At(kShownW / 4, kShownH / 4) == quadrants::kQuadrant[0] &&
             before.At(3 * kShownW / 4, 3 * kShownH / 4) == quadrants::kQuadrant[3];
    })) << "the view does not show the picture at half size";
    ASSERT_TRUE(pixels.WaitSettled(view.box));
    const Point origin = pixels.ViewOrigin(view, kShownW);
    shown = Box{origin.x, origin.y, kShownW, kShownH};
    before = pixels.Grab(shown);
  }
  // The Image menu's row `row`, once the requester titled `title` is drawn.
  void OpenRequester(int row = kAdjustColoursRow, const std::string &title = "Adjust Colours") {
    PickRow(kImageMenuX, look::kMenuRowY, row, kSeparatorsAbove, "1-image-menu");
    const auto opened = windows.WaitFor(title);
    ASSERT_TRUE(opened) << "no " << title << " requester";
    requester = *opened;
    ASSERT_TRUE(pixels.WaitSettled(requester.box));
  }
  // The Adjust Colours requester's Cancel.
  void Cancel() {
    input.Click(requester.box.Right() - kCancelFromRight, requester.box.Bottom() - kCancelFromBottom);
    ASSERT_TRUE(windows.WaitGone("Adjust Colours")) << "the requester stayed";
  }
  WindowInfo requester;
  Box shown;
  Picture before;
};

TEST_F(RequesterViews, ThePictureShownSmallerComesBackWithThePreviewOffAndOnCancel) {
  ASSERT_NO_FATAL_FAILURE(OpenWide());
  Box uncovered;
  Picture plainPreview;
  {
    Step step("Image > Adjust Colours...");
    ASSERT_NO_FATAL_FAILURE(OpenRequester());
    plainPreview = pixels.Grab(At(kPreviewPart));
    // The part of the picture's view left of the requester.
    uncovered = Box{shown.x, shown.y, requester.box.x - shown.x, shown.h};
    ASSERT_FALSE(uncovered.Empty()) << "the requester hides the whole view";
  }
  const Picture uncoveredBefore = before.Crop(Box{0, 0, uncovered.w, uncovered.h});
  {
    Step step("brightness 30, taken by a click in the next field");
    input.Click(At(kBrightnessField));
    input.Chord({XK_Control_L, XK_a});
    ASSERT_TRUE(input.Type("30"));
    input.Click(At(kSaturationField));
    EXPECT_TRUE(ShowsOtherThan(At(kPreviewPart), plainPreview)) << "the requester shows no preview";
    EXPECT_TRUE(ShowsOtherThan(uncovered, uncoveredBefore)) << "the picture's view shows no preview";
    Screenshot("2-previewed");
  }
  {
    Step step("the preview off, then on again");
    input.Click(At(kEyeButton));
    EXPECT_TRUE(Shows(At(kPreviewPart), plainPreview)) << "the requester still shows the preview";
    EXPECT_TRUE(Shows(uncovered, uncoveredBefore)) << "the picture's view still shows the preview";
    Screenshot("3-preview-off");
    input.Click(At(kEyeButton));
    EXPECT_TRUE(ShowsOtherThan(uncovered, uncoveredBefore)) << "the preview did not come back";
  }
  {
    Step step("Cancel");
    ASSERT_NO_FATAL_FAILURE(Cancel());
    EXPECT_TRUE(Shows(shown, before)) << "the picture's view still shows the preview after Cancel";
    Screenshot("4-cancelled");
  }
}

TEST_F(RequesterViews, TheToolbarShowsTheZoomOfThePicturesViewAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenWide());
  // The field follows the view's zoom a little after the view shows.
  ASSERT_TRUE(pixels.WaitSettled(kZoomField, Ms(1500)));
  const Picture zoomBefore = pixels.Grab(kZoomField);
  {
    Step step("Image > Adjust Colours..., Cancel");
    ASSERT_NO_FATAL_FAILURE(OpenRequester());
    Screenshot("2-requester");
    ASSERT_NO_FATAL_FAILURE(Cancel());
  }
  {
    Step step("the toolbar's zoom field");
    // The field, uncovered, may show what it showed before for a moment
    // ere the zoom told while the requester was open reaches it.
    ASSERT_TRUE(pixels.WaitSettled(kZoomField, Ms(1500)));
    EXPECT_EQ(pixels.Grab(kZoomField), zoomBefore) << "the zoom field does not show the view's zoom";
    Screenshot("3-cancelled");
  }
}

TEST_F(RequesterViews, TheCropRequestersZoomFieldShowsItsViewsZoom) {
  ASSERT_NO_FATAL_FAILURE(OpenWide());
  Picture opened;
  {
    Step step("Image > Crop...");
    ASSERT_NO_FATAL_FAILURE(OpenRequester(kCropRow, "Crop"));
    opened = pixels.Grab(At(kCropZoomField));
    Screenshot("2-crop");
  }
  {
    Step step("out and in again with the requester's zoom buttons");
    // The view's zoom one step out and back: the field then shows it, as
    // it should have from the start.
    input.Click(At(kCropZoomOut));
    ASSERT_TRUE(ShowsOtherThan(At(kCropZoomField), opened)) << "zooming out changed nothing";
    const Picture out = pixels.Grab(At(kCropZoomField));
    input.Click(At(kCropZoomIn));
    ASSERT_TRUE(ShowsOtherThan(At(kCropZoomField), out)) << "zooming in changed nothing";
    Screenshot("3-out-and-in");
    EXPECT_EQ(pixels.Grab(At(kCropZoomField)), opened) << "the field showed another zoom than its view's";
  }
}

}  // namespace
