// The harness's own check of what covers a window, on the program's
// windows: the main window's bar lies under nothing at start; the File
// menu, opened over it, is named as covering it (the stacking order read
// the right way up); the menu itself lies above everything. A click on a
// panel window's caption gives it the keyboard, as the harness reads it.
#include <gtest/gtest.h>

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

  input.Click(look::kFileMenuX, look::kMenuRowY);
  ASSERT_TRUE(WaitUntil([&] { return !windows.PopUps().empty(); })) << "no File menu";
  const WindowInfo menu = windows.PopUps().front();
  const std::vector<WindowInfo> after = windows.Covering(main);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back().id, menu.id) << "the menu is not the topmost window over the main window";
  EXPECT_FALSE(windows.Uncovered(main));
  EXPECT_TRUE(windows.Visible(menu));

  ASSERT_TRUE(menus.Close({look::kFileMenuX, look::kMenuRowY}));
  ASSERT_TRUE(windows.WaitNoPopUps());
  EXPECT_EQ(windows.Covering(main).size(), before.size());

  // A click on the caption of a panel window without the keyboard gives
  // it the keyboard.
  const WindowId had = windows.Focus().value_or(WindowInfo{}).id;
  std::optional<WindowInfo> panel;
  for (const WindowInfo &top : windows.TopLevels())
    if (top.id != main.id && top.id != had && !top.title.empty()) panel = top;
  ASSERT_TRUE(panel) << "no panel window without the keyboard";
  input.Click(panel->box.x + 30, panel->box.y + 8);
  EXPECT_TRUE(WaitUntil([&] { return windows.Focus().value_or(WindowInfo{}).id == panel->id; }))
      << "the keyboard is with " << windows.Focus().value_or(WindowInfo{});
}

}  // namespace
