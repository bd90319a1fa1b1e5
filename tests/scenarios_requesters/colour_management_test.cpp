// File > Colour Management... as a user meets it on a private X server,
// every input by XTest: a monitor profile typed that does not exist. It
// cannot be used: a message names it over the requester, which stays open
// with the path as typed, its field with the keys again, for the user to
// put right; Escape then leaves it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

// The row of "Colour Management..." below the File menu's top (rows and
// separators above it).
constexpr int kColourManagementFromTop = 382;
// The requester's monitor profile field, and the inside of it where the
// text stands, from the requester's top left.
constexpr Point kMonitorField{200, 87};
constexpr Box kMonitorText{20, 81, 300, 13};
constexpr int kAnyHeight = 100000;

class ColourManagement : public ProgramTest {
 protected:
  // The topmost window titled "Colour Management" lower than `height` (the
  // message is lower than the requester), once it is drawn.
  std::optional<WindowInfo> WaitForTitled(int height) {
    std::optional<WindowInfo> found;
    EXPECT_TRUE(WaitUntil([&] {
      found = windows.Find("Colour Management");
      return found && found->box.h < height;
    })) << "no window lower than " << height;
    if (!found || found->box.h >= height) return std::nullopt;
    EXPECT_TRUE(pixels.WaitSettled(found->box));
    return found;
  }
  Picture TypedText(const WindowInfo &req) const {
    return pixels.Grab(req.box.Inside(kMonitorText.x, kMonitorText.y, kMonitorText.w, kMonitorText.h));
  }
};

TEST_F(ColourManagement, AProfileThatCannotBeOpenedIsToldAndTheTypedPathStays) {
  ASSERT_TRUE(StartAgreed());
  WindowInfo req;
  Picture typed;
  {
    Step step("File > Colour Management..., a monitor profile that does not exist, Return");
    input.Click(look::kFileMenuX, look::kMenuRowY);
    const auto menu = menus.WaitFor(0);
    ASSERT_TRUE(menu) << "no File menu";
    input.Click(menu->x + 40, menu->y + kColourManagementFromTop);
    ASSERT_TRUE(menus.WaitClosed());
    const auto shown = WaitForTitled(kAnyHeight);
    ASSERT_TRUE(shown);
    req = *shown;
    input.Click(req.box.x + kMonitorField.x, req.box.y + kMonitorField.y);
    EXPECT_TRUE(input.Type(folder.Path("nothere.icc")));
    ASSERT_TRUE(pixels.WaitSettled(req.box));
    typed = TypedText(req);
    Screenshot("1-typed");
    input.Tap(XK_Return);
  }
  {
    Step step("the message, over the requester still open");
    const auto message = WaitForTitled(req.box.h);
    ASSERT_TRUE(message) << "no message: the profile was taken";
    Screenshot("2-message");
    EXPECT_TRUE(windows.Now(req).viewable) << "the requester went with the message";
    input.Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] {
      const auto top = windows.Find("Colour Management");
      return top && top->id == req.id;
    })) << "the message stayed";
  }
  {
    Step step("the requester with the path as typed, and the keys");
    const WindowInfo again = windows.Now(req);
    ASSERT_TRUE(again.viewable) << "the requester went";
    EXPECT_TRUE(windows.Visible(again));
    EXPECT_TRUE(WaitActive(again));
    EXPECT_TRUE(pixels.WaitSettled(again.box));
    EXPECT_TRUE(SamePixels(TypedText(again), typed)) << "the typed path is not shown as it was";
    Screenshot("3-again");
    input.Tap(XK_Escape);
    EXPECT_TRUE(windows.WaitGone("Colour Management")) << "Escape did not leave the requester";
  }
}

}  // namespace
