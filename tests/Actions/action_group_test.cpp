// An action group: its steps are performed, undone and redone as one
// history entry, and its header row names and folds its members.
#include <gtest/gtest.h>

#include <string>

#include "Actions/action_testutil.h"
#include "Qv/LinkedList.h"
#include "Qv/StringEdit.h"
#include "Vls/Actions/ActionGroup.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

// Adds the position step and group classes to the base fixture and gives each test one 20 x 10
// image with a layer. Both pointers are borrowed: the image is in the base's list, and the base
// disposes it.
class ActionGroupTest : public actiontest::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    ASSERT_EQ(Qv_InitPositionActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitActionGroupClass(Qv_GetGlobalData()), 1u);
    image = NewImageWithLayer(20, 10, 24);
    ASSERT_NE(image, nullptr);
    layer = image->current_layer;
  }
  // The base goes first: it disposes the images, with the history recorded on them, and waits for
  // pending work before the two classes here are cleaned up.
  void TearDown() override {
    ActionFixture::TearDown();
    Qv_CleanupActionGroupClass();
    Qv_CleanupPositionActionClass();
  }
  // A placement step on the layer, performed, not recorded.
  ULONG Move(LONG x, LONG y) {
    // The step is not entered in `actions`, so TearDown does not dispose it by itself; the test
    // hands it to a history or a group.
    const ULONG step = Qv_CreateObject("PositionAction", QvTAG_Done);
    Qv_DoMethod(step, Qv_SetActionLayer, layer);
    Qv_DoMethod(step, Qv_SetActionX, x);
    Qv_DoMethod(step, Qv_SetActionY, y);
    // The layer's own size goes in unchanged, so that the step alters nothing but the place.
    Qv_DoMethod(step, Qv_SetActionWidth, layer->pos.width);
    Qv_DoMethod(step, Qv_SetActionHeight, layer->pos.height);
    Qv_DoMethod(step, Qv_PerformAction);
    return step;
  }
  std::pair<LONG, LONG> Place() const { return {layer->pos.x, layer->pos.y}; }
  Qv_Image *image = nullptr, *layer = nullptr;
};

TEST_F(ActionGroupTest, UndoesItsStepsAsOneAndRedoesThemInOrder) {
  // Recorded on its own before the group: (1, 1) is where undoing the group has to end, and this
  // entry must stay done.
  ASSERT_EQ(Qv_AddLayerAction(layer, Move(1, 1), 0), 1u);
  const ULONG group = Qv_CreateObject("ActionGroup", QvTAG_Done);
  ASSERT_NE(group, 0u);
  // Move performs each step at once, so the layer has already gone through (5, 5) and (9, 2) to
  // (4, 7) when the group is recorded.
  for (auto [x, y] : {std::pair{5, 5}, {9, 2}, {4, 7}}) ASSERT_EQ(Qv_DoMethod(group, Qv_AddTail, Move(x, y)), 1u);
  ASSERT_EQ(Qv_AddImageAction(image, group, 0), 1u);
  EXPECT_EQ(Qv_DoMethod(group, Qv_GetActionLayer), IPTR(layer)) << "the layer its steps share";
  EXPECT_EQ(Place(), (std::pair<LONG, LONG>{4, 7}));

  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Place(), (std::pair<LONG, LONG>{1, 1})) << "one undo takes back every step of the group";
  // The undone group is now first in `history2`, whole and under the same handle.
  EXPECT_EQ(Qv_DoMethod(image->history2, Qv_GetFirstItem), group);

  ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
  EXPECT_EQ(Place(), (std::pair<LONG, LONG>{4, 7})) << "redone oldest first, the newest step wins";
  EXPECT_EQ(Qv_NewestAction(image), group);

  // A step that can no longer be undone keeps the whole group.
  const ULONG newest = ULONG(Qv_DoMethod(group, Qv_GetLastItem));
  // Just the newest of the three steps is marked. The undo must then return 0 and leave the layer
  // at (4, 7), not stop halfway at (9, 2) or (5, 5).
  Qv_DoMethod(newest, Qv_SetActionUndoable, 0);
  EXPECT_EQ(Qv__UndoHistoryAction(image, group, QvHistory_Replay), 0u);
  EXPECT_EQ(Place(), (std::pair<LONG, LONG>{4, 7}));
}

TEST_F(ActionGroupTest, AnswersForItsStepsAndNamesItself) {
  const ULONG a = Qv_CreateObject("ActionGroup", QvTAG_Done);
  const ULONG b = Qv_CreateObject("ActionGroup", QvTAG_Done);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Qv_DoMethod(a, Qv_UndoAction), 0u) << "an empty group undoes nothing";
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(a, Qv_GetActionName)), "Group");
  EXPECT_EQ(Qv_DoMethod(a, Qv_SetActionBox, 0), 0u);

  const ULONG plain = Move(2, 3), barrier = Move(6, 6);
  // The extra bit 1 is there to be left out: the group must report the barrier flag alone, not all
  // the flags of its steps.
  Qv_DoMethod(barrier, Qv_SetActionFlags, QvActionFlag_Barrier | 1);
  Qv_DoMethod(a, Qv_AddTail, plain);
  Qv_DoMethod(a, Qv_AddTail, barrier);
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetActionFlags), IPTR(QvActionFlag_Barrier));
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetFirstItem), plain);
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetNextItem, plain), barrier);
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetActionStoredSize),
            Qv_DoMethod(plain, Qv_GetActionStoredSize) + Qv_DoMethod(barrier, Qv_GetActionStoredSize));

  // Each group is named with the next number of the process; a search by
  // that name finds the group itself.
  auto number_of = [](ULONG group) {
    // The number depends on how many groups the process has made before, so it is searched for.
    // Comparing the handle makes sure that the name leads to this group and to no other object; 0
    // means no name matched.
    for (int n = 1; n < 10000; ++n)
      if (Qv_DoMethod(group, Qv_FindObjectByName, IPTR(("Sequence " + std::to_string(n)).c_str())) == group) return n;
    return 0;
  };
  // Nothing creates a group between `a` and `b`, so their numbers must follow each other: 3 for
  // `a` means 4 for `b`.
  const int first = number_of(a);
  EXPECT_GT(first, 0);
  EXPECT_EQ(number_of(b), first + 1);
  EXPECT_EQ(Qv_DoMethod(a, Qv_FindObjectByName, IPTR("nothing")), 0u);
  // Neither group was recorded in the image's history, so the test disposes them itself, while
  // their class is still registered.
  Qv_DisposeObject(a);
  Qv_DisposeObject(b);
}

}  // namespace
