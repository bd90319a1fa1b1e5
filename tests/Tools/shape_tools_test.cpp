// The line, rectangle and ellipse tools dragged in a headless view: the
// points each records, Shift's constraints, the outline in the view's
// overlay while dragging, the cover filled shapes leave, and ellipses
// symmetric about both axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Qv/LinkedList.h"
#include "Qv/ToolButton.h"
#include "Tools/tool_testutil.h"
#include "Vls/Tools/EllipseTool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"

namespace {

using Points = Qv_ShapePoints;
using actiontest::Received;
using tooltest::kLeft;
using tooltest::kRight;
constexpr ULONG kShift = qv::platform::kStateShift;

TEST(EllipseOutline, IsSymmetricAboutBothAxes) {
  // A circle of radius 3 (heights 3, 2, 2, 0 over the columns 0..3).
  EXPECT_EQ(Qv_EllipseOutline(0, 0, 3, 3), (Points{{0, -3}, {1, -2}, {3, 0}, {1, 2}, {0, 3}, {-1, 2}, {-3, 0}, {-1, -2}}));
  struct Case {
    LONG rx, ry;
  };
  for (const Case &c : {Case{4, 2}, Case{5, 8}, Case{1, 1}, Case{6, 6}, Case{-7, 3}, Case{0, 4}, Case{9, 0}}) {
    SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry);
    const Points p = Qv_EllipseOutline(20, 10, c.rx, c.ry);
    ASSERT_FALSE(p.empty());
    const std::set<std::pair<LONG, LONG>> all(p.begin(), p.end());
    for (auto [x, y] : p) {
      EXPECT_TRUE(all.count({40 - x, y})) << x << "," << y << " has no mirror left or right";
      EXPECT_TRUE(all.count({x, 20 - y})) << x << "," << y << " has no mirror up or down";
      EXPECT_LE(std::labs(x - 20), std::labs(c.rx));
      EXPECT_LE(std::labs(y - 10), std::labs(c.ry));
    }
    // It reaches its radii.
    EXPECT_TRUE(all.count({20 + std::labs(c.rx), 10}) || c.ry == 0 || c.rx == 0);
    EXPECT_TRUE(all.count({20, 10 - std::labs(c.ry)}));
  }
}

class ShapeToolTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Show());
  }
  ULONG Select(const char *name, LONG state = 1) {
    const ULONG tool = Keep(Qv_CreateObject(name, QvTAG_Done));
    if (!tool) return 0;
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    if (state != 1) Qv_DoMethod(tool, Qv_SetToolButtonState, state);
    return tool;
  }
  // Press at `from`, move through `path` and release at its end.
  void Drag(std::pair<LONG, LONG> from, const Points &path, ULONG modifiers = 0) {
    Press(from.first, from.second);
    for (auto [x, y] : path) MoveTo(x, y, kLeft, modifiers);
    Release(path.back().first, path.back().second, kLeft, modifiers);
  }
  ULONG Newest() const { return Qv_NewestAction(image); }
};

TEST_F(ShapeToolTest, EachShapeRecordsItsPoints) {
  struct Case {
    const char *tool;
    std::pair<LONG, LONG> from;
    Points path;
    ULONG modifiers;
    ULONG style;
    Points points;
  };
  const Case cases[] = {
      {"LineTool", {2, 3}, {{9, 5}, {12, 11}}, 0, QvActionStyle_Line, {{2, 3}, {12, 11}}},
      // Shift: a slope near 45 degrees becomes diagonal, a flat one level.
      {"LineTool", {2, 2}, {{12, 10}}, kShift, QvActionStyle_Line, {{2, 2}, {12, 12}}},
      {"LineTool", {2, 2}, {{12, 4}}, kShift, QvActionStyle_Line, {{2, 2}, {12, 2}}},
      // Dragged up and to the left: the corner at the pointer, a positive extent.
      {"RectangleTool", {15, 12}, {{9, 9}, {5, 4}}, 0, QvActionStyle_Closed, {{5, 4}, {15, 4}, {15, 12}, {5, 12}}},
      {"RectangleTool", {3, 3}, {{13, 7}}, kShift, QvActionStyle_Closed, {{3, 3}, {13, 3}, {13, 13}, {3, 13}}},
      {"EllipseTool", {10, 8}, {{13, 11}}, 0, QvActionStyle_Closed, Qv_EllipseOutline(10, 8, 3, 3)},
      {"EllipseTool", {10, 8}, {{16, 10}}, kShift, QvActionStyle_Closed, Qv_EllipseOutline(10, 8, 6, 6)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " to " << c.path.back().first << "," << c.path.back().second);
    const ULONG tool = Select(c.tool);
    ASSERT_NE(tool, 0u);
    Received().clear();
    Drag(c.from, c.path, c.modifiers);
    const ULONG action = Newest();
    ASSERT_NE(action, 0u);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionTool), tool);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), c.style);
    EXPECT_EQ(PointsOf(action), c.points);
    // Performed: the outline went through the medium, closed for the
    // closed shapes.
    const auto lines = std::count_if(Received().begin(), Received().end(), [](const auto &e) { return e.op == Qv_MediaLine; });
    EXPECT_EQ(size_t(lines), c.style == QvActionStyle_Closed ? c.points.size() : c.points.size() - 1);
  }
}

