// RootTool: one tool is current, its options panel alone sits in the
// tool-options container, showing and hiding nest, a tool keeps one member.
#include <gtest/gtest.h>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/ToolButton.h"
#include "Tools/tool_testutil.h"
#include "Vls/lib/record/currenttool.h"

namespace {

using tooltest::ToolFixture;

class RootToolTest : public ToolFixture {
 protected:
  // A tool with an options panel of its own.
  ULONG NewTool() {
    const ULONG tool = Keep(Qv_CreateObject("RootTool", QvTAG_Done));
    if (tool) Qv_DoMethod(tool, Qv_SetToolOptions, Qv_CreateObject("Group", QvTAG_Done));
    return tool;
  }
  std::vector<ULONG> Panels() const {
    std::vector<ULONG> found;
    for (ULONG m = ULONG(Qv_DoMethod(container, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(container, Qv_GetNextItem, m)))
      found.push_back(m);
    return found;
  }
  static ULONG PanelOf(ULONG tool) { return ULONG(Qv_DoMethod(tool, Qv_GetToolOptions)); }
};

TEST_F(RootToolTest, SelectingMakesOneToolCurrentWithOnlyItsPanelShown) {
  const ULONG a = NewTool(), b = NewTool();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);

  Qv_DoMethod(a, Qv_SelectObject, 0);
  EXPECT_EQ(Qv_CurrentTool(), a);
  EXPECT_EQ(Panels(), std::vector<ULONG>{PanelOf(a)});

  // Another tool deselects the first: exactly one panel in the container.
  Qv_DoMethod(b, Qv_SelectObject, 0);
  EXPECT_EQ(Qv_CurrentTool(), b);
  EXPECT_EQ(Panels(), std::vector<ULONG>{PanelOf(b)});

  // Selecting the current tool again changes nothing but is announced again.
  Qv_DoMethod(b, Qv_SelectObject, 0);
  EXPECT_EQ(Qv_CurrentTool(), b);
  EXPECT_EQ(Panels(), std::vector<ULONG>{PanelOf(b)});
  EXPECT_EQ(announced, (std::vector<IPTR>{a, b, b}));

  Qv_DoMethod(b, Qv_DeselectObject, 0);
  EXPECT_TRUE(Panels().empty());
}

TEST_F(RootToolTest, ShowingAndHidingNest) {
  const ULONG tool = NewTool();
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);  // shown once: counter -1
  EXPECT_EQ(LONG(Qv_DoMethod(tool, Qv_ShowToolOptions)), -2);
  EXPECT_EQ(LONG(Qv_DoMethod(tool, Qv_HideToolOptions)), -1);
  EXPECT_EQ(Panels().size(), 1u);  // shown twice, hidden once: still there
  EXPECT_EQ(LONG(Qv_DoMethod(tool, Qv_HideToolOptions)), 0);
  EXPECT_TRUE(Panels().empty());
  EXPECT_EQ(LONG(Qv_DoMethod(tool, Qv_ShowToolOptions)), -1);
  EXPECT_EQ(Panels().size(), 1u);

  // Without a panel nothing is shown and the counter stays.
  const ULONG bare = Keep(Qv_CreateObject("RootTool", QvTAG_Done));
  ASSERT_NE(bare, 0u);
  EXPECT_EQ(LONG(Qv_DoMethod(bare, Qv_ShowToolOptions)), 0);
  EXPECT_EQ(Panels().size(), 1u);
}

TEST_F(RootToolTest, ASecondMemberReplacesAndDisposesTheFirst) {
  const ULONG tool = NewTool();
  ASSERT_NE(tool, 0u);
  const ULONG first = Qv_CreateObject("Group", QvTAG_Done), second = Qv_CreateObject("Group", QvTAG_Done);
  Qv_DoMethod(tool, Qv_AddTail, first);
  Qv_DoMethod(tool, Qv_AddTail, second);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetItemCount), 1u);
  EXPECT_EQ(ULONG(Qv_DoMethod(tool, Qv_GetFirstItem)), second);
  EXPECT_EQ(Qv_GetObjectInstance(first), nullptr);
}

TEST_F(RootToolTest, ADisposedToolLeavesTheContainerAndIsNoLongerCurrent) {
  const ULONG tool = Qv_CreateObject("RootTool", QvTAG_Done);
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SetToolOptions, Qv_CreateObject("Group", QvTAG_Done));
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  ASSERT_EQ(Panels().size(), 1u);
  Qv_DisposeObject(tool);
  EXPECT_TRUE(Panels().empty());
  EXPECT_EQ(Qv_CurrentTool(), 0u);
}

}  // namespace

namespace {

using tooltest::ToolFixture;

// The draw tool's button: a press selects the tool, the next steps to the
// filled state, which shows the shared gradient panel as the options.
TEST_F(ToolFixture, TheDrawToolsButtonSelectsItAndStepsToTheFilledState) {
  const ULONG draw = Keep(Qv_CreateObject("DrawTool", QvTAG_Done));
  const ULONG symmetry = Keep(Qv_CreateObject("SymmetryTool", QvTAG_Done));
  ASSERT_NE(draw, 0u);
  ASSERT_NE(symmetry, 0u);
  // The first draw tool is the application's; the symmetry tool's private
  // one is not.
  EXPECT_EQ(Qv_ImageBase->DrawTool, draw);
  Qv_DoMethod(symmetry, Qv_SelectObject, 0);

  const ULONG panel = Qv_CreateObject("Group", QvTAG_Done);
  Qv_ImageBase->TransGradientPanel = panel;
  const ULONG button = Qv_ToolButtonOf(Qv_GetObjectInstance(draw));
  ASSERT_NE(button, 0u);
  Qv_DoMethod(button, Qv_SelectObject, 0);
  EXPECT_EQ(Qv_CurrentTool(), draw);
  EXPECT_EQ(announced, (std::vector<IPTR>{symmetry, draw}));
  EXPECT_EQ(Qv_DoMethod(draw, Qv_GetToolUsesBrush), 1u);
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetItemCount), 0u);  // no options in the normal state

  Qv_DoMethod(button, Qv_SetToolButtonState, 2);
  EXPECT_EQ(Qv_DoMethod(draw, Qv_GetToolUsesBrush), 0u);
  EXPECT_EQ(ULONG(Qv_DoMethod(container, Qv_GetFirstItem)), panel);
  Qv_DoMethod(button, Qv_SetToolButtonState, 1);
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetItemCount), 0u);

  // Disposed in the filled state, the tool leaves the shared panel alive.
  Qv_DoMethod(button, Qv_SetToolButtonState, 2);
  std::erase(kept, draw);
  Qv_DisposeObject(draw);
  EXPECT_NE(Qv_GetObjectInstance(panel), nullptr);
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetItemCount), 0u);
  EXPECT_EQ(Qv_ImageBase->DrawTool, 0u);
  Qv_ImageBase->TransGradientPanel = 0;
  Qv_DisposeObject(panel);
}

}  // namespace
