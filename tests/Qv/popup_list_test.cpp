// Choice lists and picture choosers on the headless window system: a
// PopUpList chosen from by pointer and by keys, its notifications, an
// empty list, and a PopUpToolList whose face shows the chosen tool's
// picture.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/PopUp.h"
#include "Qv/PopUpList.h"
#include "Qv/PopUpToolList.h"
#include "Qv/Screen.h"
#include "Qv/StoredText.h"
#include "Qv/ShortcutKey.h"
#include "Qv/Window.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "popup_fixture.h"

namespace {

using popupfixture::WaitFor;

constexpr ULONG kToolColours[3] = {0xC02020, 0x20A040, 0x2040D0};

// Every notification heard, as (attribute, value), in order.
struct Heard {
  std::mutex lock;
  std::vector<std::pair<ULONG, ULONG>> events;
  static void Note(IPTR self, ULONG, ULONG attribute, IPTR *values) {
    auto *h = reinterpret_cast<Heard *>(self);
    std::lock_guard<std::mutex> g(h->lock);
    h->events.emplace_back(attribute, static_cast<ULONG>(values[0]));
  }
  void Listen(ULONG object, ULONG attribute) {
    Qv_AddCallBackNotify(object, attribute, Qv_EveryValue, Note, reinterpret_cast<IPTR>(this));
  }
  std::vector<std::pair<ULONG, ULONG>> Take() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(events, {});
  }
};

class PopUpListTest : public popupfixture::PopUpWindowTest {
 protected:
  void SetUp() override {
    PopUpWindowTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      pictures[i] = AllocBitMap(16, 16, 32, BMF_CLEAR, nullptr);
      ASSERT_NE(pictures[i], nullptr);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) Qv_FrameBufferRow(pictures[i], y)[x] = kToolColours[i];
      }
    }
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_SetWindowTitle, "Lists", Qv_SetWindowDefaultW, 300, Qv_SetWindowDefaultH, 160,
            Qv_TokenStoreHandle, &window,
            Qv_TokenHGroup,
              Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &list,
                Qv_TokenLabel, "Small", Qv_TokenLabel, "Medium", Qv_TokenLabel, "Large",
              Qv_TokenEnd,
              Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &empty, Qv_TokenEnd,
              Qv_TokenChild, "PopUpToolList", Qv_TokenStoreHandle, &tools,
                Qv_TokenChild, "Button", Qv_TokenStoreHandle, &tool[0],
                  Qv_TokenChild, "BitMap", Qv_SetBitMapDisplay, pictures[0], Qv_TokenEnd, Qv_TokenEnd,
                Qv_TokenChild, "Button", Qv_TokenStoreHandle, &tool[1],
                  Qv_TokenChild, "BitMap", Qv_SetBitMapDisplay, pictures[1], Qv_TokenEnd, Qv_TokenEnd,
                Qv_TokenChild, "Button", Qv_TokenStoreHandle, &tool[2],
                  Qv_TokenChild, "BitMap", Qv_SetBitMapDisplay, pictures[2], Qv_TokenEnd, Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_TRUE(list && empty && tools && tool[2]);
    for (ULONG attribute : {ULONG(Qv_SetPopUpListActive), ULONG(Qv_SetActivePage)}) {
      heard.Listen(list, attribute);
      heard.Listen(empty, attribute);
    }
    heard.Listen(tools, Qv_SetPopUpToolListActive);
    Start();
  }
  void TearDown() override {
    PopUpWindowTest::TearDown();
    for (BitMap *p : pictures) FreeBitMap(p);
  }

  ULONG Entry(ULONG l, ULONG index) { return static_cast<ULONG>(Qv_DoMethod(l, Qv_GetItemAtIndex, index)); }
  static ULONG MemberOfClass(ULONG group, ULONG classId) {
    for (ULONG m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); m;
         m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, m))) {
      if (Qv_GetObjectClassID(m) == classId) return m;
    }
    return 0;
  }
  ULONG At(LONG x, LONG y) { return Qv_FrameBufferRow(host->RPort->BitMap, y)[x] & 0xFFFFFF; }

  // The two notifications of a choice of entry `index` of the list.
  std::vector<std::pair<ULONG, ULONG>> Chose(ULONG index) {
    return {{Qv_SetPopUpListActive, Entry(list, index)}, {Qv_SetActivePage, index}};
  }

  Heard heard;
  BitMap *pictures[3] = {};
  ULONG list = 0, empty = 0, tools = 0, tool[3] = {};
};

