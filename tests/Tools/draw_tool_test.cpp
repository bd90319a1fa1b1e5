// The draw and symmetry tools driven through a headless image view: the
// pointer events a user makes reach the tool through the view, and what the
// tool records and sends to the (recording) medium is checked in layer
// pixels.
#include <gtest/gtest.h>

#include <functional>

#include "Qv/CreateObjects.h"
#include "Qv/Slider.h"
#include "Qv/ToolButton.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Tools/tool_testutil.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/SymmetryTool.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "support/wait_until.h"

namespace {

using actiontest::Received;
using Points = std::vector<std::pair<LONG, LONG>>;
using tooltest::kLeft;
using tooltest::kRight;

// Notification callback that treats its user argument as a pointer to a vector and appends the
// first notified value, so the vector must outlive every notification that can reach it.
void Collect(IPTR user, ULONG, ULONG, IPTR *values) { reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]); }

// Fixture in which the draw tool is current on a shown image. It keeps two records for the tests:
// what the medium received, and when the tool took and released the pointer.
class DrawToolTest : public tooltest::ViewToolFixture {
 protected:
  // The base set-up comes first because the root image and the tool classes are needed here. The
  // callback is in place before any stroke, so the first grab is recorded too.
  void SetUp() override {
    ViewToolFixture::SetUp();
    Qv_AddCallBackNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), Qv_ToolDragging, Qv_EveryValue, Collect,
                         reinterpret_cast<IPTR>(&dragging));
    tool = Keep(Qv_CreateObject("DrawTool", QvTAG_Done));
    ASSERT_NE(tool, 0u);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    ASSERT_EQ(Qv_CurrentTool(), tool);
    ASSERT_NO_FATAL_FAILURE(Show());
  }
  // The segments the medium was sent as (x0, y0, x1, y1), with the button.
  struct Segment {
    LONG x0, y0, x1, y1;
    ULONG button;
    // Lets whole lists of segments be compared with EXPECT_EQ, button included.
    bool operator==(const Segment &) const = default;
  };
  // Keeps only the line events, in the order they arrived, so the closing event with op 0 is left
  // out. It sees everything since Received() was last cleared, so a test that looks at one stroke
  // must clear first.
  static std::vector<Segment> Segments() {
    std::vector<Segment> found;
    for (const auto &e : Received())
      if (e.op == Qv_MediaLine) found.push_back({e.x0, e.y0, e.x1, e.y1, e.button});
    return found;
  }
  ULONG Newest() const { return Qv_ToolNewestStroke(image); }

  ULONG tool = 0;
  // Holds 1 when a drag begins and 0 when it ends, oldest first.
  std::vector<IPTR> dragging;
};

TEST_F(DrawToolTest, FreehandStrokesPaintEverySegmentAsThePointerMoves) {
  struct Case {
    const char *what;
    ULONG button;
    Points path;  // pressed point, the moves, released at the last
    std::vector<Segment> segments;
  };
  // The press itself paints a segment of no length, and each move adds one from the previous
  // point. The drag 5,5 to 9,5 to 9,8 thus gives three segments, and the release at 9,8 adds none.
  const Case cases[] = {
      {"a click without moving paints one dab", kLeft, {{7, 3}}, {{7, 3, 7, 3, 1}}},
      {"a drag", kLeft, {{5, 5}, {9, 5}, {9, 8}}, {{5, 5, 5, 5, 1}, {5, 5, 9, 5, 1}, {9, 5, 9, 8, 1}}},
      {"the second button removes paint", kRight, {{12, 4}, {14, 6}}, {{12, 4, 12, 4, 2}, {12, 4, 14, 6, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Only the medium's events are cleared. The drag record keeps growing, so the check after the
    // loop sees one pair for each of the three cases.
    Received().clear();
    Press(c.path[0].first, c.path[0].second, c.button);
    for (size_t i = 1; i < c.path.size(); ++i) MoveTo(c.path[i].first, c.path[i].second, c.button);
    Release(c.path.back().first, c.path.back().second, c.button);
    EXPECT_EQ(Segments(), c.segments);
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back().op, 0u);  // the stroke ends on the medium
    EXPECT_EQ(Received().back().button, 0u);
    const ULONG action = Newest();
    ASSERT_NE(action, 0u);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), ULONG(QvActionStyle_Freehand));
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionQualifier), c.button == kLeft ? 1u : 2u);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionTool), tool);
  }
  // Each drag grabbed the pointer and let it go on release.
  EXPECT_EQ(dragging, (std::vector<IPTR>{1, 0, 1, 0, 1, 0}));
}

