// The object-tree builder: tokens, the class-name mapping, stored handles,
// attribute routing and subclass mode.
#include "Qv/CreateObjects.h"

#include "Qv/Group.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "tree_standins.h"

using namespace standin;

namespace {

constexpr ULONG kSetSpaceSize = 0xE000A;
constexpr ULONG kSetObjectWidth = 0x1012C;
constexpr ULONG kSetObjectHeight = 0x10136;
// The word 0x8000 differs from the BitMap class word 0x8, and DoStandIn lets it through
// separately.
constexpr ULONG kSetBitMapFile = 0x80000136;

// The marker 0xDEAD keeps a handle without an object apart from 0, which means that the object is
// there but not linked.
ULONG Derived(ULONG handle) {
  Qv_Object *instance = Qv_GetObjectInstance(handle);
  return instance ? instance->DerivedHandle : 0xDEAD;
}

// Gives -1 for an object without a box, since 0 is a real weight that the tests look for.
WORD Weight(ULONG object) {
  auto *box = reinterpret_cast<Qv_ObjectBox *>(Qv_DoMethod(object, Qv_GetObjectBox));
  return box ? box->Weight : -1;
}

using TreeBuilderTest = ObjectSystemTest;

}  // namespace

TEST_F(TreeBuilderTest, BuildsAGroupWithALabelAndAButton) {
  // A label is complete with its text and needs no closing token. The first Qv_TokenEnd closes the
  // button and the second the group.
  ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel, "A", Qv_TokenChild, "Button",
                                 Qv_SetLabel, "OK", Qv_TokenEnd, Qv_TokenEnd, 0);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(ClassName(group), "Group");
  EXPECT_ATTR(group, Qv_SetGroupType, 1u);
  std::vector<ULONG> members = Members(group);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(ClassName(members[0]), "Text");
  EXPECT_EQ(Label(members[0]), "A");
  EXPECT_EQ(ClassName(members[1]), "Button");
  EXPECT_EQ(Label(members[1]), "OK");
  Qv_DisposeObject(group);
  // The vector holds plain handle numbers, so a member can still be looked up after its group is
  // gone.
  EXPECT_EQ(Qv_GetObjectInstance(members[1]), nullptr);  // members go with their group
}

TEST_F(TreeBuilderTest, ChildNamesAreMapped) {
  // The mapping is applied once and not repeated: SimpleSlider becomes Slider and stays that,
  // although Slider asked for by name becomes Scroller.
  struct Case {
    const char *asked;
    const char *made;
  } cases[] = {
      {"CompactSlider", "NumericEdit"},
      {"Slider", "Scroller"},
      {"SimpleSlider", "Slider"},
      {"NumericEdit", "NumericEdit"},
  };
  for (const Case &c : cases) {
    ULONG made = Qv_CreateObjects(0, Qv_TokenChild, c.asked, Qv_TokenEnd, 0);
    EXPECT_EQ(ClassName(made), c.made) << c.asked;
    Qv_DisposeObject(made);
  }
  ULONG slider = Qv_CreateObjects(0, Qv_TokenSlider, Qv_TokenEnd, 0);  // token 101 is not mapped
  EXPECT_EQ(ClassName(slider), "Slider");
  Qv_DisposeObject(slider);
}

