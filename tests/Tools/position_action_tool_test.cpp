// The action-point tool: which point a press takes and the pointer code
// over a box (the grab margin's edges), the rectangle and convex
// constraints, and in a headless view the user moving a recorded step
// whole, dragging its corner, picking another step by position, and
// typing its position.
#include <gtest/gtest.h>

#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/StringEdit.h"
#include "Tools/tool_testutil.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

using ActionPoints = std::vector<Qv_ActionPoint>;
using PointPairs = std::vector<std::pair<LONG, LONG>>;

// Boxes 20..100 x 10..70 and 20..60 x 10..40 (top-left, top-right,
// bottom-right, bottom-left).
const ActionPoints kEditedBox{{20, 10}, {100, 10}, {100, 70}, {20, 70}};
const ActionPoints kSmallBox{{20, 10}, {60, 10}, {60, 40}, {20, 40}};

TEST(ActionPointGeometry, APressTakesTheCornerOrEdgeWithinTheMargin) {
  struct Case {
    LONG x, y;
    int point;
    ULONG code;
  };
  const Case cases[] = {
      {20 - 16, 10 - 16, 0, QvActionPointer_TopLeft},  // 16 pixels diagonally out: still the corner
      {20 - 17, 10 - 17, -1, QvActionPointer_None},    // 17: nothing
      {100 + 16, 70 + 16, 2, QvActionPointer_BottomRight},
      {90, 60, 2, QvActionPointer_BottomRight},        // just inside a corner
      {60, 2, 0, QvActionPointer_Top},                 // above the top edge's middle
      {108, 40, 1, QvActionPointer_Right},
      {60, 78, 2, QvActionPointer_Bottom},
      {14, 40, 3, QvActionPointer_Left},
      {60, 40, -1, QvActionPointer_Move},              // inside, away from the handles
      {130, 40, -1, QvActionPointer_None},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Qv_ActionPointAt(kEditedBox, true, c.x, c.y, 16), c.point);
    EXPECT_EQ(Qv_ActionBoxPointerAt(kEditedBox, c.x, c.y, 16), c.code);
  }
  // A line's points are taken only near themselves.
  const ActionPoints line{{0, 0}, {50, 50}};
  EXPECT_EQ(Qv_ActionPointAt(line, false, 45, 55, 16), 1);
  EXPECT_EQ(Qv_ActionPointAt(line, false, 25, 25, 16), -1);
  // In a small box a press on a corner takes that corner, not the first.
  const ActionPoints tiny{{5, 5}, {17, 5}, {17, 17}, {5, 17}};
  EXPECT_EQ(Qv_ActionPointAt(tiny, true, 17, 17, 16), 2);
  EXPECT_EQ(Qv_ActionBoxPointerAt(tiny, 17, 17, 16), ULONG(QvActionPointer_BottomRight));
}

TEST(ActionPointGeometry, BoxesStayRectangularAndQuadranglesConvex) {
  struct Case {
    ULONG code;
    int moved;
    Qv_ActionPoint to;
    ActionPoints expected;
  };
  const Case cases[] = {
      // Corners take their neighbours along.
      {QvActionPointer_TopLeft, 0, {10, 5}, {{10, 5}, {60, 5}, {60, 40}, {10, 40}}},
      {QvActionPointer_BottomRight, 2, {70, 50}, {{20, 10}, {70, 10}, {70, 50}, {20, 50}}},
      {QvActionPointer_TopRight, 1, {65, 0}, {{20, 0}, {65, 0}, {65, 40}, {20, 40}}},
      {QvActionPointer_BottomLeft, 3, {15, 45}, {{15, 10}, {60, 10}, {60, 45}, {15, 45}}},
      // Edges move only their own side: dragging the top sideways does not
      // shift the left side.
      {QvActionPointer_Top, 0, {30, 4}, {{20, 4}, {60, 4}, {60, 40}, {20, 40}}},
      {QvActionPointer_Right, 1, {75, 30}, {{20, 10}, {75, 10}, {75, 40}, {20, 40}}},
      {QvActionPointer_Left, 3, {12, 30}, {{12, 10}, {60, 10}, {60, 40}, {12, 40}}},
      {QvActionPointer_Bottom, 2, {50, 48}, {{20, 10}, {60, 10}, {60, 48}, {20, 48}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    ActionPoints p = kSmallBox;
    p[size_t(c.moved)] = c.to;
    Qv_KeepActionRectangle(p, kSmallBox, c.code);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(p[i].x, c.expected[i].x) << i;
      EXPECT_EQ(p[i].y, c.expected[i].y) << i;
    }
  }
  EXPECT_TRUE(Qv_IsConvexQuadrangle(kSmallBox));
  EXPECT_TRUE(Qv_IsConvexQuadrangle({{20, 10}, {70, 0}, {60, 40}, {20, 40}}));
  EXPECT_FALSE(Qv_IsConvexQuadrangle({{20, 10}, {60, 10}, {30, 20}, {20, 40}}));  // a corner turned in
  EXPECT_FALSE(Qv_IsConvexQuadrangle({{20, 10}, {60, 40}, {60, 10}, {20, 40}}));  // crossed sides
  EXPECT_FALSE(Qv_IsConvexQuadrangle({{20, 10}, {40, 10}, {60, 10}, {20, 40}}));  // three in a line
}

class PositionActionToolTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NO_FATAL_FAILURE(Zoom(100));
  }
  // A closed rectangle recorded on the layer by the rectangle tool.
  ULONG Rectangle(LONG x1, LONG y1, LONG x2, LONG y2) {
    const ULONG tool = Keep(Qv_CreateObject("RectangleTool", QvTAG_Done));
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    Press(x1, y1);
    MoveTo(x2, y2);
    Release(x2, y2);
    return Qv_NewestAction(image);
  }
  ULONG Editor(ULONG mode, ULONG flags = QvPositionAction_Redo) {
    const ULONG tool = Keep(Qv_CreateObject("PositionActionTool", QvTAG_Done));
    if (!tool) return 0;
    Qv_DoMethod(tool, Qv_SetPositionActionToolMode, mode);
    Qv_DoMethod(tool, Qv_SetPositionActionToolFlags, flags);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    return tool;
  }
  ULONG Active() const { return ULONG(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem)); }
  void Drag(LONG x0, LONG y0, LONG x1, LONG y1) {
    Press(x0, y0);
    MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    MoveTo(x1, y1);
    Release(x1, y1);
  }
  // The options panel's x and y fields (each the last member of its row).
  std::pair<ULONG, ULONG> Fields(ULONG tool) const {
    const ULONG panel = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
    ULONG rows[3] = {};
    ULONG i = 0;
    for (ULONG m = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); m && i < 3; m = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, m)))
      rows[i++] = m;
    auto last = [](ULONG row) { return row ? ULONG(Qv_DoMethod(row, Qv_GetLastItem)) : 0; };
    return {last(rows[1]), last(rows[2])};
  }
};

