// The curve and polygon tools in a headless view: the points each records,
// the open shape in the view's overlay while it is placed, the ways out
// that record nothing, and the cover filled polygons leave (odd and even
// sizes, symmetric where the polygon is).
#include <gtest/gtest.h>

#include <algorithm>

#include "Qv/ToolButton.h"
#include "Tools/tool_testutil.h"
#include "Vls/Tools/CurveTool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"

namespace {

using Points = Qv_ShapePoints;
using actiontest::Received;
using tooltest::kLeft;
using tooltest::kRight;

TEST(CurvePoints, RunFromStartThroughTheMiddleToTheEnd) {
  // Coordinates in fours: the halves and quarters are whole, so the middle
  // lies exactly on the curve at half way.
  const Points p = Qv_CurvePoints(0, 8, 12, 20, 40, 4);
  ASSERT_EQ(p.size(), 21u);
  EXPECT_EQ(p.front(), (std::pair<LONG, LONG>{0, 8}));
  EXPECT_EQ(p.back(), (std::pair<LONG, LONG>{40, 4}));
  EXPECT_EQ(p[10], (std::pair<LONG, LONG>{12, 20}));
  // A straight "curve" stays on its line.
  for (auto [x, y] : Qv_CurvePoints(0, 0, 10, 10, 20, 20)) EXPECT_NEAR(x, y, 1);
}

class CurvePolygonTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Show());
    // The whole image in sight.
    ASSERT_NO_FATAL_FAILURE(Zoom(100));
  }
  ULONG Select(const char *name, LONG state = 1) {
    const ULONG tool = Keep(Qv_CreateObject(name, QvTAG_Done));
    if (!tool) return 0;
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    if (state != 1) Qv_DoMethod(tool, Qv_SetToolButtonState, state);
    return tool;
  }
  // The pointer moved with no button held.
  void Hover(LONG x, LONG y) {
    ASSERT_TRUE(Qv_InjectMotion(Host(), WX(x), WY(y), 0));
    Settle();
  }
  void Click(LONG x, LONG y, ULONG button = kLeft) {
    Press(x, y, button);
    Release(x, y, button);
  }
  void Key(ULONG keysym, ULONG character) {
    ASSERT_TRUE(Qv_InjectKey(Host(), keysym, character, TRUE, 0));
    ASSERT_TRUE(Qv_InjectKey(Host(), keysym, character, FALSE, 0));
    Settle();
  }
  ULONG Newest() const { return Qv_NewestAction(image); }
  void Clear() {
    for (LONG y = 0; y < 30; ++y) std::fill_n(layer->data_single[y], 40, UBYTE(0));
  }
};

TEST_F(CurvePolygonTest, ACurveIsDraggedToItsEndThenBentThroughItsMiddle) {
  const ULONG tool = Select("CurveTool");
  ASSERT_NE(tool, 0u);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolUsesBrush), 1u);
  Press(2, 3);
  MoveTo(15, 8);
  MoveTo(20, 5);
  // The end follows the drag: a straight line in the overlay.
  ASSERT_NE(layer->edited_action, 0u);
  EXPECT_EQ(PointsOf(layer->edited_action), (Points{{2, 3}, {20, 5}}));
  Release(20, 5);
  EXPECT_EQ(Newest(), 0u);  // not recorded yet
  // Then the middle follows the pointer with no button held.
  Hover(11, 15);
  EXPECT_EQ(PointsOf(layer->edited_action), Qv_CurvePoints(2, 3, 11, 15, 20, 5));
  Received().clear();
  Click(12, 14);
  const ULONG action = Newest();
  ASSERT_NE(action, 0u);
  EXPECT_EQ(layer->edited_action, 0u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionTool), tool);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), ULONG(QvActionStyle_Curve));
  EXPECT_EQ(PointsOf(action), (Points{{2, 3}, {12, 14}, {20, 5}}));
  // Performed: the medium got the curve.
  const auto curve = std::find_if(Received().begin(), Received().end(), [](const auto &e) { return e.op == Qv_MediaCurve; });
  ASSERT_NE(curve, Received().end());
  EXPECT_EQ((std::vector<LONG>{curve->x0, curve->y0, curve->x1, curve->y1, curve->x2, curve->y2}),
            (std::vector<LONG>{2, 3, 12, 14, 20, 5}));
}

