// Group layout: the size pass and the placing pass computed by hand
// (weights, minimum and maximum sizes, spacing, frames and borders, hidden
// members, same width), pages, clipping and the member list.
#include <gtest/gtest.h>

#include "Qv/Group.h"
#include "group_probe.h"

namespace {

class GroupLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    gd = Qv_Init();
    probe::Register();
    probe::Reset();
    Qv_InitDrawInfo(&measure);
    measure.fontHeight = 12;
    measure.frameWidth = 2;
    measure.frameHeight = 2;
    savedMeasure = gd->MeasureDrawInfo;
    gd->MeasureDrawInfo = &measure;
  }
  void TearDown() override {
    gd->MeasureDrawInfo = savedMeasure;
    Qv_CleanupDrawInfo(&measure);
    Qv_CleanUp();
  }
  // A group of the type with the members added; it gets the DrawInfo so
  // that it measures.
  ULONG Group(ULONG type, std::initializer_list<ULONG> members) {
    ULONG g = Qv_CreateObject("Group", Qv_SetGroupType, type);
    for (ULONG m : members) EXPECT_EQ(Qv_DoMethod(g, Qv_AddTail, m), 1u);
    Qv_DoMethod(g, Qv_SetDrawInfo, &measure);
    return g;
  }
  static void Layout(ULONG g, LONG x, LONG y, LONG w, LONG h) {
    Qv_DoMethod(g, Qv_AskObjectSize);
    Qv_DoMethod(g, Qv_SetObjectBox, x, y, w, h);
  }
  static Qv_ObjectBox *Box(ULONG o) { return probe::BoxOf(o); }

  Qv_GlobalData *gd = nullptr;
  Qv_DrawInfo measure{};
  Qv_DrawInfo *savedMeasure = nullptr;
};

struct WeightCase {
  LONG weightA, weightB;
  LONG heightA, heightB;
};

TEST_F(GroupLayout, ExtraHeightIsSharedByWeight) {
  // Minimum heights 20 and 30 in a height of 100: the extra 50 is shared
  // per grower, as weight x (extra / growers) / 100.
  const WeightCase cases[] = {
      {100, 100, 20 + 100 * (50 / 2) / 100, 30 + 100 * (50 / 2) / 100},  // 45, 55
      {100, 0, 20 + 100 * (50 / 1) / 100, 30},                           // 70, 30
      {50, 100, 20 + 50 * (50 / 2) / 100, 30 + 100 * (50 / 2) / 100},     // 32, 55
  };
  for (const WeightCase &c : cases) {
    ULONG a = probe::Make(10, 20, 0x7FFF, 0x7FFF, c.weightA);
    ULONG b = probe::Make(10, 30, 0x7FFF, 0x7FFF, c.weightB);
    ULONG g = Group(Qv_GroupVertical, {a, b});
    Layout(g, 5, 7, 60, 100);
    EXPECT_EQ(Box(a)->Height, c.heightA);
    EXPECT_EQ(Box(b)->Height, c.heightB);
    EXPECT_EQ(Box(a)->Y, 7);
    EXPECT_EQ(Box(b)->Y, 7 + c.heightA);
    EXPECT_EQ(Box(a)->Width, 60);
    EXPECT_EQ(Box(a)->X, 5);
    Qv_DisposeObject(g);
  }
}

