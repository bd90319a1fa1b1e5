// The clone tool in a headless view: choosing it gives the paint layer the
// Clone mode, a Control-drag sets the mode's offsets (either way, out to
// the image's edges, on 8-bit and float images), other input paints
// through the draw tool, and the panel's edits follow the image.
#include <gtest/gtest.h>

#include <cstring>

#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Tools/tool_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "media/classes.h"
#include "modes/CloneMode.h"
#include "modes/classes.h"
#include "platform/backend.h"

namespace {

using actiontest::Received;
using tooltest::kLeft;
using tooltest::kRight;
constexpr ULONG kControl = qv::platform::kStateControl;

// Runs each test once per image depth: GetParam() goes to Show() in SetUp, so image and layer
// already have that depth when the tools are created. The helpers read the offsets from the mode
// and from the panel separately, which lets a test catch the two disagreeing.
class CloneToolTest : public tooltest::ViewToolFixture, public testing::WithParamInterface<ULONG> {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
    // Registered before any object is created; NegativeMode is here only because the last test
    // switches the layer to it by name.
    for (auto init : {Qv_InitModeActionClass, Qv_InitRootModeClass, Qv_InitCloneModeClass, Qv_InitNegativeModeClass,
                      Qv_InitCloneToolClass})
      ASSERT_EQ(init(gd), 1u);
    ASSERT_NO_FATAL_FAILURE(Show(GetParam()));
    Zoom(100);  // the whole image in view, edges included
    Qv__SetActiveImage(image);
    draw = Keep(Qv_CreateObject("DrawTool", QvTAG_Done));
    // Set before the clone tool is selected: the tests expect strokes to be recorded under this
    // object and the current tool to fall back to it.
    Qv_ImageBase->DrawTool = draw;
    tool = Keep(Qv_CreateObject("CloneTool", QvTAG_Done));
    ASSERT_TRUE(draw && tool);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
  }
  void TearDown() override {
    Qv__SetActiveImage(nullptr);
    // The fixture's own teardown comes before the class cleanups, which then run in the reverse
    // order of their registration in SetUp.
    ViewToolFixture::TearDown();
    Qv_CleanupCloneToolClass();
    Qv_CleanupNegativeModeClass();
    Qv_CleanupCloneModeClass();
    Qv_CleanupRootModeClass();
    Qv_CleanupModeActionClass();
  }
  // The layer's clone mode, pending or in force.
  ULONG Mode() const {
    // The pending mode is looked at first, so one just chosen wins over the one in force. The
    // result is 0 when neither is a CloneMode.
    for (ULONG m : {layer->pending_mode, layer->mode})
      if (m && Qv_GetObjectClassID(m) == QvClassID_CloneMode) return m;
    return 0;
  }
  std::pair<LONG, LONG> Offsets() const {
    return {Qv_WordToLONG(Qv_DoMethod(Mode(), Qv_GetCloneXOffset)), Qv_WordToLONG(Qv_DoMethod(Mode(), Qv_GetCloneYOffset))};
  }
  // Searches the options panel at any nesting depth for the edit carrying this user data: 0 is the
  // x offset, 1 the y offset, 2 the frame offset. Returns 0 if there is none.
  ULONG Edit(ULONG user_data) const {
    ULONG found = 0;
    std::vector<ULONG> open{ULONG(Qv_DoMethod(tool, Qv_GetToolOptions))};
    while (!open.empty() && !found) {
      const ULONG group = open.back();
      open.pop_back();
      for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m))) {
        if (Qv_GetObjectClassID(m) == 0x5A0000 && Qv_DoMethod(m, Qv_GetUserData) == user_data) found = m;
        // Groups and plain members alike are pushed, so the walk counts on a member without
        // children answering Qv_GetFirstItem with 0.
        open.push_back(m);
      }
    }
    return found;
  }
  LONG Shown(ULONG user_data) const { return Qv_WordToLONG(Qv_DoMethod(Edit(user_data), Qv_GetNumericValue)); }
  ULONG tool = 0, draw = 0;
};

