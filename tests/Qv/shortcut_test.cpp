// Global shortcut keys: registration, look-up order, the Ctrl / F1 rule and
// disposed targets.
#include "Qv/ShortcutKeys.h"

#include <gtest/gtest.h>

#include "Qv/main.h"

namespace {

// The shortcut table is global state, so it is emptied on both sides of a test: on the way in
// after Qv_Init, and on the way out before Qv_CleanUp. A key left by one test would otherwise be
// found first in the next.
class ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    Qv_FreeGlobalShortcutKeys();
  }
  void TearDown() override {
    Qv_FreeGlobalShortcutKeys();
    Qv_CleanUp();
  }
};

IPTR UserData(ULONG object) { return Qv_DoMethod(object, Qv_GetUserData); }

}  // namespace

TEST_F(ShortcutTest, FirstRegisteredShortcutForAKeyRunsWithItsArguments) {
  ULONG first = Qv_CreateObject("Root");
  ULONG second = Qv_CreateObject("Root");
  // The 2 counts the words of the call that follow it, the method ID and one argument, so running
  // 'S' sends Qv_SetUserData with 11 to the first object.
  ASSERT_NE(Qv_AddGlobalShortcutKey('S', 1, 0, first, 2, Qv_SetUserData, 11), nullptr);
  ASSERT_NE(Qv_AddGlobalShortcutKey('S', 1, 0, second, 2, Qv_SetUserData, 22), nullptr);
  ASSERT_NE(Qv_AddGlobalShortcutKey('O', 1, 0, second, 2, Qv_SetUserData, 33), nullptr);

  EXPECT_EQ(Qv_RunGlobalShortcutKey('S'), 1u);
  EXPECT_EQ(UserData(first), 11u);
  EXPECT_EQ(UserData(second), 0u);  // only the one registered first runs
  EXPECT_EQ(Qv_RunGlobalShortcutKey('O'), 1u);
  EXPECT_EQ(UserData(second), 33u);
  EXPECT_EQ(Qv_RunGlobalShortcutKey('Q'), 0u);
  Qv_DisposeObject(first);
  Qv_DisposeObject(second);
}

TEST_F(ShortcutTest, CtrlKeysAndF1RunUnusedKeysAlone) {
  ULONG target = Qv_CreateObject("Root");
  Qv_AddGlobalShortcutKey('N', 1, 0, target, 2, Qv_SetUserData, 1);
  Qv_AddGlobalShortcutKey(Qv_KeyF1, 0, 0, target, 2, Qv_SetUserData, 2);

  EXPECT_EQ(Qv_DoGlobalShortcutKey('N', FALSE, TRUE), 0u);  // no Ctrl: a plain letter
  EXPECT_EQ(UserData(target), 0u);
  EXPECT_EQ(Qv_DoGlobalShortcutKey('N', TRUE, TRUE), 1u);
  EXPECT_EQ(UserData(target), 1u);
  // Back to 0, so that the release check below can tell a shortcut that did not run from the 1
  // left by the key press.
  Qv_DoMethod(target, Qv_SetUserData, 0);
  EXPECT_EQ(Qv_DoGlobalShortcutKey('N', TRUE, FALSE), 0u);  // the release runs nothing
  EXPECT_EQ(UserData(target), 0u);
  EXPECT_EQ(Qv_DoGlobalShortcutKey(Qv_KeyF1, FALSE, FALSE), 0u);  // F1 going up
  EXPECT_EQ(Qv_DoGlobalShortcutKey(Qv_KeyF1, FALSE, TRUE), 1u);
  EXPECT_EQ(UserData(target), 2u);
  Qv_DisposeObject(target);
}

TEST_F(ShortcutTest, ADisposedTargetDoesNothing) {
  ULONG target = Qv_CreateObject("Root");
  Qv_ShortcutKey *shortcut = Qv_AddGlobalShortcutKey('D', 1, 0, target, 2, Qv_SetUserData, 5);
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->Key, static_cast<ULONG>('D'));
  EXPECT_EQ(shortcut->WordCount, 2u);
  Qv_DisposeObject(target);
  // A return of 1 means that the key was found in the table, not that its call reached an object.
  // The shortcut record itself stays in the table until TearDown frees it.
  EXPECT_EQ(Qv_RunGlobalShortcutKey('D'), 1u);  // found, and the call goes nowhere
}