TEST_F(ShapeToolTest, TheDraggedShapeIsTheViewsOverlayUntilReleased) {
  const ULONG tool = Select("RectangleTool");
  ASSERT_NE(tool, 0u);
  Press(3, 3);
  MoveTo(12, 9);
  EXPECT_EQ(Newest(), 0u);  // not recorded yet
  const ULONG shown = layer->edited_action;
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(PointsOf(shown), (Points{{3, 3}, {12, 3}, {12, 9}, {3, 9}}));
  Release(12, 9);
  EXPECT_EQ(layer->edited_action, 0u);
  EXPECT_EQ(Newest(), shown);

  // The other button cancels: nothing recorded, the overlay gone.
  Press(4, 4);
  MoveTo(10, 10);
  Press(10, 10, kRight, qv::platform::kStateButton1);
  EXPECT_EQ(layer->edited_action, 0u);
  Release(10, 10, kRight);
  Release(10, 10, kLeft);
  EXPECT_EQ(Newest(), shown);

  // So does Escape.
  Press(4, 4);
  MoveTo(10, 10);
  ASSERT_NE(layer->edited_action, 0u);
  ASSERT_TRUE(Qv_InjectKey(Host(), 0xFF1B /* Escape */, 0x1B, TRUE, qv::platform::kStateButton1));
  Settle();
  EXPECT_EQ(layer->edited_action, 0u);
  Release(10, 10);
  EXPECT_EQ(Newest(), shown);
}

TEST_F(ShapeToolTest, FilledShapesCoverTheirInside) {
  // Rectangles fill whole pixels: the pixels whose squares lie inside the
  // outline through the points (pixel x spans x .. x + 1), symmetric
  // between x and x1 + x2 - 1 - x. Odd and even sizes.
  struct Box {
    LONG x1, y1, x2, y2;
  };
  for (const Box &b : {Box{3, 3, 12, 9}, Box{2, 2, 9, 11}}) {
    SCOPED_TRACE(testing::Message() << "box to " << b.x2 << "," << b.y2);
    for (LONG y = 0; y < 30; ++y) std::fill_n(layer->data_single[y], 40, UBYTE(0));
    ASSERT_NE(Select("RectangleTool", 2), 0u);
    Drag({b.x1, b.y1}, {{b.x2, b.y2}});
    EXPECT_EQ(Qv_DoMethod(Newest(), Qv_GetActionFlags), ULONG(QvActionStyle_Filled));
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        const bool inside = x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2;
        ASSERT_EQ(Coverage(x, y), inside ? 255u : 0u) << x << "," << y;
      }
  }
  // Ellipses are smooth-edged; their halves match: the left half reaches
  // as high and as low as the right, and holds as much cover.
  struct Ellipse {
    LONG cx, cy, rx, ry;
  };
  for (const Ellipse &e : {Ellipse{10, 10, 6, 4}, Ellipse{9, 9, 5, 7}}) {
    SCOPED_TRACE(testing::Message() << "ellipse " << e.rx << " x " << e.ry);
    for (LONG y = 0; y < 30; ++y) std::fill_n(layer->data_single[y], 40, UBYTE(0));
    ASSERT_NE(Select("EllipseTool", 2), 0u);
    Drag({e.cx, e.cy}, {{e.cx + e.rx, e.cy + e.ry}});
    EXPECT_EQ(PointsOf(Newest()), Qv_EllipseOutline(e.cx, e.cy, e.rx, e.ry));
    EXPECT_GT(Coverage(e.cx, e.cy), 0u);
    LONG top[2] = {99, 99}, bottom[2] = {-1, -1}, sum[2] = {0, 0};
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        if (!Coverage(x, y) || x == e.cx) continue;
        const int half = x > e.cx ? 1 : 0;
        top[half] = std::min(top[half], y), bottom[half] = std::max(bottom[half], y);
        sum[half] += LONG(Coverage(x, y));
      }
    EXPECT_EQ(top[0], top[1]);
    EXPECT_EQ(bottom[0], bottom[1]);
    EXPECT_NEAR(double(sum[0]) / double(sum[1]), 1.0, 0.1);
  }
}

}  // namespace
