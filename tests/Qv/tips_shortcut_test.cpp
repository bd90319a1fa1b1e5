// The tip window (shipped tips, state file round trip, next and close) and
// the shortcut editor row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ShortcutKey.h"
#include "Qv/StoredText.h"
#include "Qv/StringEdit.h"
#include "Qv/TipOfTheDay.h"
#include "Qv/Window.h"
#include "control_fixture.h"
#include "host/windows/windows.h"

namespace {

using controlfixture::ControlWindow;

// Only makes up the name and creates nothing. The process id keeps test processes that run at the
// same time from using each other's files.
std::string TempPath(const char *name) {
  return std::string(::testing::TempDir()) + name + std::to_string(getpid());
}

// A file that cannot be opened gives an empty string, so a state file that was never written fails
// the comparison in the caller.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ControlWindow, ShippedTipsAreADozenAndMore) {
  // The test program needs this variable in its environment. The shipped tips are found relative
  // to it, two levels up.
  const char *testData = std::getenv("VC_TEST_DATA");
  ASSERT_NE(testData, nullptr);
  const std::string path = std::string(testData) + "/../../data/Lingua/TipOfTheDay.QvStr";
  const ULONG tips = Qv_RestoreObjectFromDisk(path.c_str());
  ASSERT_NE(tips, 0u);
  objects.push_back(tips);
  EXPECT_GE(Qv_DoMethod(tips, Qv_GetItemCount), 12u);
}

TEST(TipState, RoundTripAndBadFiles) {
  const std::string path = TempPath("tipstate");
  ASSERT_TRUE(Qv_WriteTipState(path.c_str(), 4, 0));
  EXPECT_EQ(ReadAll(path), "4,0");
  // -1 is in neither field of the file, so the values checked below must have come from the read.
  LONG index = -1, show = -1;
  ASSERT_TRUE(Qv_ReadTipState(path.c_str(), &index, &show));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(show, 0);
  // Opening the stream empties the file first, so nothing of "4,0" is left to parse.
  std::ofstream(path) << "garbage";
  EXPECT_FALSE(Qv_ReadTipState(path.c_str(), &index, &show));
  unlink(path.c_str());
  EXPECT_FALSE(Qv_ReadTipState(path.c_str(), &index, &show));
}

// Runs the tip window on a tip file with three entries. The state file is only named here, not
// written, so a test that calls Open at once sees the window without one.
class TipWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    controlstandin::Register();
    tipsPath = TempPath("tips");
    statePath = TempPath("state");
    std::ofstream(tipsPath) << "VGroup\n{\n\tQv_Text,\tFirst,\n\tQv_Text,\tSecond,\n\tQv_Text,\tThird,\n}\n";
  }
  void TearDown() override {
    // The objects go first, while their classes are still registered and the graphics are up. The
    // rest is undone after that.
    Qv_DisposeObject(screen);
    controlstandin::Unregister();
    cleanup_graphics();
    Qv_CleanUp();
    unlink(tipsPath.c_str());
    unlink(statePath.c_str());
  }
  // Builds a screen with the tip window in it and opens it; a test that wants a state file must
  // write it before this call. An ASSERT that fails in here ends Open but not the test that called
  // it.
  void Open() {
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "TipOfTheDay", Qv_SetTipOfTheDayFile, tipsPath.c_str(),
            Qv_SetTipOfTheDayPrefsFile, statePath.c_str(), Qv_TokenStoreHandle, &tip,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(tip, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    ASSERT_TRUE(Qv_SyncWindowObject(tip, 3000));
  }
  // The stacked group of tips: the first member of the tip holder.
  ULONG Tips() {
    ULONG found = 0;
    // A std::function, because a lambda held in auto could not call itself by name. Clearing the
    // loop condition through found ends every level of the search at once.
    std::function<void(ULONG)> walk = [&](ULONG group) {
      for (ULONG m = Qv_DoMethod(group, Qv_GetFirstItem); m && !found; m = Qv_DoMethod(group, Qv_GetNextItem, m)) {
        if (Qv_DoMethod(m, Qv_GetGroupType) & Qv_GroupStacked) found = m;
        else if (Qv_GetObjectClassID(m) == Qv_GroupClassID) walk(m);
      }
    };
    // The search starts at the superclass part, since that is the object that holds the members.
    walk(Qv_GetObjectInstance(tip)->SuperHandle);
    return found;
  }
  // Finds a button by its user data, 0 for next and 1 for Close, so the tests do not depend on
  // label texts. Gives 0 when there is no match.
  ULONG Button(IPTR userData) {
    ULONG found = 0;
    std::function<void(ULONG)> walk = [&](ULONG group) {
      for (ULONG m = Qv_DoMethod(group, Qv_GetFirstItem); m && !found; m = Qv_DoMethod(group, Qv_GetNextItem, m)) {
        // A member can be the superclass part of a larger object. The class and the user data are
        // therefore asked of the outermost object, while the walk goes on from the member itself.
        const ULONG outer = Qv_GetTopMostObject(m);
        if (Qv_GetObjectClassID(outer) == 0x30000 && Qv_DoMethod(outer, Qv_GetUserData) == userData) found = outer;
        else if (Qv_GetObjectClassID(m) == Qv_GroupClassID) walk(m);
      }
    };
    walk(Qv_GetObjectInstance(tip)->SuperHandle);
    return found;
  }
  std::string tipsPath, statePath;
  ULONG screen = 0, tip = 0;
};