TEST_F(PopUpListTest, PointerChoosesAnEntryBelowTheFace) {
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetActivePage), 0u);  // the first entry, although more came after it
  Window *menu = Open(list);
  ASSERT_NE(menu, nullptr);
  const Qv_ObjectBox *face = Box(list);
  EXPECT_EQ(menu->TopEdge, host->TopEdge + face->Y + face->Height);
  Click(menu, 30, RowY(2));
  ASSERT_TRUE(Closed());
  EXPECT_EQ(heard.Take(), Chose(2));
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetActivePage), 2u);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPopUpListActive), Entry(list, 2));
  // The menu's texts went with the menu; the entries stay.
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemCount), 3u);
}

TEST_F(PopUpListTest, KeysChooseAndDismissalsFireNothing) {
  ASSERT_NE(Open(list), nullptr);
  Key(XK_Down), Key(XK_Down), Key(XK_Return);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(heard.Take(), Chose(1));

  ASSERT_NE(Open(list), nullptr);
  Key(XK_Escape);
  ASSERT_TRUE(Closed());
  ASSERT_NE(Open(list), nullptr);
  const Qv_ObjectBox *face = Box(list);
  Click(host, face->X + face->Width - 3, face->Y + 3);  // on the face again, outside the menu
  ASSERT_TRUE(Closed());
  EXPECT_TRUE(heard.Take().empty());
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetActivePage), 1u);

  // Choosing the active entry again is still the user's choice.
  ASSERT_NE(Open(list), nullptr);
  Key(XK_Down), Key(XK_Down), Key(XK_Return);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(heard.Take(), Chose(1));
}

TEST_F(PopUpListTest, SetActivePageNotifiesOnlyChanges) {
  struct Case {
    LONG index;
    ULONG activeAfter;
    bool notified;
  };
  const Case cases[] = {{2, 2, true}, {2, 2, false}, {3, 2, false}, {-1, 2, false}, {0, 0, true}};
  for (const Case &c : cases) {
    OnWindow(list, Qv_SetActivePage, IPTR(c.index));
    EXPECT_EQ(Qv_DoMethod(list, Qv_GetActivePage), c.activeAfter) << c.index;
    const std::vector<std::pair<ULONG, ULONG>> none;
    EXPECT_EQ(heard.Take(), c.notified ? Chose(c.activeAfter) : none) << c.index;
  }
  // Qv_SetPopUpListActive chooses quietly; an entry added later keeps the choice.
  OnWindow(list, Qv_SetPopUpListActive, Entry(list, 1));
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPopUpListActive), Entry(list, 1));
  OnWindow(list, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "Huge"));
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetActivePage), 1u);
  // Removing the active entry leaves the first one active.
  const ULONG medium = Entry(list, 1);
  OnWindow(list, Qv_Remove, medium);
  Qv_DisposeObject(medium);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetPopUpListActive), Entry(list, 0));
  EXPECT_TRUE(heard.Take().empty());
}

TEST_F(PopUpListTest, AnEmptyListNeitherOpensNorChooses) {
  const Qv_ObjectBox *b = Box(empty);
  Click(host, b->X + b->Width / 2, b->Y + b->Height / 2);
  ASSERT_TRUE(Qv_SyncWindowObject(window, popupfixture::kWait));
  EXPECT_EQ(Qv_GetOpenPopUpCount(), 0u);
  EXPECT_EQ(Qv_DoMethod(empty, Qv_SetActivePage, 0), 0u);
  EXPECT_EQ(Qv_DoMethod(empty, Qv_GetPopUpListActive), 0u);
  EXPECT_TRUE(heard.Take().empty());
}