TEST_F(DrawToolTest, AStrokeStartedOutsideThePictureDoesNothingUntilTheNextPressInside) {
  Zoom(50);  // the picture is 20 x 15 in a larger window
  // Four window pixels right of the zoomed picture. The press is injected raw because it has to
  // land beside the picture, and the next assertion makes sure it is still inside the window.
  const LONG outside_x = view->head.box->X + view->head.zoomed_width + 4, y = view->head.box->Y + 2;
  ASSERT_LT(outside_x, LONG(Host()->Width));
  ASSERT_TRUE(Qv_InjectMotion(Host(), WORD(outside_x), WORD(y), 0));
  ASSERT_TRUE(Qv_InjectButton(Host(), WORD(outside_x), WORD(y), kLeft, TRUE, 0));
  Settle();
  // The held pointer now crosses into the picture, which must not start a stroke late.
  MoveTo(10, 4);
  MoveTo(12, 6);
  Release(12, 6);
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(Qv_NewestAction(image), 0u);

  Press(6, 6);
  Release(6, 6);
  EXPECT_EQ(Segments(), (std::vector<Segment>{{6, 6, 6, 6, 1}}));
}

TEST_F(DrawToolTest, FilledStrokesDrawTheirOutlineInTheOverlayAndFillOnRelease) {
  // State 2 selects filled strokes, which do without the brush.
  Qv_DoMethod(tool, Qv_SetToolButtonState, 2);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolUsesBrush), 0u);

  // Press and release without moving: two equal points, performed (nothing
  // to fill), the overlay gone.
  Press(6, 6);
  Release(6, 6);
  ULONG action = Newest();
  ASSERT_NE(action, 0u);
  EXPECT_EQ(PointsOf(action), (Points{{6, 6}, {6, 6}}));
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), ULONG(QvActionStyle_Filled));
  EXPECT_EQ(layer->edited_action, 0u);

  // A triangle: while it is drawn its outline is the view's overlay; the
  // release fills it.
  Press(2, 2);
  MoveTo(16, 2);
  MoveTo(16, 12);
  action = Newest();
  EXPECT_EQ(layer->edited_action, action);
  // The outline already surrounds this pixel, but the layer must stay untouched until the release.
  EXPECT_EQ(Coverage(13, 5), 0u);
  Release(16, 12);
  EXPECT_EQ(layer->edited_action, 0u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionFlags), ULONG(QvActionStyle_Filled));
  // The diagonal from 2,2 to 16,12 is at about y 9.9 where x is 13, so 13,5 lies above it and
  // inside. At x 4 it is at about y 3.4, so 4,10 lies outside.
  EXPECT_GT(Coverage(13, 5), 0u);   // inside the triangle
  EXPECT_EQ(Coverage(4, 10), 0u);   // below its diagonal
  EXPECT_TRUE(Segments().empty());   // nothing went through the medium
}

TEST_F(DrawToolTest, TheOtherButtonCancelsAFilledStrokeAndRemovesItsStep) {
  Qv_DoMethod(tool, Qv_SetToolButtonState, 2);
  Press(2, 2);
  MoveTo(16, 2);
  MoveTo(16, 12);
  ASSERT_NE(Newest(), 0u);
  // The state argument says that the first button is still held while the second goes down.
  Press(16, 12, kRight, qv::platform::kStateButton1);
  EXPECT_EQ(Qv_NewestAction(image), 0u);
  EXPECT_EQ(layer->edited_action, 0u);
  // Both buttons come up after the cancel. Neither release may record a step, fill anything or
  // report the end of the drag a second time.
  Release(16, 12, kRight);
  Release(16, 12, kLeft);
  EXPECT_EQ(Qv_NewestAction(image), 0u);
  EXPECT_EQ(Coverage(13, 5), 0u);
  EXPECT_EQ(dragging, (std::vector<IPTR>{1, 0}));
}

TEST_F(DrawToolTest, PointerCopiesOfPenSamplesAreDropped) {
  auto pen = [&](LONG x, LONG y, double pressure) {
    ASSERT_TRUE(Qv_InjectPenMotion(Host(), WX(x), WY(y), qv::platform::kStateButton1, pressure, 0.0, 1.0, 2));
    Settle();
  };
  // The first stroke starts with the mouse; then the pen and its pointer
  // copies alternate.
  Press(4, 4);
  // Each pen sample is followed by a pointer move to the same place. If the copies were kept,
  // segments of no length would appear at 6,4 and 8,4, making five instead of three.
  pen(6, 4, 0.5);
  MoveTo(6, 4);
  pen(8, 4, 0.5);
  MoveTo(8, 4);
  Release(8, 4);
  EXPECT_EQ(Segments(), (std::vector<Segment>{{4, 4, 4, 4, 1}, {4, 4, 6, 4, 1}, {6, 4, 8, 4, 1}}));
  ASSERT_GE(Received().size(), 3u);
  bool pressured = false;
  // Looks at the segment ending at x 8, which came from a pen sample of pressure 0.5. The range
  // rules out both no pressure and a mouse-like full one.
  for (const auto &e : Received())
    if (e.op == Qv_MediaLine && e.x1 == 8) pressured = e.pressure > 100 && e.pressure < 160;
  EXPECT_TRUE(pressured);

  // Once a pen was seen, a press records its point but paints it with the
  // first pen sample.
  Received().clear();
  // This relies on the stroke above, since the tool remembers between strokes that a pen was seen.
  // The single segment expected later starts at this press, with no separate dab.
  Press(10, 10);
  EXPECT_TRUE(Segments().empty());
  pen(12, 10, 1.0);
  Release(12, 10);
  EXPECT_EQ(Segments(), (std::vector<Segment>{{10, 10, 12, 10, 1}}));
}

