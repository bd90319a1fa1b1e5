// A picture with a Gaussian Blur layer through the native file, worked as
// a user works it on a private X server, every input by XTest: a new paint
// layer, Gaussian Blur from the mode menu, the layer filled, the picture
// saved in the program's own format and closed; with the Mode Options
// panel shown, the saved file handed to the program from the command line
// opens again, a few times in one run (the restored layer's mode takes
// over from the default one while the panel places the default one's
// settings on its window's thread), and shows the saved pixels each time.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "scenarios_editing/adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;
using namespace scenario::quadrants;

namespace fs = std::filesystem;

// The Layer menu in the menu bar; its New Layer list and that list's Paint
// Layer row. The mode menu's Blur list and its Gaussian Blur row.
constexpr int kLayerMenuX = 168, kNewLayerRow = 0, kPaintLayerRow = 0;
constexpr int kBlurRow = 3, kGaussianBlurRow = 1;
constexpr int kRounds = 3;

class BlurLayerReopen : public editing::AdjustSteps {
 protected:
  // The file as saved: a copy under a name of each round's own, so that it
  // opens anew rather than bringing a view to the front.
  std::string Copy(int round) {
    const std::string path = folder.Path("reopened" + std::to_string(round) + ".vls");
    std::error_code failed;
    fs::copy_file(folder.Path("blurred.vls"), path, failed);
    EXPECT_FALSE(failed) << failed.message();
    return path;
  }
};

TEST_F(BlurLayerReopen, TheSavedFileOpensAgainWhileTheModeOptionsPanelShows) {
  Picture opened;
  Picture blurred;
  {
    Step step("open the file; a new paint layer in Gaussian Blur, filled");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    PickFromList(kLayerMenuX, look::kMenuRowY, kNewLayerRow, kPaintLayerRow, "1-new-layer");
    PickFromList(kModeMenuX, look::kToolRowY, kBlurRow, kGaussianBlurRow, "2-mode-menu");
    input.Click(kFillLayerX, look::kToolRowY);
    // The blur softens the edges between the quadrants.
    blurred = ShownOnce(kW, kH, [&](const Picture &p) { return p.At(kW / 2, kH / 4) != opened.At(kW / 2, kH / 4); });
  }
  {
    Step step("saved in the program's own format and closed");
    ASSERT_NO_FATAL_FAILURE(SaveNative(folder.Path("blurred.vls"), "3-named"));
    ASSERT_TRUE(windows.WaitFor("blurred.vls - ")) << "the view does not name the saved file";
    ASSERT_NO_FATAL_FAILURE(CloseView("blurred.vls - "));
  }
  {
    Step step("the Mode Options panel shown");
    const auto panel = windows.Find("Inspection");
    ASSERT_TRUE(panel);
    input.Click(panel->box.x + kModeTabX, panel->box.y + kModeTabY);
    ASSERT_TRUE(pixels.WaitSettled(panel->box));
    Screenshot("4-mode-options");
  }
  for (int round = 0; round < kRounds; ++round) {
    const std::string title = "reopened" + std::to_string(round) + ".vls - ";
    Step step("round " + std::to_string(round) + ": the saved file from the command line");
    ASSERT_TRUE(ExitedWith(program.HandOver({Copy(round)})));
    const auto reopened = windows.WaitFor(title);
    ASSERT_TRUE(program.Running()) << "the program ended opening the file";
    ASSERT_TRUE(reopened) << "the saved file did not open";
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] { return bool(SamePixels(shown = pixels.ViewImage(windows.Now(*reopened), kW, kH), blurred, 0)); }))
        << "the reopened picture looks otherwise";
    Screenshot(std::to_string(round) + "-reopened");
    ASSERT_NO_FATAL_FAILURE(CloseView(title));
  }
}

}  // namespace
