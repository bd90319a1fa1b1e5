// A painted layer through the native file, worked as a user works it on a
// private X server, every input by XTest: a stroke on the picture's paint
// layer, the picture saved in the program's own format and closed, the
// file handed to the program from the command line; a second stroke on the
// reopened picture taken back with Ctrl+Z leaves the first one, which the
// file holds, where it was; a copy of the file cut short by a few bytes,
// handed over the same way, is called damaged in a box that names it,
// never opened as if whole without the layer its end held.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <functional>
#include <string>

#include "scenarios_editing/adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

// The strokes: across the upper half of the picture, then across its
// lower half.
constexpr int kFromX = 10, kToX = 70, kSavedY = 15, kLaterY = 44;
const std::string kReopenedTitle = "painted.vls - ";

class PaintedLayerReopen : public editing::AdjustSteps {
 protected:
  // The reopened picture as its view shows it once `ready` holds.
  Picture Reopened(const std::function<bool(const Picture &)> &ready) {
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] {
      const auto now = windows.Find(kReopenedTitle);
      if (!now) return false;
      reopened = *now;
      shown = pixels.ViewImage(reopened, kW, kH);
      return shown.width == kW && shown.height == kH && ready(shown);
    })) << "the reopened view did not show the expected picture";
    return shown;
  }
  WindowInfo reopened;
};

TEST_F(PaintedLayerReopen, UndoingAStrokeOnTheReopenedFileKeepsTheSavedOne) {
  Picture opened;
  Picture saved, asOpened;
  {
    Step step("open the file; a stroke on its paint layer");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(pixels.ViewOrigin(view, kW), {kFromX, kSavedY}, {kToX, kSavedY});
    saved = ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kSavedY) == kPaint; });
    ASSERT_FALSE(HasFailure());
    Screenshot("1-stroked");
  }
  {
    Step step("saved in the program's own format and closed");
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("painted.vls"), "2-named"));
    ASSERT_NO_FATAL_FAILURE(CloseView(kReopenedTitle));
  }
  {
    Step step("the saved file from the command line shows the stroke");
    ASSERT_TRUE(ExitedWith(program.HandOver({folder.Path("painted.vls")})));
    ASSERT_TRUE(windows.WaitFor(kReopenedTitle)) << "the saved file did not open";
    // The rim of a stroke drawn live and of the same stroke composited from
    // the file may differ by a level.
    Reopened([&](const Picture &p) { return bool(SamePixels(p, saved, 1)); });
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(pixels.WaitSettled(reopened.box));
    asOpened = pixels.ViewImage(windows.Now(reopened), kW, kH);
    Screenshot("3-reopened");
  }
  {
    Step step("a second stroke, then Ctrl+Z");
    Stroke(pixels.ViewOrigin(reopened, kW), {kFromX, kLaterY}, {kToX, kLaterY});
    Reopened([](const Picture &p) { return p.At(40, kLaterY) == kPaint; });
    ASSERT_FALSE(HasFailure());
    Screenshot("4-second-stroke");
    ASSERT_TRUE(Activate(reopened));
    input.Chord({XK_Control_L, XK_z});
    const Picture undone = Reopened([](const Picture &p) { return p.At(40, kLaterY) != kPaint; });
    ASSERT_TRUE(pixels.WaitSettled(reopened.box));
    Screenshot("5-undone");
    EXPECT_TRUE(SamePixels(pixels.ViewImage(windows.Now(reopened), kW, kH), asOpened))
        << "the undo took more than the second stroke";
  }
}

TEST_F(PaintedLayerReopen, AFileCutShortOfItsLastLayerIsCalledDamaged) {
  {
    Step step("open the file; a stroke on its paint layer; saved in the program's own format and closed");
    Picture opened;
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    ASSERT_NO_FATAL_FAILURE(TakeDrawTool());
    Stroke(pixels.ViewOrigin(view, kW), {kFromX, kSavedY}, {kToX, kSavedY});
    ShownOnce(kW, kH, [](const Picture &p) { return p.At(40, kSavedY) == kPaint; });
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("painted.vls"), "1-named"));
    ASSERT_NO_FATAL_FAILURE(CloseView(kReopenedTitle));
  }
  // The paint layer's settings are the file's last bytes: a copy that
  // stopped short of them (a full stick, a broken transfer) lost the layer.
  const std::string cut = folder.Path("cut.vls");
  {
    std::error_code error;
    std::filesystem::copy_file(folder.Path("painted.vls"), cut, error);
    ASSERT_FALSE(error) << error.message();
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 40, error);
    ASSERT_FALSE(error) << error.message();
  }
  Step step("the cut copy from the command line: a box says it is damaged");
  ASSERT_TRUE(ExitedWith(program.HandOver({cut})));
  const auto box = windows.WaitFor("Image File Error");
  ASSERT_TRUE(box) << "the cut file opened without a word";
  ASSERT_TRUE(pixels.WaitSettled(box->box));
  EXPECT_TRUE(windows.Visible(windows.Now(*box)));
  Screenshot("2-damaged");
  input.Tap(XK_Return);
  EXPECT_TRUE(windows.WaitGone("Image File Error")) << "the box stayed";
}

}  // namespace