TEST_P(CloneToolTest, AControlDragSetsTheOffsetsEitherWayOutToTheEdges) {
  ASSERT_TRUE(Mode() && Qv_GetObjectClassID(Mode()) == QvClassID_CloneMode) << "choosing the tool gives the Clone mode";
  EXPECT_STREQ(layer->pending_mode_name, "Clone");
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolUsesBrush), 1u) << "a source is set from the start";
  struct Case {
    std::pair<LONG, LONG> from, to;
    ULONG button;
  };
  // The cases share one tool and mode, so each starts from the offsets the last one left. The
  // final click has to bring (-39, -29) back to (0, 0).
  for (const Case &c : {Case{{5, 5}, {15, 8}, kLeft}, Case{{20, 12}, {3, 2}, kRight}, Case{{0, 0}, {39, 29}, kLeft},
                        Case{{39, 29}, {0, 0}, kLeft}, Case{{7, 7}, {7, 7}, kLeft}}) {
    SCOPED_TRACE(testing::Message() << c.from.first << "," << c.from.second << " -> " << c.to.first << "," << c.to.second);
    Press(c.from.first, c.from.second, c.button, kControl);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), ULONG(QvToolPointer_Crosshair)) << "picking a source";
    // Whole-number halves: from 20 to 3 the midpoint is 11, so the x edit must show -9 before the
    // drag has ended.
    const LONG mid_x = (c.from.first + c.to.first) / 2, mid_y = (c.from.second + c.to.second) / 2;
    MoveTo(mid_x, mid_y, c.button, kControl);
    EXPECT_EQ(Shown(0), mid_x - c.from.first) << "the edits follow the drag";
    MoveTo(c.to.first, c.to.second, c.button, kControl);
    Release(c.to.first, c.to.second, c.button, kControl);
    const std::pair<LONG, LONG> expected{c.to.first - c.from.first, c.to.second - c.from.second};
    EXPECT_EQ(Offsets(), expected);
    EXPECT_EQ((std::pair{Shown(0), Shown(1)}), expected);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), 0u);
    EXPECT_EQ(Qv_ToolNewestStroke(image), 0u) << "picking a source records no stroke";
  }
}

TEST_P(CloneToolTest, WithoutControlTheDrawToolPaintsThroughTheCloneMode) {
  // Emptied first, or entries gathered during setup could satisfy the check below.
  Received().clear();
  Press(4, 4);
  MoveTo(9, 6);
  Release(9, 6);
  const ULONG stroke = Qv_ToolNewestStroke(image);
  ASSERT_NE(stroke, 0u) << "the draw tool recorded the stroke";
  EXPECT_EQ(Qv_DoMethod(stroke, Qv_GetActionTool), draw);
  EXPECT_FALSE(Received().empty());
  EXPECT_STREQ(layer->pending_mode_name, "Clone");
}

TEST_P(CloneToolTest, ThePanelFollowsTheImageAndLeavingTheModeReturnsToTheDrawTool) {
  // Typed offsets reach the mode.
  Qv_DoMethod(Edit(0), Qv_SetNumericValue, -12);
  Qv_DoMethod(Edit(1), Qv_SetNumericValue, 9);
  EXPECT_EQ(Offsets(), (std::pair<LONG, LONG>{-12, 9}));
  // Offsets are limited to the image's size either way, frames to the
  // sequence's last frame.
  Qv_DoMethod(Edit(0), Qv_SetNumericValue, 500);
  // The limit is the full width, 40, not the last pixel's index, 39.
  EXPECT_EQ(Shown(0), 40);
  image->last_frame = 4;
  // last_frame was written straight into the image, so this notification is what tells the panel;
  // -9 then stops at -4.
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_CurrentPaintLayer, IPTR(layer));
  Qv_DoMethod(Edit(2), Qv_SetNumericValue, -9);
  EXPECT_EQ(Shown(2), -4);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(Mode(), Qv_GetCloneFrameOffset)), -4);

  // Makes sure the clone tool is current beforehand, so that finding the draw tool afterwards
  // proves a switch.
  ASSERT_EQ(Qv_CurrentTool(), tool);
  Qv_DoImageMethod(layer, Qv_SetLayerMode, IPTR("Negative"));
  EXPECT_EQ(Qv_CurrentTool(), draw) << "a layer that leaves the Clone mode sends the user to the draw tool";
}

// The value is bits per pixel over three channels: 24 gives 8 bits each, 96 gives 32-bit floats.
INSTANTIATE_TEST_SUITE_P(Depths, CloneToolTest, testing::Values(24u, 96u),
                         [](const testing::TestParamInfo<ULONG> &info) { return info.param == 24 ? "Bits8" : "Float"; });

}  // namespace