TEST_F(TreeBuilderTest, SimpleMembersCarryTheirAttributes) {
  ULONG a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0, i = 0, j = 0, k = 0;
  // Qv_TokenStoreHandle gives the object made last, even when it is a simple member that was never
  // opened. Of these members only the string edit is opened, so it takes the first Qv_TokenEnd and
  // the group the second.
  ULONG group = Qv_CreateObjects(0, Qv_TokenHGroup,
                                 Qv_TokenTextValue, 42, Qv_TokenStoreHandle, &a,
                                 Qv_TokenFreeLabel, "free", Qv_TokenStoreHandle, &b,
                                 Qv_TokenRotatedLabel, "up", Qv_TokenStoreHandle, &c,
                                 Qv_TokenMultiLineLabel, "1\n2", Qv_TokenStoreHandle, &d,
                                 Qv_TokenPicture, "Tool.ilbm", Qv_TokenStoreHandle, &e,
                                 Qv_TokenSpaceSize, 7, Qv_TokenStoreHandle, &f,
                                 Qv_TokenSpaceHeight1, Qv_TokenStoreHandle, &g,
                                 Qv_TokenSpaceWidth1, Qv_TokenStoreHandle, &h,
                                 Qv_TokenSpaceWidth, 9, Qv_TokenStoreHandle, &i,
                                 Qv_TokenSpaceHeight, 11, Qv_TokenStoreHandle, &j,
                                 Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &k, Qv_TokenEnd,
                                 Qv_TokenEnd, 0);
  ASSERT_NE(group, 0u);
  EXPECT_ATTR(group, Qv_SetGroupType, 2u);
  // Members stand in the order of their tokens.
  EXPECT_EQ(Members(group), (std::vector<ULONG>{a, b, c, d, e, f, g, h, i, j, k}));
  EXPECT_ATTR(a, Qv_SetTextNumber, 42u);
  EXPECT_EQ(Label(b), "free");
  EXPECT_EQ(Weight(b), 0);
  EXPECT_ATTR(c, Qv_SetTextRotation, 270u);
  EXPECT_EQ(Weight(c), 0);
  EXPECT_ATTR(d, Qv_SetTextMode, 4u);
  EXPECT_EQ(ClassName(e), "BitMap");
  // Attr gives nothing when the real BitMap class is registered, and the check is then skipped.
  // EXPECT_ATTR is no use here because it would compare the pointers and not the texts.
  if (std::optional<IPTR> file = Attr(e, kSetBitMapFile)) {
    EXPECT_STREQ(reinterpret_cast<const char *>(*file), "Tool.ilbm");
  }
  EXPECT_ATTR(f, kSetSpaceSize, 7u);
  EXPECT_ATTR(g, kSetObjectHeight, 1u);
  EXPECT_ATTR(h, kSetObjectWidth, 1u);
  EXPECT_ATTR(i, kSetObjectWidth, 9u);
  // A space with one size given gets 1 for the other.
  EXPECT_ATTR(i, kSetObjectHeight, 1u);
  EXPECT_ATTR(j, kSetObjectWidth, 1u);
  EXPECT_ATTR(j, kSetObjectHeight, 11u);
  EXPECT_EQ(ClassName(k), "StringEdit");
  EXPECT_ATTR(k, Qv_SetStringEditFlags, 1u);
  Qv_DisposeObject(group);
}

TEST_F(TreeBuilderTest, AttributesGoToTheInnermostOpenObject) {
  // The weight after a label belongs to the container, not to the label.
  ULONG label = 0, group = 0;
  // The one Qv_TokenEnd closes the group. Storing a handle looks at the object made last, while an
  // attribute looks at the one still open, so the two tokens after the label reach different
  // objects.
  ULONG top = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenStoreHandle, &group, Qv_TokenLabel, "x",
                               Qv_TokenStoreHandle, &label, Qv_SetObjectWeight, 0, Qv_TokenEnd, 0);
  EXPECT_EQ(top, group);
  EXPECT_EQ(Weight(group), 0);
  // 100 is the weight of an object that was never given one.
  EXPECT_EQ(Weight(label), 100);
  Qv_DisposeObject(top);
}

TEST_F(TreeBuilderTest, ResultIsTheLastTopLevelObject) {
  ULONG first = 0;
  // Only the second group comes back as the result. The first has no owner, so its handle must be
  // stored or it could not be disposed of.
  ULONG second = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenStoreHandle, &first, Qv_TokenEnd,
                                  Qv_TokenHGroup, Qv_TokenEnd, 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  EXPECT_ATTR(second, Qv_SetGroupType, 2u);
  Qv_DisposeObject(first);
  Qv_DisposeObject(second);

  // A list that holds nothing but its end mark.
  IPTR empty[] = {0};
  EXPECT_EQ(Qv_CreateObjectsA(empty, 0), 0u);
  EXPECT_EQ(Qv_CreateObjectsA(nullptr, 0), 0u);
  // More closes than opens are ignored.
  ULONG extra = Qv_CreateObjects(0, Qv_TokenEnd, Qv_TokenVGroup, Qv_TokenEnd, Qv_TokenEnd, 0);
  EXPECT_EQ(ClassName(extra), "Group");
  Qv_DisposeObject(extra);
}