TEST_F(PositionActionToolTest, ModesMoveTheWholeStepItsCornersOrNothing) {
  struct Case {
    ULONG mode;
    std::pair<LONG, LONG> from, to;
    PointPairs points;
    bool handles;
  };
  const Case cases[] = {
      {QvPositionActionMode_Move, {10, 10}, {14, 13}, {{9, 8}, {21, 8}, {21, 20}, {9, 20}}, false},
      // A corner drag keeps the rectangle.
      {QvPositionActionMode_Points, {17, 17}, {25, 22}, {{5, 5}, {25, 5}, {25, 22}, {5, 22}}, true},
      {QvPositionActionMode_None, {10, 10}, {14, 13}, {{5, 5}, {17, 5}, {17, 17}, {5, 17}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    const ULONG rect = Rectangle(5, 5, 17, 17);
    ASSERT_NE(rect, 0u);
    Qv_DoMethod(rect, Qv_SelectObject);
    ASSERT_EQ(Active(), rect);
    const ULONG tool = Editor(c.mode);
    ASSERT_NE(tool, 0u);
    actiontest::Received().clear();
    Drag(c.from.first, c.from.second, c.to.first, c.to.second);
    EXPECT_EQ(PointsOf(rect), c.points);
    EXPECT_EQ((Qv_DoMethod(rect, Qv_GetActionFlags) & QvActionFlag_NoHandles) == 0, c.handles);
    // Replayed when it moved: the layer was painted again from its steps.
    if (c.mode != QvPositionActionMode_None) EXPECT_FALSE(actiontest::Received().empty());
    Qv_DoMethod(rect, Qv_DeselectObject);
  }
}

TEST_F(PositionActionToolTest, TheFieldsShowAndSetThePosition) {
  const ULONG rect = Rectangle(5, 5, 17, 17);
  ASSERT_NE(rect, 0u);
  Qv_DoMethod(rect, Qv_SelectObject);
  const ULONG tool = Editor(QvPositionActionMode_Points);
  ASSERT_NE(tool, 0u);
  const auto [x_edit, y_edit] = Fields(tool);
  ASSERT_NE(x_edit, 0u);
  ASSERT_NE(y_edit, 0u);
  // While a point is dragged the fields show that point.
  Press(17, 17);
  MoveTo(22, 26);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(x_edit, Qv_GetNumericValue)), 22);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(y_edit, Qv_GetNumericValue)), 26);
  Release(22, 26);
  // A typed position moves the whole step there.
  Qv__SetActiveImage(image);
  Qv_DoMethod(x_edit, Qv_SetNumericValue, 8);
  Qv_DoMethod(y_edit, Qv_SetNumericValue, 2);
  EXPECT_EQ(PointsOf(rect), (PointPairs{{8, 2}, {25, 2}, {25, 23}, {8, 23}}));
}

TEST_F(PositionActionToolTest, APressAwayFromTheSelectedStepPicksAnother) {
  const ULONG first = Rectangle(2, 2, 8, 8);
  const ULONG second = Rectangle(25, 15, 35, 25);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  Qv_DoMethod(first, Qv_SelectObject);
  const ULONG tool = Editor(QvPositionActionMode_Points, QvPositionAction_Redo | QvPositionAction_Pick);
  ASSERT_NE(tool, 0u);
  Press(30, 20);
  EXPECT_EQ(Active(), second);
  // The picking press moved nothing.
  MoveTo(33, 22);
  Release(33, 22);
  EXPECT_EQ(PointsOf(second), (PointPairs{{25, 15}, {35, 15}, {35, 25}, {25, 25}}));
  // A class filter that matches nothing picks nothing.
  Qv_DoMethod(tool, Qv_SetPositionActionToolClass, 0x12340000);
  Press(5, 5);
  Release(5, 5);
  EXPECT_EQ(Active(), second);
}

}  // namespace