TEST_F(CurvePolygonTest, CancelledShapesRecordNothing) {
  struct Case {
    const char *tool;
    bool middle_phase;  // curve: cancel after the end is fixed
    bool escape;        // else the other button
  };
  for (const Case &c : {Case{"CurveTool", false, false}, Case{"CurveTool", true, true}, Case{"PolygonTool", false, false},
                        Case{"PolygonTool", false, true}}) {
    SCOPED_TRACE(testing::Message() << c.tool << (c.middle_phase ? " bending" : "") << (c.escape ? " Escape" : " button"));
    ASSERT_NE(Select(c.tool), 0u);
    const ULONG before = Newest();
    if (std::string(c.tool) == "CurveTool") {
      Press(4, 4);
      MoveTo(14, 9);
      if (c.middle_phase) {
        Release(14, 9);
        Hover(9, 14);
      }
    } else {
      Click(4, 4);
      Click(14, 4);
      Hover(10, 12);
    }
    ASSERT_NE(layer->edited_action, 0u);
    if (c.escape) {
      Key(0xFF1B, 0x1B);
    } else {
      Press(10, 12, kRight, qv::platform::kStateButton1);
      Release(10, 12, kRight);
      Release(10, 12, kLeft);
    }
    EXPECT_EQ(layer->edited_action, 0u);
    EXPECT_EQ(Newest(), before);
    // The tool is free for the next shape.
    Press(20, 20);
    EXPECT_NE(layer->edited_action, 0u);
    Release(20, 20);
    Key(0xFF1B, 0x1B);
    EXPECT_EQ(layer->edited_action, 0u);
    EXPECT_EQ(Newest(), before);
  }
}

TEST_F(CurvePolygonTest, APolygonClosesOnItsFirstOrLastCornerOrReturn) {
  enum Close { kFirst, kLast, kReturn };
  struct Case {
    Points corners;
    Close close;
    LONG state;
  };
  const Case cases[] = {
      {{{3, 3}, {20, 4}, {12, 18}}, kFirst, 1},
      {{{3, 3}, {20, 4}, {25, 15}, {12, 18}}, kLast, 2},
      {{{5, 2}, {30, 9}, {8, 20}}, kReturn, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.corners.size() << " corners, close " << int(c.close));
    const ULONG tool = Select("PolygonTool", c.state);
    ASSERT_NE(tool, 0u);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolUsesBrush), c.state == 2 ? 0u : 1u);
    const ULONG before = Newest();
    for (auto [x, y] : c.corners) Click(x, y);
    // The band runs from the last corner to the pointer.
    Hover(30, 25);
    Points band = c.corners;
    band.emplace_back(30, 25);
    EXPECT_EQ(PointsOf(layer->edited_action), band);
    EXPECT_EQ(Newest(), before);
    if (c.close == kFirst) Click(c.corners.front().first, c.corners.front().second);
    else if (c.close == kLast) Click(c.corners.back().first, c.corners.back().second);
    else Key(0xFF0D, 0x0D);
    const ULONG action = Newest();
    ASSERT_NE(action, before);
    Points closed = c.corners;
    closed.push_back(c.corners.front());
    EXPECT_EQ(PointsOf(action), closed);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionTool), tool);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), ULONG(c.state == 2 ? QvActionStyle_Filled : QvActionStyle_Closed));
    EXPECT_EQ(layer->edited_action, 0u);
  }
}