TEST_F(PopUpListTest, ToolListShowsTheChosenToolsPicture) {
  const Qv_ObjectBox *b = Box(tools);
  const LONG cx = b->X + b->Width / 2, cy = b->Y + b->Height / 2;
  EXPECT_EQ(At(cx, cy), kToolColours[0]);  // the first tool before any choice
  EXPECT_EQ(Qv_DoMethod(tools, Qv_GetPopUpToolListActive), tool[0]);

  Window *panel = Open(tools);
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(panel->LeftEdge, host->LeftEdge + b->X + b->Width);  // to the right of the face
  const Qv_ObjectBox *second = Box(tool[1]);
  Click(panel, second->X + second->Width / 2, second->Y + second->Height / 2);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(heard.Take(), (std::vector<std::pair<ULONG, ULONG>>{{Qv_SetPopUpToolListActive, tool[1]}}));
  EXPECT_EQ(Qv_DoMethod(tools, Qv_GetPopUpToolListActive), tool[1]);
  EXPECT_TRUE(WaitFor([&] { return At(cx, cy) == kToolColours[1]; }));

  // Set by the program: quiet, and only tools of this list.
  EXPECT_EQ(Qv_DoMethod(tools, Qv_SetPopUpToolListActive, tool[2]), 1u);
  EXPECT_EQ(Qv_DoMethod(tools, Qv_SetPopUpToolListActive, list), 0u);
  EXPECT_EQ(Qv_DoMethod(tools, Qv_GetPopUpToolListActive), tool[2]);
  EXPECT_TRUE(heard.Take().empty());
  // The active tool leaving gives the face back to the first tool.
  Qv_DoMethod(tools, Qv_Remove, tool[2]);
  EXPECT_EQ(Qv_DoMethod(tools, Qv_GetPopUpToolListActive), tool[0]);
  Qv_DisposeObject(tool[2]);
}

// The choosers that are built on a PopUpList: their lists are real ones
// and a choice in them does what the chooser promises.
TEST_F(PopUpListTest, ChoosersBuiltOnAListUseIt) {
  const ULONG units = Qv_CreateObject("MeasurementUnitsPrefs");
  ASSERT_NE(units, 0u);
  const ULONG unitList = MemberOfClass(units, Qv_PopUpListClassID);
  ASSERT_NE(unitList, 0u);
  EXPECT_EQ(Qv_DoMethod(unitList, Qv_GetItemCount), 4u);
  Qv_DoMethod(unitList, Qv_SetActivePage, 2);
  EXPECT_EQ(Qv_GetGlobalMeasurementUnit(), 3u);  // the third unit
  Qv_DisposeObject(units);

  const ULONG row = Qv_CreateObject("ShortcutKey");
  ASSERT_NE(row, 0u);
  const ULONG qualifiers = MemberOfClass(row, Qv_PopUpListClassID);
  ASSERT_NE(qualifiers, 0u);
  EXPECT_EQ(Qv_DoMethod(qualifiers, Qv_GetItemCount), 6u);
  EXPECT_EQ(Qv_DoMethod(qualifiers, Qv_GetActivePage), 0u);
  Qv_DoMethod(qualifiers, Qv_SetActivePage, 3);
  EXPECT_EQ(Qv_DoMethod(row, Qv_GetShortcutKeyQualifier), 3u);
  Qv_DisposeObject(row);
}

// Stored-object text: a list keeps its entries; a chooser that builds its
// own list comes back with that one list only.
TEST_F(PopUpListTest, StoredTextKeepsTheEntriesOnce) {
  const ULONG units = Qv_CreateObject("MeasurementUnitsPrefs");
  for (ULONG object : {list, units}) {
    ULONG size = 0;
    STRPTR text = Qv_StoreObjectToBuffer(object, &size, 0);
    ASSERT_NE(text, nullptr);
    const ULONG copy = Qv_CreateObjectsFromString(text);
    Qv_FreeStoredObjectBuffer(text);
    ASSERT_NE(copy, 0u);
    const ULONG copied = object == list ? copy : MemberOfClass(copy, Qv_PopUpListClassID);
    const ULONG original = object == list ? list : MemberOfClass(units, Qv_PopUpListClassID);
    ASSERT_NE(copied, 0u);
    EXPECT_EQ(Qv_DoMethod(copied, Qv_GetItemCount), Qv_DoMethod(original, Qv_GetItemCount));
    if (object == units) {
      EXPECT_EQ(Qv_DoMethod(copy, Qv_GetItemCount), 1u);
    }
    Qv_DisposeObject(copy);
  }
  Qv_DisposeObject(units);
}

}  // namespace
