// The Mode Options panel after the only picture is closed, worked as a
// user works it on a private X server, every input by XTest: the picture
// opened, Adjust chosen from the mode menu and the layer filled, so that
// the panel shows the Adjust settings; the picture closed (its unsaved
// change let go): the panel shows no settings any more. The close races
// the panel's own changes on its window's thread, so the round is run a
// few times in one program run.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>

#include "adjust_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;

constexpr int kRounds = 4;

class ModeOptionsClose : public AdjustSteps {
 protected:
  // The "let it go?" question a close with unsaved changes asks, answered
  // with OK.
  void LetUnsavedGo() {
    const std::optional<WindowInfo> question = MessageBox();
    ASSERT_TRUE(question) << "the close did not ask about the unsaved change";
    ASSERT_TRUE(pixels.WaitSettled(question->box));
    ASSERT_TRUE(Activate(*question));
    input.Tap(XK_Return);
  }
  void OpenAgain() {
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kOpenRow));
    const auto open = windows.WaitFor("Open Image");
    ASSERT_TRUE(open) << "no Open Image requester";
    AnswerFileRequester(open->box, kNameFieldFromBottom, folder.Path(kViewTitle));
    ASSERT_TRUE(windows.WaitGone("Open Image")) << "the requester stayed";
    ASSERT_TRUE(windows.WaitFor(kViewTitle)) << "the picture did not open again";
  }
};

TEST_F(ModeOptionsClose, ThePanelEmptiesWhenTheOnlyPictureCloses) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string n = std::to_string(round);
    {
      Step step("round " + n + ": open the picture; Adjust from the mode menu; Fill Layer");
      if (round == 0) {
        Picture opened;
        ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
      } else {
        ASSERT_NO_FATAL_FAILURE(OpenAgain());
      }
      PickFromList(kModeMenuX, look::kToolRowY, kColourToneRow, kAdjustRow, n + "-1-mode-menu");
      input.Click(kFillLayerX, look::kToolRowY);
      const auto panel = windows.Find("Inspection");
      ASSERT_TRUE(panel);
      if (round == 0) input.Click(panel->box.x + kModeTabX, panel->box.y + kModeTabY);
      ASSERT_TRUE(WaitUntil([&] { return ExposureText() > 10; })) << "the Adjust settings are not shown";
      ASSERT_TRUE(pixels.WaitSettled(windows.Find("Inspection")->box));
      Screenshot(n + "-2-adjust");
    }
    Step step("round " + n + ": the picture closed; the panel shows no settings");
    const auto view = windows.Find(kViewTitle);
    ASSERT_TRUE(view);
    input.Click(view->box.Right() - 14, view->box.y + 10);
    ASSERT_NO_FATAL_FAILURE(LetUnsavedGo());
    ASSERT_TRUE(windows.WaitGone(kViewTitle)) << "the view stayed";
    int text = -1;
    const bool emptied = WaitUntil([&] { return (text = ExposureText()) == 0; }, Ms(4000));
    ASSERT_TRUE(pixels.WaitSettled(windows.Find("Inspection")->box));
    Screenshot(n + "-3-closed");
    ASSERT_TRUE(emptied) << "the panel still shows the closed picture's Adjust settings (" << text
                         << " dark pixels in the exposure row)";
  }
}

}  // namespace