TEST_F(CurvePolygonTest, AButtonHeldStillClosesThePolygon) {
  const ULONG tool = Select("PolygonTool");
  ASSERT_NE(tool, 0u);
  Click(3, 3);
  Click(20, 4);
  Press(12, 18);
  const ULONG before = Newest();
  // Ticks as the view's window sends them while the button is held.
  auto tick = [&] {
    Qv_InputEvent event{};
    event.Class = QvIDCMP_IntuiTicks;
    event.Qualifier = QvQUAL_LeftButton;
    event.MouseX = WX(12), event.MouseY = WY(18);
    return Qv_DoMethod(tool, Qv_HandleToolInput, Qv_GetImageHandle(image), &event);
  };
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_EQ(Newest(), before);
  tick();
  ASSERT_NE(Newest(), before);
  EXPECT_EQ(PointsOf(Newest()), (Points{{3, 3}, {20, 4}, {12, 18}, {3, 3}}));
  Release(12, 18);
}

TEST_F(CurvePolygonTest, OutlinedPolygonsStrokeEveryEdge) {
  ASSERT_NE(Select("PolygonTool"), 0u);
  const Points corners{{3, 3}, {20, 4}, {25, 15}, {12, 18}};
  Received().clear();
  for (auto [x, y] : corners) Click(x, y);
  Click(3, 3);
  std::vector<std::pair<std::pair<LONG, LONG>, std::pair<LONG, LONG>>> lines;
  for (const auto &e : Received())
    if (e.op == Qv_MediaLine) lines.push_back({{e.x0, e.y0}, {e.x1, e.y1}});
  for (size_t i = 0; i < corners.size(); ++i) {
    const auto edge = std::pair{corners[i], corners[(i + 1) % corners.size()]};
    EXPECT_NE(std::find(lines.begin(), lines.end(), edge), lines.end()) << "edge " << i;
  }
}

TEST_F(CurvePolygonTest, FilledPolygonsCoverTheirInsideSymmetrically) {
  // Diamonds about a pixel corner (cx, cy) with odd and even radii: full
  // well inside, none well outside, and as much cover on either side of
  // each axis (pixel x mirrors to 2 cx - 1 - x).
  struct Diamond {
    LONG cx, cy, r;
  };
  for (const Diamond &d : {Diamond{15, 14, 7}, Diamond{16, 14, 10}, Diamond{12, 12, 5}}) {
    SCOPED_TRACE(testing::Message() << "radius " << d.r);
    Clear();
    ASSERT_NE(Select("PolygonTool", 2), 0u);
    for (auto [x, y] : Points{{d.cx, d.cy - d.r}, {d.cx + d.r, d.cy}, {d.cx, d.cy + d.r}, {d.cx - d.r, d.cy}}) Click(x, y);
    Click(d.cx, d.cy - d.r);
    double left = 0, right = 0, top = 0, bottom = 0;
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x) {
        // Distance of the pixel's centre from the centre, in the diamond's measure.
        const double m = std::abs(x + 0.5 - d.cx) + std::abs(y + 0.5 - d.cy);
        if (m <= d.r - 1.5) ASSERT_EQ(Coverage(x, y), 255u) << x << "," << y;
        if (m >= d.r + 1.5) ASSERT_EQ(Coverage(x, y), 0u) << x << "," << y;
        (x < d.cx ? left : right) += Coverage(x, y);
        (y < d.cy ? top : bottom) += Coverage(x, y);
      }
    // The cover is the diamond's area, 2 r^2 pixels, and at most the
    // boundary's pixels more (the fill's samples include its edges).
    const double area = (left + right) / 255.0;
    EXPECT_GE(area, 2.0 * d.r * d.r);
    EXPECT_LE(area, 2.0 * d.r * d.r + 2.0 * d.r + 1);
    EXPECT_NEAR(top / bottom, 1.0, 0.1);
    // The samples sit towards each pixel's top left, which tilts the halves.
    EXPECT_NEAR(left / right, 1.0, 0.25);
  }
}

}  // namespace
