// The harness's own check of what covers a window, on the program's
// windows: the main window's bar lies under nothing at start; the File
// menu, opened over it, is named as covering it (the stacking order read
// the right way up); the menu itself lies above everything.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

class Harness : public ProgramTest {};

TEST_F(Harness, AMenuOpenedOverTheMainWindowCoversIt) {
  ASSERT_TRUE(StartAgreed());
  const auto tops = windows.TopLevels();
  ASSERT_FALSE(tops.empty());
  // The main window holds the menu bar's top left corner.
  WindowInfo main;
  for (const WindowInfo &top : tops)
    if (top.box.Contains(Point{2, look::kMenuRowY})) main = top;
  ASSERT_NE(main.id, 0u) << "no window under the menu bar";
  // Whatever else lies over its corner, the File menu is not open yet.
  ASSERT_TRUE(windows.PopUps().empty());
  const std::vector<WindowInfo> before = windows.Covering(main);

  input.Click(19, look::kMenuRowY);
  ASSERT_TRUE(WaitUntil([&] { return !windows.PopUps().empty(); })) << "no File menu";
  const WindowInfo menu = windows.PopUps().front();
  const std::vector<WindowInfo> after = windows.Covering(main);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back().id, menu.id) << "the menu is not the topmost window over the main window";
  EXPECT_FALSE(windows.Uncovered(main));
  EXPECT_TRUE(windows.Visible(menu));

  input.Tap(XK_Escape);
  if (!windows.WaitNoPopUps(Ms(2000))) input.Click(19, look::kMenuRowY);
  ASSERT_TRUE(windows.WaitNoPopUps());
  EXPECT_EQ(windows.Covering(main).size(), before.size());
}

}  // namespace