TEST_F(DrawToolTest, EveryWayOutOfADragLetsThePointerGo) {
  const ULONG other = Keep(Qv_CreateObject("RootTool", QvTAG_Done));
  ASSERT_NE(other, 0u);
  struct Case {
    const char *what;
    std::function<void()> out;
    // False where the image is gone, so no closing event is asked for.
    bool ends_on_medium;
  };
  const Case cases[] = {
      {"button released", [&] { Release(9, 9); }, true},
      {"window made inactive",
       [&] {
         // Handed straight to the tool's input method, without passing through the host window.
         Qv_InputEvent event{};
         event.Class = QvIDCMP_InactiveWindow;
         Qv_DoMethod(tool, Qv_HandleToolInput, Qv_GetImageHandle(image), &event);
       },
       true},
      {"tool deselected", [&] { Qv_DoMethod(other, Qv_SelectObject, 0); }, true},
      {"Escape",
       [&] {
         ASSERT_TRUE(Qv_InjectKey(Host(), 0xFF1B /* Escape */, 0x1B, TRUE, qv::platform::kStateButton1));
         Settle();
       },
       true},
      {"image closed", [&] { CloseImage(); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (!image) {
      ASSERT_NO_FATAL_FAILURE(Show());
    }
    // The deselection case leaves the other tool current, so the draw tool is selected again on
    // each pass.
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    dragging.clear();
    Press(5, 5);
    MoveTo(9, 9);
    ASSERT_EQ(dragging, std::vector<IPTR>{1});
    // Drops the segments of the drag itself, so whatever arrives afterwards was caused by the way
    // out.
    Received().clear();
    c.out();
    // Exactly one 0 may follow, so a way out must not let the pointer go twice.
    EXPECT_EQ(dragging, (std::vector<IPTR>{1, 0}));
    if (c.ends_on_medium) {
      ASSERT_FALSE(Received().empty());
      EXPECT_EQ(Received().back().op, 0u);
    }
  }
}

TEST_F(DrawToolTest, SymmetryStrokesCarryTheSlidersCount) {
  const ULONG symmetry = Keep(Qv_CreateObject("SymmetryTool", QvTAG_Done));
  ASSERT_NE(symmetry, 0u);
  Qv_DoMethod(symmetry, Qv_SelectObject, 0);
  ASSERT_EQ(Qv_CurrentTool(), symmetry);
  EXPECT_EQ(Qv_DoMethod(symmetry, Qv_GetToolUsesBrush), 1u);
  // The slider in the options panel.
  ULONG slider = 0;
  const ULONG panel = ULONG(Qv_DoMethod(symmetry, Qv_GetToolOptions));
  // Walks the panel's items to find the slider by its class, so the test does not depend on its
  // position.
  for (ULONG m = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, m))) {
    if (Qv_GetObjectClassID(m) == Qv_SliderClassID) slider = m;
  }
  ASSERT_NE(slider, 0u);

  struct Case {
    std::function<void()> set;
    LONG count;
  };
  // The cases share one tool and run in order, so the untouched default has to come first. Counts
  // are held to 1 to 20: 30 and 25 become 20, and 0 becomes 1.
  const Case cases[] = {
      {[] {}, QvSymmetry_Default},
      {[&] { Qv_DoMethod(slider, Qv_SetSliderValue, 1); }, 1},
      {[&] { Qv_DoMethod(slider, Qv_SetSliderValue, 30); }, 20},
      {[&] { Qv_DoMethod(symmetry, Qv_SetDrawToolSymmetry, 0); }, 1},
      {[&] { Qv_DoMethod(symmetry, Qv_SetDrawToolSymmetry, 25); }, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    c.set();
    // The tool and the slider must agree whichever of them was set.
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(symmetry, Qv_GetDrawToolSymmetry)), c.count);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(slider, Qv_GetSliderValue)), c.count);
    Press(12, 8);
    MoveTo(14, 8);
    Release(14, 8);
    const ULONG action = Newest();
    ASSERT_NE(action, 0u);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(action, Qv_GetActionSymmetry)), c.count);
  }
  // The plain draw tool's strokes have none.
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  // A plain stroke reports 0, which differs from the 1 of a symmetry stroke at its lowest count.
  Press(3, 3);
  Release(3, 3);
  EXPECT_EQ(Qv_DoMethod(Newest(), Qv_GetActionSymmetry), 0u);
}

}  // namespace
