// An Adjust layer through the native file, worked as a user works it on a
// private X server, every input by XTest: Adjust chosen from the mode
// menu, its exposure typed as 30 in the Mode Options panel and the layer
// filled, the picture saved in the program's own format, closed and opened
// again: the reopened picture shows the same pixels, and the panel shows 30.
// A new paint layer made in Adjust mode widens the panel's window for the
// settings.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

namespace fs = std::filesystem;

class AdjustLayer : public AdjustSteps {
 protected:
  // The Adjust settings' exposure field in the Inspection window as it
  // stands.
  Box ExposureField() {
    const auto panel = windows.Find("Inspection");
    if (!panel) return {};
    return Box{panel->box.Right() - kFieldFromRight, panel->box.y + kExposureFromTop - 8, 60, 16};
  }
  std::error_code ignored;
};

TEST_F(AdjustLayer, AnExposureOf30SurvivesTheNativeFile) {
  Picture opened;
  Box exposureField;
  {
    Step step("open the file; Adjust from the mode menu; Fill Layer");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    PickFromList(kModeMenuX, look::kToolRowY, kColourToneRow, kAdjustRow, "1-mode-menu");
    input.Click(kFillLayerX, look::kToolRowY);
    const auto panel = windows.Find("Inspection");
    ASSERT_TRUE(panel);
    input.Click(panel->box.x + kModeTabX, panel->box.y + kModeTabY);
    // The panel's window widens for the Adjust settings.
    WindowInfo widened;
    ASSERT_TRUE(WaitUntil([&] { return (widened = windows.Now(*panel)).box.w > panel->box.w; }))
        << "the Adjust settings are not shown";
    ASSERT_TRUE(pixels.WaitSettled(widened.box));
    exposureField = ExposureField();
    Screenshot("2-adjust");
  }
  Picture adjusted;
  {
    Step step("an exposure of 30 typed into the Mode Options panel");
    input.Click(exposureField.Centre());
    input.Chord({XK_Control_L, XK_a});
    input.Type("30\n");
    adjusted = ShownOnce(kW, kH, [&](const Picture &p) { return p.At(20, 15) != opened.At(20, 15); });
    Screenshot("3-exposed");
  }
  {
    Step step("File > Save As..., the program's own format");
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("adjusted.vls"), "6-named"));
    ASSERT_TRUE(windows.WaitFor("adjusted.vls - ")) << "the view does not name the saved file";
    ASSERT_TRUE(WaitUntil([&] { return fs::file_size(folder.Path("adjusted.vls"), ignored) > 0; })) << "nothing saved";
  }
  // The exposure field's text as it shows 30, once the panel is drawn
  // again where the requesters lay over it.
  int text30 = 0;
  ASSERT_TRUE(WaitUntil([&] { return (text30 = ExposureText()) > 10; })) << "no text in the exposure field";
  ASSERT_TRUE(pixels.WaitSettled(windows.Find("Inspection")->box));
  text30 = ExposureText();
  {
    // Closed, so that the panel shows the reopened picture's layer next.
    Step step("the saved picture closed");
    ASSERT_NO_FATAL_FAILURE(CloseView("adjusted.vls - "));
    Screenshot("7-closed");
  }
  {
    // A copy under another name, so that the picture opens anew rather
    // than bringing its view to the front.
    Step step("File > Open... a copy of the saved file");
    fs::copy_file(folder.Path("adjusted.vls"), folder.Path("reopened.vls"));
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
    const auto open = windows.WaitFor("Open Image");
    ASSERT_TRUE(open) << "no Open Image requester";
    AnswerFileRequester(open->box, kNameFieldFromBottom, folder.Path("reopened.vls"), "8-open");
    ASSERT_TRUE(windows.WaitGone("Open Image")) << "the requester stayed";
  }
  Step step("the reopened picture shows the same pixels, and the panel 30");
  const auto reopened = windows.WaitFor("reopened.vls - ");
  ASSERT_TRUE(reopened) << "the saved file did not open";
  Picture shown;
  EXPECT_TRUE(WaitUntil([&] {
    shown = pixels.ViewImage(windows.Now(*reopened), kW, kH);
    return bool(SamePixels(shown, adjusted, 0));
  })) << "the reopened picture looks otherwise";
  EXPECT_TRUE(SamePixels(shown, adjusted, 0));
  ASSERT_TRUE(pixels.WaitSettled(windows.Find("Inspection")->box));
  Screenshot("9-reopened");
  int text = 0;
  // A glyph's edge may share a column with the text cursor, which the
  // count leaves out: a pixel or two either way; a digit less is many more.
  EXPECT_TRUE(WaitUntil([&] { return std::abs((text = ExposureText()) - text30) <= 3; }))
      << "the panel does not show an exposure of 30: " << text << " dark pixels, " << text30 << " for 30";
}

// A new paint layer made while Adjust is the paint mode brings the Mode
// Options page forward by itself; its window widens for the settings, with
// no click on its tab, and stays on the screen.
TEST_F(AdjustLayer, ANewAdjustLayerWidensTheModeOptionsWindowForItsSettings) {
  constexpr int kLayerMenuX = 167, kNewLayerRow = 0, kPaintLayerRow = 0;
  Picture opened;
  ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
  const auto panel = windows.Find("Inspection");
  ASSERT_TRUE(panel);
  ASSERT_TRUE(pixels.WaitSettled(panel->box));
  PickFromList(kModeMenuX, look::kToolRowY, kColourToneRow, kAdjustRow, "1-mode-menu");
  PickFromList(kLayerMenuX, look::kMenuRowY, kNewLayerRow, kPaintLayerRow, "2-new-paint-layer");
  WindowInfo widened;
  EXPECT_TRUE(WaitUntil([&] { return (widened = windows.Now(*panel)).box.w > panel->box.w; }))
      << "the Adjust settings run past the window's edge: " << widened.box;
  ASSERT_TRUE(pixels.WaitSettled(widened.box));
  Screenshot("3-adjust-settings");
  EXPECT_TRUE(server.Screen().Contains(widened.box)) << widened.box;
}

}  // namespace
