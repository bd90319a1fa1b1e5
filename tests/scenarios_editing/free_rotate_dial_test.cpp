// Image > Rotate > Free Rotate... worked as a user works it on a private X
// server, every input by XTest: the angle typed into the requester's field
// turns its dial as it is typed, before the field is left, and the dial
// then looks just as it does when a press turns it to that angle, which in
// turn puts the angle in the field.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "editing_steps.h"

namespace {

using namespace scenario;
using namespace scenario::editing;

// The rotate requester, from its top left: the angle's field below the
// dial, the dial (the knob's square with a little room round it) and its
// centre, and the group title above it, a place a press takes the focus
// from the field without changing anything.
constexpr int kAngleFieldX = 85, kAngleFieldY = 129;
constexpr Box kDial{48, 52, 72, 66};
constexpr int kDialCentreX = 85, kDialCentreY = 88, kDialPressReach = 20;
constexpr int kGroupTitleX = 85, kGroupTitleY = 39;
// Its Cancel button, from the requester's left and bottom.
constexpr int kCancelX = 115, kCancelFromBottom = 22;

class FreeRotateDial : public EditingSteps {
 protected:
  Box At(const Box &inRequester) const {
    return Box{requester.box.x + inRequester.x, requester.box.y + inRequester.y, inRequester.w, inRequester.h};
  }
  // Selects what the field holds and types `text` over it.
  void TypeAngle(const char *text) {
    input.Click(requester.box.x + kAngleFieldX, requester.box.y + kAngleFieldY);
    input.Chord({XK_Control_L, XK_a});
    input.Type(text);
  }
  // The dial once it looks like `want`, or as it is after the bounded wait.
  Picture DialOnce(const Picture &want) {
    Picture now;
    WaitUntil([&] {
      now = pixels.Grab(At(kDial));
      return now == want;
    });
    return now;
  }
  WindowInfo requester;
};

TEST_F(FreeRotateDial, TheDialShowsTheAngleTypedIntoTheField) {
  Picture opened;
  {
    Step step("open the file and Image > Rotate > Free Rotate...");
    ASSERT_NO_FATAL_FAILURE(OpenFixture(&opened));
    PickFromList(kImageMenuX, look::kMenuRowY, kRotateRow, kFreeRotateRow, "1-free-rotate-menu");
    const auto shown = windows.WaitFor("Rotate");
    ASSERT_TRUE(shown) << "no rotate requester";
    requester = *shown;
    ASSERT_TRUE(WaitActive(requester));
    ASSERT_TRUE(pixels.WaitSettled(requester.box));
  }
  const Picture dialAtZero = pixels.Grab(At(kDial));
  const Box field = At(Box{kAngleFieldX - 20, kAngleFieldY - 8, 40, 16});
  Picture dialTyped, fieldTyped;
  {
    Step step("type 90 into the field");
    TypeAngle("90");
    ASSERT_TRUE(WaitUntil([&] { return pixels.Grab(At(kDial)) != dialAtZero; }))
        << "the dial did not move while the angle was typed";
    ASSERT_TRUE(pixels.WaitSettled(At(kDial)));
    Screenshot("2-typed-90");
    // Leaving the field changes nothing on the dial; the field shows its
    // text without the caret.
    dialTyped = pixels.Grab(At(kDial));
    input.Click(requester.box.x + kGroupTitleX, requester.box.y + kGroupTitleY);
    ASSERT_TRUE(pixels.WaitSettled(requester.box));
    EXPECT_EQ(pixels.Grab(At(kDial)), dialTyped);
    fieldTyped = pixels.Grab(field);
  }
  {
    Step step("type 0, then press the dial right of its centre");
    TypeAngle("0");
    EXPECT_EQ(DialOnce(dialAtZero), dialAtZero) << "the dial did not come back to the top";
    input.Click(requester.box.x + kDialCentreX + kDialPressReach, requester.box.y + kDialCentreY);
    EXPECT_EQ(DialOnce(dialTyped), dialTyped) << "the dial turned by a press looks other than typed 90";
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(field) == fieldTyped; })) << "the field does not show 90";
    Screenshot("3-pressed-90");
  }
  {
    Step step("cancel");
    input.Click(requester.box.x + kCancelX, requester.box.Bottom() - kCancelFromBottom);
    ASSERT_TRUE(windows.WaitGone("Rotate")) << "the requester stayed";
  }
}

}  // namespace