TEST_F(TipWindow, ShowsTheSavedTipAndSavesTheFollowingOneOnClose) {
  ASSERT_TRUE(Qv_WriteTipState(statePath.c_str(), 2, 1));
  Open();
  const ULONG tips = Tips();
  ASSERT_NE(tips, 0u);
  EXPECT_EQ(Qv_DoMethod(tips, Qv_GetActivePage), 2u);
  Qv_DoNotify(Button(0), Qv_ButtonPressed, 0);  // next wraps to the first
  EXPECT_EQ(Qv_DoMethod(tips, Qv_GetActivePage), 0u);
  Qv_DoNotify(Qv_GetObjectInstance(tip)->SuperHandle, Qv_CloseWindow, 0);  // the close box
  ASSERT_TRUE(Qv_SyncWindowObject(tip, 3000));
  // The tip on show is 0, so 1 is saved and the next start brings a new tip.
  EXPECT_EQ(ReadAll(statePath), "1,1");
}

// The "show at start-up" box comes from the state file (checked without
// one) and goes back into it as the user left it.
TEST_F(TipWindow, TheShowAtStartBoxFollowsTheStateFile) {
  // The state file holds index 1, so closing writes 2. Without the file the window starts at index
  // 0 and writes 1.
  const struct {
    bool stateFile;
    LONG show;
    IPTR answer;
    const char *written;
  } cases[] = {{false, 0, 1, "1,1"}, {true, 0, 0, "2,0"}, {true, 1, 1, "2,1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    // Closing the window in the case before wrote a state file, which would spoil a case that
    // needs none.
    unlink(statePath.c_str());
    if (c.stateFile) {
      ASSERT_TRUE(Qv_WriteTipState(statePath.c_str(), 1, c.show));
    }
    Open();
    EXPECT_EQ(Qv_DoMethod(tip, Qv_GetTipOfTheDayShowAtStart), c.answer);
    Qv_DoNotify(Button(1), Qv_ButtonPressed, 0);  // Close
    ASSERT_TRUE(Qv_SyncWindowObject(tip, 3000));
    EXPECT_EQ(ReadAll(statePath), c.written);
    Qv_DisposeObject(screen);
    // TearDown disposes of screen again, so it must not keep the handle of a tree that is already
    // gone.
    screen = tip = 0;
  }
}

TEST_F(TipWindow, AnIndexOutOfRangeStartsAtTheFirstTip) {
  // Three tips have the indices 0 to 2, so 99 names none of them.
  ASSERT_TRUE(Qv_WriteTipState(statePath.c_str(), 99, 1));
  Open();
  ASSERT_NE(Tips(), 0u);
  EXPECT_EQ(Qv_DoMethod(Tips(), Qv_GetActivePage), 0u);
}

TEST_F(ControlWindow, ShortcutRowShowsItsQualifierAndKeepsItsTexts) {
  const ULONG row = Make("ShortcutKey");
  ASSERT_NE(row, 0u);
  // The qualifier is stored as an index into Qv_ShortcutQualifierNames, so reordering that table
  // would change the meaning of stored rows.
  Qv_DoMethod(row, Qv_SetShortcutKeyQualifier, 5);
  EXPECT_EQ(Qv_DoMethod(row, Qv_GetShortcutKeyQualifier), 5u);
  EXPECT_STREQ(Qv_ShortcutQualifierNames[5], "Shift");
  Qv_DoMethod(row, Qv_SetShortcutKey, "F12x");
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(row, Qv_GetShortcutKey)), "F12");  // three characters at most
  Qv_DoMethod(row, Qv_SetShortcutKeyMethodString, "Qv_Undo");
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(row, Qv_GetShortcutKeyMethodString)), "Qv_Undo");
  // The attributes travel as stored-object text.
  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(row, &size, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("Qv_SetShortcutKeyQualifier,\t\t\t5,"), std::string::npos) << text;
  // The buffer belongs to the caller. It is freed only here because the check above prints it when
  // it fails.
  Qv_FreeStoredObjectBuffer(text);
}

}  // namespace