TEST_F(GroupLayout, MaximumStopsGrowthAndSizesAddUp) {
  ULONG a = probe::Make(10, 20, 40, 25);  // can grow to 25 high, 40 wide
  ULONG b = probe::Make(30, 30, 0x7FFF, 0x7FFF, 0);
  ULONG g = Group(Qv_GroupVertical, {a, b});
  Qv_DoMethod(g, Qv_AskObjectSize);
  Qv_ObjectBox *box = Box(g);
  EXPECT_EQ(box->MinWidth, 30);
  EXPECT_EQ(box->MinHeight, 50);
  EXPECT_EQ(box->MaxWidth, 0x7FFF);   // largest maximum width
  EXPECT_EQ(box->MaxHeight, 25 + 30);  // weight 0 adds its minimum
  Qv_DoMethod(g, Qv_SetObjectBox, 0, 0, 100, 200);
  EXPECT_EQ(Box(a)->Height, 25);
  EXPECT_EQ(Box(a)->Width, 40);
  EXPECT_EQ(Box(b)->Height, 30);
  // Centred across against the widest member (100): (100 - 40) / 2.
  EXPECT_EQ(Box(a)->X, 30);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, MaximaAreCappedAndTheFixedBoxFlagTakesTheBoxGiven) {
  ULONG g = Group(Qv_GroupHorizontal, {probe::Make(10, 10, 0x7000, 50), probe::Make(10, 10, 0x7000, 50)});
  Qv_DoMethod(g, Qv_AskObjectSize);
  EXPECT_EQ(Box(g)->MaxWidth, 0x7FFF);  // 0xE000 reported as 0x7FFF
  Qv_DoMethod(g, Qv_SetGroupFlags, Qv_GroupFixedBox);
  Layout(g, 0, 0, 10, 5);  // smaller than the members need
  EXPECT_EQ(Box(g)->MaxWidth, 0x500);
  EXPECT_EQ(Box(g)->MaxHeight, 0x500);
  EXPECT_EQ(Box(g)->Width, 10);
  EXPECT_EQ(Box(g)->Height, 5);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, SpacingCountsOnlyVisibleMembersInBothPasses) {
  ULONG a = probe::Make(10, 5), b = probe::Make(10, 5), c = probe::Make(10, 5);
  ULONG g = Group(Qv_GroupHorizontal, {a, b, c});
  Qv_DoMethod(g, Qv_SetGroupSpacing, 4);
  Qv_DoMethod(g, Qv_AskObjectSize);
  EXPECT_EQ(Box(g)->MinWidth, 3 * 10 + 2 * 4);

  Qv_DoMethod(b, Qv_HideObject);
  Layout(g, 0, 0, 100, 20);
  EXPECT_EQ(Box(g)->MinWidth, 2 * 10 + 1 * 4);
  // Two growers share 100 - 20 - 4 = 76: 38 each.
  const LONG share = (100 - 20 - 4) / 2;
  EXPECT_EQ(Box(a)->Width, 10 + share);
  EXPECT_EQ(Box(c)->Width, 10 + share);
  EXPECT_EQ(Box(c)->X, 10 + share + 4);
  EXPECT_EQ(Box(c)->X + Box(c)->Width, 100);  // the row fills the width exactly
  Qv_DisposeObject(g);
}

// A label keeps the same room before the control to its right in every
// row, whatever the row's spacing; a gap or another text after it, and a
// column, keep the row's own spacing.
TEST_F(GroupLayout, ALabelKeepsItsGapBeforeTheControlBesideIt) {
  constexpr LONG kLabelGap = 4;
  const struct {
    const char *what;
    ULONG type;
    LONG spacing;
    const char *after;  // the class after the label; null: a probe control
    LONG gap;
  } cases[] = {
      {"row without spacing", Qv_GroupHorizontal, 0, nullptr, kLabelGap},
      {"row with little spacing", Qv_GroupHorizontal, 1, nullptr, kLabelGap},
      {"row with wide spacing", Qv_GroupHorizontal, 8, nullptr, 8},
      {"a gap after the label", Qv_GroupHorizontal, 0, "Space", 0},
      {"another text after the label", Qv_GroupHorizontal, 0, "Text", 0},
      {"column", Qv_GroupVertical, 0, nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ULONG label = Qv_CreateObject("Text", Qv_SetLabel, "Saturation");
    const ULONG control = c.after ? Qv_CreateObject(c.after) : probe::Make(30, 10);
    ULONG g = Group(c.type, {label, control});
    Qv_DoMethod(g, Qv_SetGroupSpacing, c.spacing);
    Layout(g, 0, 0, 300, 100);
    const Qv_ObjectBox *l = Box(label), *f = Box(control);
    if (c.type == Qv_GroupHorizontal) {
      EXPECT_EQ(f->X - (l->X + l->Width), c.gap);
      EXPECT_EQ(Box(g)->MinWidth, l->MinWidth + f->MinWidth + c.gap);
    } else {
      EXPECT_EQ(f->Y - (l->Y + l->Height), c.gap);
    }
    Qv_DisposeObject(g);
  }
}

TEST_F(GroupLayout, SameWidthInARowUsesTheLargestMinimumWidth) {
  ULONG a = probe::Make(10, 5), b = probe::Make(30, 7);
  ULONG g = Group(Qv_GroupHorizontal, {a, b});
  Qv_DoMethod(g, Qv_SetGroupSameWidth, 1);
  Layout(g, 0, 0, 200, 20);
  EXPECT_EQ(Box(a)->Width, 30);
  EXPECT_EQ(Box(b)->Width, 30);
  EXPECT_EQ(Box(b)->X, 30);
  EXPECT_EQ(Box(g)->MaxWidth, Box(g)->MinWidth);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, FrameBorderAndLabelAddAroundTheMembers) {
  ULONG a = probe::Make(20, 10);
  ULONG g = Group(Qv_GroupVertical, {a});
  Qv_DoMethod(g, Qv_SetGroupFrame, 1);
  Qv_DoMethod(g, Qv_SetGroupBorder, 3);
  Qv_DoMethod(g, Qv_SetLabel, "Title");
  Layout(g, 0, 0, 100, 100);
  // Frame 2 x 2, border 2 x 3, label 2 x 2 across and 12 - 2 + 2 down.
  EXPECT_EQ(Box(g)->MinWidth, 20 + 4 + 6 + 4);
  EXPECT_EQ(Box(g)->MinHeight, 10 + 4 + 6 + 12);
  EXPECT_EQ(Box(a)->X, 2 + 3 + 2);
  EXPECT_EQ(Box(a)->Y, 2 + 3 + 10);
  EXPECT_EQ(Box(a)->Width, 100 - 4 - 6 - 4);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, OverflowingMembersAreClippedToTheInnerRectangle) {
  ULONG a = probe::Make(80, 80);
  ULONG g = Group(Qv_GroupVertical, {a});
  Qv_DoMethod(g, Qv_SetGroupBorder, 2);
  Layout(g, 10, 20, 50, 40);
  const Region *clip = Box(a)->ClipRegion;
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->bounds.MinX, 12);
  EXPECT_EQ(clip->bounds.MinY, 22);
  EXPECT_EQ(clip->bounds.MaxX, 10 + 50 - 2 - 1);
  EXPECT_EQ(clip->bounds.MaxY, 20 + 40 - 2 - 1);
  EXPECT_EQ(Box(g)->Width, 50);
  // Room again: the clip goes.
  Layout(g, 10, 20, 200, 200);
  EXPECT_EQ(Box(a)->ClipRegion, nullptr);
  Qv_DisposeObject(g);
}

