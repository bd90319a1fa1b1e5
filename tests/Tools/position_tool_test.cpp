// The position tool in a headless view: a drag moves the chosen placement
// as one recorded step (live or at the release), typed values move the
// newest step, and the reset button records a step to 0, 0.
#include <gtest/gtest.h>

#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Tools/tool_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

// Each test starts with the image active and the tool selected, so injected presses go to it. The
// tests then drive the tool through the named controls of its options panel and judge it by the
// layer's placements and the number of recorded steps.
class PositionToolTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    // Both classes are set up before the tool is created by name below. TearDown cleans them up in
    // the reverse order, after the base fixture's own teardown.
    ASSERT_EQ(Qv_InitPositionActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitPositionToolClass(Qv_GetGlobalData()), 1u);
    ASSERT_NO_FATAL_FAILURE(Show());
    Qv__SetActiveImage(image);
    tool = Keep(Qv_CreateObject("PositionTool", QvTAG_Done));
    ASSERT_NE(tool, 0u);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
  }
  void TearDown() override {
    Qv__SetActiveImage(nullptr);
    ViewToolFixture::TearDown();
    Qv_CleanupPositionToolClass();
    Qv_CleanupPositionActionClass();
  }
  ULONG Control(const char *name) const {
    return ULONG(Qv_DoMethod(Qv_DoMethod(tool, Qv_GetToolOptions), Qv_FindObjectByName, IPTR(name)));
  }
  // Walks the history until the next item is 0 and adds 1 for each position step, so steps of
  // other classes don't affect the count.
  ULONG Steps() const {
    ULONG n = 0;
    for (ULONG e = ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem)); e; e = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, e)))
      n += Qv_GetObjectClassID(e) == QvClassID_PositionAction;
    return n;
  }
  static std::pair<LONG, LONG> At(const Qv_ImagePos &pos) { return {pos.x, pos.y}; }
  ULONG tool = 0;
};

TEST_F(PositionToolTest, ADragMovesTheChosenPlacementAsOneStep) {
  struct Case {
    LONG row;
    // A pointer to member lets one loop body check whichever placement the row is expected to
    // move.
    const Qv_ImagePos Qv_Image::*moved;
  };
  // Row 1 moves the secondary image, like the last row, which moves the
  // alpha image with it.
  for (const Case &c : {Case{0, &Qv_Image::pos}, Case{1, &Qv_Image::secondary_pos}, Case{2, &Qv_Image::alpha_pos},
                        Case{3, &Qv_Image::secondary_pos}}) {
    SCOPED_TRACE(c.row);
    Qv_DoMethod(Control("PositionWhat"), Qv_SetMutualExcludeActive, c.row);
    const auto before = At(layer->*c.moved);
    const ULONG steps = Steps();
    Press(10, 10);
    MoveTo(13, 11);
    // Offsets count from the press, not from the last move: 10,10 to 13,11 gives +3,+1, and the
    // release at 15,12 gives +5,+2 in total.
    EXPECT_EQ(At(layer->*c.moved), (std::pair{before.first + 3, before.second + 1})) << "live while dragging";
    MoveTo(15, 12);
    Release(15, 12);
    EXPECT_EQ(At(layer->*c.moved), (std::pair{before.first + 5, before.second + 2}));
    EXPECT_EQ(Steps(), steps + 1) << "one drag, one step";
    EXPECT_EQ(Qv_DoMethod(Control("PositionX"), Qv_GetNumericValue), IPTR(before.first + 5));
    // Undoing also puts the placement back before the next row; rows 1 and 3 both move the
    // secondary image.
    Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
    EXPECT_EQ(At(layer->*c.moved), before) << "undone in one step";
  }
  EXPECT_EQ(At(layer->secondary_pos), At(layer->alpha_pos));
}

TEST_F(PositionToolTest, WithLiveOffTheLayerMovesAtTheRelease) {
  Qv_DoMethod(Control("PositionLive"), Qv_SetCheckBoxState, 0);
  Press(4, 4);
  MoveTo(9, 6);
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{0, 0}));
  Release(9, 6);
  // The release applies the whole distance from the press: 9 - 4 = 5 and 6 - 4 = 2.
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{5, 2}));

  // A press that ends where it started still records its step.
  const ULONG steps = Steps();
  Press(7, 7);
  Release(7, 7);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{5, 2}));
}

TEST_F(PositionToolTest, TypedValuesMoveTheNewestStepAndResetRecordsOne) {
  Press(4, 4);
  Release(6, 7);
  const ULONG steps = Steps();
  const ULONG newest = Qv_NewestAction(image);
  // Typed values are absolute: the drag left the layer at 2,3, and 11 and -4 replace that instead
  // of adding to it. The same step stays newest, so it is changed in place.
  Qv_DoMethod(Control("PositionX"), Qv_SetNumericValue, 11);
  Qv_DoMethod(Control("PositionY"), Qv_SetNumericValue, -4);
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{11, -4}));
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(Qv_NewestAction(image), newest);

  Qv_DoNotify(Control("PositionReset"), Qv_ButtonPressed, 0);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{0, 0}));
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  // Undoing the reset returns to 11,-4 and not to the dragged 2,3, because the earlier step now
  // holds the typed values.
  EXPECT_EQ(At(layer->pos), (std::pair<LONG, LONG>{11, -4}));
}

}  // namespace