TEST_F(TreeBuilderTest, FailedClassGivesZeroAndTheWalkGoesOn) {
  // missing starts as 1 so that the zero checked below must have been written by the builder.
  ULONG missing = 1, after = 0;
  // The failed child still counts as opened: its label is dropped and its Qv_TokenEnd closes it
  // and not the group. Otherwise "dropped" would land on the group and "after" would fall outside
  // it.
  ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenChild, "NoSuchClassAnywhere",
                                 Qv_TokenStoreHandle, &missing, Qv_SetLabel, "dropped", Qv_TokenEnd,
                                 Qv_TokenLabel, "after", Qv_TokenStoreHandle, &after, Qv_TokenEnd, 0);
  EXPECT_EQ(missing, 0u);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(Members(group), std::vector<ULONG>{after});
  EXPECT_EQ(Label(group), "");  // the attribute of the failed child went nowhere
  Qv_DisposeObject(group);
}

TEST_F(TreeBuilderTest, TooDeepAListIsRefusedAndNothingIsLeft) {
  std::vector<IPTR> tokens;
  ULONG outer = 0;
  tokens.push_back(Qv_TokenVGroup);
  tokens.push_back(Qv_TokenStoreHandle);
  // The handle is stored before the builder gives up, which lets the last check see that the
  // outermost group was disposed of as well.
  tokens.push_back(reinterpret_cast<IPTR>(&outer));
  // None of these groups is closed, so each one opens a further level until the builder refuses
  // the list.
  for (int i = 0; i < 2600; ++i) tokens.push_back(Qv_TokenVGroup);
  tokens.push_back(0);
  EXPECT_EQ(Qv_CreateObjectsA(tokens.data(), 0), 0u);
  EXPECT_EQ(Qv_GetObjectInstance(outer), nullptr);
}

TEST_F(TreeBuilderTest, SubclassModeLinksEachClosedObjectToItsContainer) {
  // A composite's superclass part: a group holding two gadgets, each the
  // last object made when its container closes.
  ULONG group = 0, first = 0, second = 0, label = 0;
  // The label sits inside the scroller, so it is the newest object when the scroller closes. The
  // link must go to the object being closed and not to the one made last.
  ULONG top = Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenStoreHandle, &group,
                                       Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &first,
                                       Qv_TokenEnd,
                                       Qv_TokenChild, "Scroller", Qv_TokenStoreHandle, &second,
                                       Qv_TokenLabel, "inside", Qv_TokenStoreHandle, &label,
                                       Qv_TokenEnd, Qv_TokenEnd, 0);
  ASSERT_EQ(top, group);
  EXPECT_EQ(Derived(first), group);
  EXPECT_EQ(Derived(second), group);  // not cut when the group closes after it
  EXPECT_EQ(Derived(label), 0u);      // a simple member is not opened, not linked
  EXPECT_EQ(Derived(group), 0u);      // Qv_NewObjectA links it to the composite
  // The way up follows the derived links: second leads to group, and group has no link of its own
  // yet, so it is the top.
  EXPECT_EQ(Qv_GetTopMostObject(second), group);
  Qv_DisposeObject(top);

  // Normal mode links nothing.
  ULONG plain = 0;
  top = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &plain,
                         Qv_TokenEnd, Qv_TokenEnd, 0);
  // The gadget is a member of the group here as well, so membership alone does not set the link.
  EXPECT_EQ(Derived(plain), 0u);
  Qv_DisposeObject(top);
}