// A group moved out of a clipping group keeps no pointer to that group's
// region: the old group goes (and its region with it) and the moved group
// is drawn in its new place, clipped only when its new group clips.
TEST_F(GroupLayout, AMovedMemberLeavesTheOldClipBehindAndTakesTheNewOne) {
  struct Case {
    const char *what;
    LONG width, height;  // the new group's box; the moved content needs 80 x 80
    bool clipped;
  };
  const Case cases[] = {
      {"into a group with room", 200, 200, false},
      {"into a group that clips its members", 50, 40, true},
  };
  for (const Case &c : cases) {
    const ULONG leaf = probe::Make(80, 80);
    const ULONG moved = Group(Qv_GroupVertical, {leaf});
    const ULONG old = Group(Qv_GroupVertical, {moved});
    Layout(old, 0, 0, 50, 40);
    ASSERT_NE(Box(leaf)->ClipRegion, nullptr) << c.what;
    ASSERT_EQ(Qv_DoMethod(old, Qv_Remove, moved), 1u);
    EXPECT_EQ(Box(moved)->ClipRegion, nullptr) << c.what;
    EXPECT_EQ(Box(leaf)->ClipRegion, nullptr) << c.what;
    Qv_DisposeObject(old);

    const ULONG other = Group(Qv_GroupVertical, {});
    ASSERT_EQ(Qv_DoMethod(other, Qv_AddTail, moved), 1u);
    Layout(other, 0, 0, c.width, c.height);
    const Region *expected = Box(other)->ClipRegion;
    EXPECT_EQ(expected != nullptr, c.clipped) << c.what;
    EXPECT_EQ(Box(moved)->ClipRegion, expected) << c.what;
    EXPECT_EQ(Box(leaf)->ClipRegion, expected) << c.what;
    Qv_DoMethod(other, Qv_DrawObject);  // each group reads its clip as it draws
    Qv_DisposeObject(other);
  }
}

