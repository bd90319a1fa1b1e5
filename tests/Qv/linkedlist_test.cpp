// LinkedList: insertion, walking, look-ups, removal and ownership.
#include "Qv/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

#include "Qv/main.h"

namespace {

// Each test gets a fresh list and four loose Root objects, and drives the list by handle through
// Qv_DoMethod. Results are checked from return values, from the order in which a walk meets the
// items, or from whether a handle still resolves to an instance. Ownership shapes the fixture:
// disposing the list takes its members along, while removed or never added items stay alive and
// need their own disposal. The object system must be up before the first object is made, and goes
// down after the last is disposed.
class LinkedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    list = Qv_CreateObject("LinkedList");
    // A failure here leaves SetUp with the items still 0 and skips the test body, but TearDown
    // still runs.
    ASSERT_NE(list, 0u);
    for (ULONG &item : items) item = Qv_CreateObject("Root");
  }
  void TearDown() override {
    Qv_DisposeObject(list);
    for (ULONG item : items) Qv_DisposeObject(item);  // those not in the list
    Qv_CleanUp();
  }

  std::vector<ULONG> Walk() {
    std::vector<ULONG> out;
    // The cap ends the walk if a broken link makes a cycle; with four items, a sound list stops at
    // handle 0 long before 50.
    for (ULONG item = Qv_DoMethod(list, Qv_GetFirstItem); item && out.size() < 50;
         item = Qv_DoMethod(list, Qv_GetNextItem, item)) {
      out.push_back(item);
    }
    return out;
  }

  ULONG list = 0;
  ULONG items[4] = {};
};

}  // namespace

TEST_F(LinkedListTest, InsertsAtHeadTailAndAfterAnItem) {
  // The binding copies the array, so these names are handles of their own and items stays intact
  // for TearDown.
  auto [a, b, c, d] = items;
  EXPECT_EQ(Qv_DoMethod(list, Qv_AddTail, a), 1u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_AddHead, b), 1u);
  EXPECT_EQ(Walk(), (std::vector<ULONG>{b, a}));
  EXPECT_EQ(Qv_DoMethod(list, Qv_InsertMember, c, b), 1u);  // right after b
  EXPECT_EQ(Walk(), (std::vector<ULONG>{b, c, a}));
  EXPECT_EQ(Qv_DoMethod(list, Qv_InsertMember, d, 999999), 1u);  // b absent: first
  EXPECT_EQ(Walk(), (std::vector<ULONG>{d, b, c, a}));
  // Taken out first, so that d shows up once in the next walk, at the tail.
  EXPECT_EQ(Qv_DoMethod(list, Qv_Remove, d), 1u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_InsertMember, d, -1), 1u);  // -1: last
  EXPECT_EQ(Walk(), (std::vector<ULONG>{b, c, a, d}));
  EXPECT_EQ(Qv_DoMethod(list, Qv_AddTail, 0), 0u);  // object 0 is refused
  // Still b, c, a and d: the refused 0 left no entry behind.
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemCount), 4u);
}

TEST_F(LinkedListTest, WalksAndLooksUp) {
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetFirstItem), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetLastItem), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemAtIndex, 0), 0u);
  // With no last item to fall back on, an absent item gives 0 here; once the list is filled it
  // gives c.
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPrevItem, items[0]), 0u);

  auto [a, b, c, absent] = items;
  for (ULONG item : {a, b, c}) Qv_DoMethod(list, Qv_AddTail, item);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetFirstItem), a);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetLastItem), c);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetNextItem, c), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetNextItem, absent), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPrevItem, b), a);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPrevItem, a), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPrevItem, 0), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPrevItem, absent), c);  // absent: the last item
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemIndex, b), 1u);
  // Valid indices are 0 to 2, so 3 means not found. It must be checked before use as an index,
  // since a too large one yields the last item, not 0.
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemIndex, absent), 3u);  // absent: the count
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemAtIndex, 2), c);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemAtIndex, 99), c);  // too large: the last
  EXPECT_EQ(Qv_DoMethod(list, Qv_Remove, absent), 0u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_Remove, b), 1u);
  EXPECT_EQ(Walk(), (std::vector<ULONG>{a, c}));
  EXPECT_NE(Qv_GetObjectInstance(b), nullptr);  // removing does not dispose

  Qv_DoMethod(list, Qv_SetListData, 0x12345);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListData), 0x12345u);
}

TEST_F(LinkedListTest, FindsByNameOwnFirstThenItems) {
  auto [a, b, c, d] = items;
  Qv_DoMethod(a, Qv_SetObjectName, "alpha");
  Qv_DoMethod(b, Qv_SetObjectName, "beta");
  Qv_DoMethod(c, Qv_SetObjectName, "beta");
  for (ULONG item : {a, b, c}) Qv_DoMethod(list, Qv_AddTail, item);
  // Both b and c match; the earlier one in list order wins.
  EXPECT_EQ(Qv_DoMethod(list, Qv_FindObjectByName, "beta"), b);
  EXPECT_EQ(Qv_DoMethod(list, Qv_FindObjectByName, "gamma"), 0u);
  Qv_DoMethod(list, Qv_SetObjectName, "beta");
  EXPECT_EQ(Qv_DoMethod(list, Qv_FindObjectByName, "beta"), list);
  (void)d;
}

TEST_F(LinkedListTest, DisposingTheListDisposesItsItemsEvenTwice) {
  auto [a, b, c, d] = items;
  Qv_DoMethod(list, Qv_AddTail, a);
  Qv_DoMethod(list, Qv_AddTail, b);
  Qv_DoMethod(list, Qv_AddTail, a);  // in the list twice
  Qv_DisposeObject(list);
  // Keeps TearDown from disposing the dead list handle again.
  list = 0;
  EXPECT_EQ(Qv_GetObjectInstance(a), nullptr);
  EXPECT_EQ(Qv_GetObjectInstance(b), nullptr);
  // Never added, so the list had no claim on it; TearDown disposes it.
  EXPECT_NE(Qv_GetObjectInstance(c), nullptr);
  (void)d;
}

TEST_F(LinkedListTest, DoMethodForAllWalksTheItems) {
  auto [a, b, c, d] = items;
  for (ULONG item : {a, b, c}) Qv_DoMethod(list, Qv_AddTail, item);
  Qv_DoMethodForAll(list, Qv_SetUserData, 77);
  for (ULONG item : {a, b, c}) EXPECT_EQ(Qv_DoMethod(item, Qv_GetUserData), 77u);
  // d was left out of the list, so its untouched 0 shows that the call reached members only.
  EXPECT_EQ(Qv_DoMethod(d, Qv_GetUserData), 0u);
}
