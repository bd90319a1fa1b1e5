// A layer's transparency changed after the picture was saved, worked as a
// user works it on a private X server, every input by XTest: a stroke, the
// picture saved in the program's own format (which keeps each layer's
// transparency), the Transparency panel's Overall field set to 50 %; the
// view's close box then asks before the change is lost, and Cancel keeps
// the picture open as it is.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "scenarios_editing/adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The stroke, across the upper half of the picture.
constexpr int kFromX = 10, kToX = 70, kStrokeY = 15;
// The Transparency panel's Overall field, from the panel window's top left.
constexpr int kOverallX = 95, kOverallY = 68;
const std::string kSavedTitle = "faded.vls - ";

class LayerSettingsClose : public editing::AdjustSteps {};

TEST_F(LayerSettingsClose, ClosingAfterATransparencyChangeAsksAndCancelKeepsIt) {
  Picture opened;
  Picture stroked;
  {
    Step step("open the file; a stroke; saved in the program's own format");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(pixels.ViewOrigin(view, kW), {kFromX, kStrokeY}, {kToX, kStrokeY});
    stroked = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kStrokeY) == kPaint; });
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("faded.vls"), "1-named"));
    ASSERT_TRUE(windows.WaitFor(kSavedTitle)) << "the view does not name the saved file";
  }
  WindowInfo saved;
  {
    Step step("the layer at 50 % transparency");
    const auto panel = windows.Find("Transparency");
    ASSERT_TRUE(panel) << "no Transparency panel";
    input.Click(panel->box.x + kOverallX, panel->box.y + kOverallY);
    input.Chord({XK_Control_L, XK_a});
    ASSERT_TRUE(input.Type("50"));
    input.Tap(XK_Return);
    // The stroke fades towards the picture under it.
    ASSERT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kSavedTitle);
      if (!now) return false;
      saved = *now;
      const uint32_t shown = pixels.ViewImage(saved, kW, kH).At(40, kStrokeY);
      return shown != kPaint && shown != opened.At(40, kStrokeY);
    })) << "the stroke did not fade";
    ASSERT_TRUE(pixels.WaitSettled(saved.box));
    Screenshot("2-faded");
  }
  {
    Step step("the view's close box asks; Cancel keeps the view");
    const Picture faded = pixels.ViewImage(windows.Now(saved), kW, kH);
    input.Click(saved.box.Right() - 14, saved.box.y + 10);
    const auto asked = MessageBox();
    ASSERT_TRUE(asked) << "the view closed without asking";
    ASSERT_TRUE(pixels.WaitSettled(asked->box));
    Screenshot("3-asked");
    input.Tap(XK_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !windows.Now(*asked).viewable; })) << "the question stayed";
    const auto still = windows.Find(kSavedTitle);
    ASSERT_TRUE(still) << "Cancel closed the view";
    EXPECT_TRUE(SamePixels(pixels.ViewImage(*still, kW, kH), faded)) << "the picture changed";
  }
}

}  // namespace