TEST_F(GroupLayout, PagesShowAndDrawOnlyTheActiveMember) {
  ULONG p[3] = {probe::Make(10, 10), probe::Make(20, 30), probe::Make(15, 5)};
  ULONG g = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupPages);
  for (ULONG m : p) Qv_DoMethod(g, Qv_AddTail, m);
  Qv_DoMethod(g, Qv_SetDrawInfo, &measure);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetActivePageObject), p[2]);  // the last one added
  Qv_DoMethod(g, Qv_SetActivePage, 0);
  Qv_DoMethod(g, Qv_SetActivePage, 2);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetActivePage), 2u);
  EXPECT_TRUE(Box(p[0])->Flags & Qv_BoxHidden);
  EXPECT_TRUE(Box(p[0])->Flags & Qv_BoxInactivePage);
  EXPECT_FALSE(Box(p[2])->Flags & Qv_BoxHidden);
  Layout(g, 0, 0, 50, 50);
  EXPECT_EQ(Box(p[2])->Width, 50);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, TypeFourSetsTheNoLineFrame) {
  ULONG g = Qv_CreateObject("Group", Qv_SetGroupFrame, 3);
  Qv_DoMethod(g, Qv_SetGroupType, Qv_GroupPages);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetGroupFrame), 3u);
  Qv_DoMethod(g, Qv_SetGroupType, Qv_GroupStacked);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetGroupFrame), 6u);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, MembersHaveOneParentAndWalkInOrder) {
  ULONG a = probe::Make(1, 1), b = probe::Make(1, 1), c = probe::Make(1, 1);
  ULONG g = Group(Qv_GroupVertical, {a, c});
  ULONG other = Qv_CreateObject("Group");
  EXPECT_EQ(Qv_DoMethod(other, Qv_AddTail, a), 0u);  // already in g
  EXPECT_EQ(Qv_DoMethod(g, Qv_InsertMember, b, a), 1u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetFirstItem), a);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetNextItem, a), b);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetNextItem, b), c);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetNextItem, c), 0u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemCount), 3u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemIndex, c), 2u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemAtIndex, 9), c);
  EXPECT_EQ(Qv_GetParentObject(b), g);
  EXPECT_EQ(Qv_DoMethod(g, Qv_Remove, b), 1u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_Remove, b), 0u);
  EXPECT_EQ(Qv_GetParentObject(b), 0u);
  EXPECT_EQ(Qv_DoMethod(other, Qv_AddTail, b), 1u);
  Qv_DisposeObject(other);
  Qv_DisposeObject(g);
  EXPECT_EQ(Qv_GetObjectInstance(a), nullptr);  // members go with their group
}

TEST_F(GroupLayout, InsertAtAPointFollowsTheDirection) {
  ULONG a = probe::Make(10, 10), b = probe::Make(10, 10);
  ULONG g = Group(Qv_GroupHorizontal, {a, b});
  Layout(g, 0, 0, 20, 10);
  ULONG before = probe::Make(1, 1), between = probe::Make(1, 1), after = probe::Make(1, 1);
  Qv_DoMethod(g, Qv_InsertMemberAt, before, 2, 5);    // first half of a
  Qv_DoMethod(g, Qv_InsertMemberAt, between, 8, 5);   // second half of a
  Qv_DoMethod(g, Qv_InsertMemberAt, after, 500, 5);   // beyond them
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemIndex, before), 0u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemIndex, between), 2u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetItemIndex, after), 4u);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, AVirtualGroupScrollsItsContent) {
  ULONG a = probe::Make(200, 300);
  ULONG g = Group(Qv_GroupVirtual, {a});
  Layout(g, 10, 20, 50, 60);
  EXPECT_EQ(Box(g)->MinWidth, 1);  // a virtual group fits any box
  EXPECT_EQ(Box(g)->Width, 50);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetVirtualHeight), 300u);
  IPTR notified = 0;
  Qv_AddCallBackNotify(g, Qv_SetVirtualY, Qv_EveryValue,
                       [](IPTR data, ULONG, ULONG, IPTR *values) { *reinterpret_cast<IPTR *>(data) = values[0]; },
                       reinterpret_cast<IPTR>(&notified));
  EXPECT_EQ(Qv_DoMethod(g, Qv_SetVirtualY, 40), 40u);
  EXPECT_EQ(notified, 40u);
  EXPECT_EQ(Qv_DoMethod(g, Qv_GetVirtualY), 40u);
  EXPECT_EQ(Box(a)->Y, 20 - 40);  // the content moved up
  EXPECT_EQ(Box(a)->X, 10);
  EXPECT_EQ(Box(a)->Height, 300);
  Qv_DisposeObject(g);
}

TEST_F(GroupLayout, NoMeasuringDrawInfoMeansNoLayout) {
  ULONG a = probe::Make(10, 20);
  ULONG g = Qv_CreateObject("Group");
  Qv_DoMethod(g, Qv_AddTail, a);
  Layout(g, 0, 0, 100, 100);  // the group has no DrawInfo: nothing happens
  EXPECT_EQ(Box(a)->Height, 0);
  Qv_DisposeObject(g);
}

}  // namespace
