// The pop-up page tabs: the pop-up's size and place, the room the column
// takes, labels and pages, which page a tab opens, closing when the pop-up
// loses activation, hover tabs, and storing as stored-object text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Vls/Qv/PopTabs.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows_inject.h"
#include "platform/backend.h"
#include "tests/shell/shell_testutil.h"

namespace {

TEST(PopTabsPlace, SizeIsCappedAndTheWindowSitsBesideTheColumn) {
  struct Case {
    LONG pageW, pageH, minW, minH, left, right, top;
    Qv_PopTabsBox want;
  };
  const Case cases[] = {
      // Left of a column at x 400..420.
      {100, 270, 40, 20, 400, 420, 30, {300, 30, 100, 270}},
      {100, 271, 40, 20, 400, 420, 30, {300, 30, 100, 271}},
      {100, 5000, 40, 20, 400, 420, 30, {300, 30, 100, 271}},
      // An unknown height is the most; an unknown width the window's least.
      {100, 0, 40, 20, 400, 420, 30, {300, 30, 100, 271}},
      {0, 120, 80, 20, 400, 420, 0, {320, 0, 80, 120}},
      {224, 120, 40, 20, 400, 420, 0, {176, 0, 224, 120}},
      {225, 120, 40, 20, 400, 420, 0, {175, 0, 225, 120}},
      {900, 120, 40, 20, 400, 420, 0, {175, 0, 225, 120}},
      // Never below the window's least size.
      {900, 900, 300, 280, 400, 420, 0, {100, 0, 300, 280}},
      {10, 10, 30, 25, 400, 420, 0, {370, 0, 30, 25}},
      // No room on the left: it opens right of the column.
      {100, 120, 40, 20, 99, 119, 7, {119, 7, 100, 120}},
      {100, 120, 40, 20, 100, 120, 7, {0, 7, 100, 120}},
  };
  for (const Case &c : cases) {
    const Qv_PopTabsBox b = Qv__PopTabsPlace(c.pageW, c.pageH, c.minW, c.minH, c.left, c.right, c.top);
    EXPECT_EQ(b.X, c.want.X) << c.pageW << "x" << c.pageH << " at " << c.left;
    EXPECT_EQ(b.Y, c.want.Y) << c.pageW << "x" << c.pageH << " at " << c.left;
    EXPECT_EQ(b.Width, c.want.Width) << c.pageW << "x" << c.pageH << " at " << c.left;
    EXPECT_EQ(b.Height, c.want.Height) << c.pageW << "x" << c.pageH << " at " << c.left;
  }
}

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

std::vector<ULONG> MembersOf(ULONG group) {
  std::vector<ULONG> members;
  for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

// The tab buttons of a gadget (the column's first member is a space).
std::vector<ULONG> TabsOf(ULONG gadget) {
  std::vector<ULONG> tabs = MembersOf(ULONG(Qv_DoMethod(gadget, Qv_GetPagesTabGroup)));
  if (!tabs.empty()) tabs.erase(tabs.begin());
  return tabs;
}

// A gadget with labelled tabs and, when pageSizes is not empty, one page a
// tab: a group holding a space of that size.
ULONG MakePopTabs(const std::vector<const char *> &labels, const std::vector<std::pair<LONG, LONG>> &pageSizes,
                  std::vector<ULONG> *pages = nullptr) {
  const ULONG gadget = Qv_CreateObject("PopTabs");
  if (!gadget) return 0;
  Qv_DoMethod(gadget, Qv_AddingPageLabels, 1);
  for (const char *label : labels) Qv_DoMethod(gadget, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
  Qv_DoMethod(gadget, Qv_AddingPageLabels, 0);
  for (const auto &[w, h] : pageSizes) {
    const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
    Qv_AddObject(page, "Space", Qv_SetObjectWidth, w, Qv_SetObjectHeight, h);
    Qv_DoMethod(gadget, Qv_AddTail, page);
    if (pages) pages->push_back(page);
  }
  return gadget;
}

class PopTabsWindow : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    if (Qv_GlobalDataPtr) Qv_GlobalDataPtr->TabMode = 0;
    if (window) {
      Qv_DoMethod(screen, Qv_Remove, window);
      Qv_DisposeObject(window);
    }
    ProgramFixture::TearDown();
  }
  // An open window at (300, 40) holding the gadgets beside a filler.
  void Open(std::initializer_list<ULONG> gadgets) {
    window = Qv_CreateObject("Window", Qv_SetWindowX, 300, Qv_SetWindowY, 40, Qv_SetWindowTitle, "Tabs");
    ASSERT_NE(window, 0u);
    const ULONG row = Qv_AddObject(window, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
    for (ULONG gadget : gadgets) Qv_DoMethod(row, Qv_AddTail, gadget);
    filler = Qv_AddObject(row, "Space", Qv_SetObjectWidth, 120, Qv_SetObjectHeight, 160);
    Qv_DoMethod(screen, Qv_AddTail, window);
    Qv_DoMethod(window, Qv_OpenObject);
    Qv_DoMethod(window, Qv_OpenWindow);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }));
    host = Qv_WindowHostWindow(window);
    Sync();
  }
  void Sync() {
    Qv_SyncWindow(host);
    Qv_SyncWindowObject(window, 5000);
    Qv_SyncWindow(host);
  }
  // Everything both windows were asked to do is done.
  void SyncBoth(ULONG gadget) {
    Sync();
    const ULONG popUp = Qv_GetPopTabsWindow(gadget);
    Qv_SyncWindowObject(popUp, 5000);
    if (Window *h = Qv_WindowHostWindow(popUp)) Qv_SyncWindow(h);
    Sync();
  }
  // Runs the method on the gadget on its window's thread, as a tab press
  // does.
  void OnWindow(ULONG gadget, ULONG id, IPTR value) {
    const IPTR post[] = {Qv_PostAsyncMethod, gadget, id, value};
    ASSERT_TRUE(Qv_DoAsyncMethodN(window, post, 4));
    SyncBoth(gadget);
  }
  static bool PopUpOpen(ULONG gadget) { return Qv_WindowHostWindow(Qv_GetPopTabsWindow(gadget)) != nullptr; }
  static ULONG ShownPage(ULONG gadget) {
    return ULONG(Qv_DoMethod(ULONG(Qv_DoMethod(gadget, Qv_GetPagesGroup)), Qv_GetActivePageObject));
  }
  static bool Pressed(ULONG tab) { return Qv_DoMethod(tab, Qv_GetButtonSelected) != 0; }
  // An open gadget of two tabs with their pages; its tab buttons in *tabs.
  ULONG OpenTwoTabs(std::vector<ULONG> *tabs) {
    const ULONG gadget = MakePopTabs({"One", "Two"}, {{150, 120}, {100, 100}});
    if (!gadget) return 0;
    Open({gadget});
    *tabs = TabsOf(gadget);
    return gadget;
  }
  // The middle of an object's box, in window coordinates.
  static std::pair<WORD, WORD> Centre(ULONG object) {
    const Qv_ObjectBox *b = BoxOf(object);
    return {WORD(b->X + b->Width / 2), WORD(b->Y + b->Height / 2)};
  }
  ULONG window = 0, filler = 0;
  Window *host = nullptr;
};

TEST_F(PopTabsWindow, TheColumnTakesOnlyTheTabsRoom) {
  const ULONG bare = MakePopTabs({"Brush", "Mode"}, {});
  const ULONG full = MakePopTabs({"Brush", "Mode"}, {{400, 300}, {500, 350}});
  ASSERT_NE(bare, 0u);
  ASSERT_NE(full, 0u);
  Open({bare, full});
  const Qv_ObjectBox *b = BoxOf(bare), *f = BoxOf(full);
  EXPECT_EQ(f->MinWidth, b->MinWidth) << "pages add no width";
  EXPECT_EQ(f->MinHeight, b->MinHeight) << "pages add no height";
  // The column is as wide as its widest tab, and far narrower than a page.
  LONG widest = 0;
  for (ULONG tab : TabsOf(full)) widest = std::max(widest, BoxOf(tab)->MinWidth);
  EXPECT_GT(widest, 0);
  EXPECT_LE(f->MinWidth, widest + 4);
  EXPECT_LT(f->MinWidth, 400);
}

TEST_F(PopTabsWindow, LabelsBecomeTabsAndPagesGoToThePopUp) {
  std::vector<ULONG> pages;
  const ULONG gadget = MakePopTabs({"A", "B", "C"}, {{10, 10}, {20, 20}, {30, 30}}, &pages);
  ASSERT_NE(gadget, 0u);
  const std::vector<ULONG> tabs = TabsOf(gadget);
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(MembersOf(ULONG(Qv_DoMethod(gadget, Qv_GetPagesGroup))), pages);
  EXPECT_EQ(Qv_SearchHierachyForClassId(pages[0], Qv_WindowClassID), Qv_GetPopTabsWindow(gadget));
  EXPECT_EQ(Qv_GetPopTabsWindowState(gadget), 2u) << "never opened";
  // A null object adds nothing; removing what is no label changes nothing.
  Qv_DoMethod(gadget, Qv_AddingPageLabels, 1);
  EXPECT_EQ(Qv_DoMethod(gadget, Qv_AddTail, 0), 0u);
  Qv_DoMethod(gadget, Qv_Remove, pages[1]);
  EXPECT_EQ(TabsOf(gadget).size(), 3u);
  // Removing a label takes its tab away.
  const ULONG label = MembersOf(tabs[1]).at(0);
  Qv_DoMethod(gadget, Qv_Remove, label);
  EXPECT_EQ(TabsOf(gadget), (std::vector<ULONG>{tabs[0], tabs[2]}));
  Qv_DisposeObject(label);
  Qv_DisposeObject(gadget);
}

TEST_F(PopTabsWindow, TheNthTabOpensTheNthPageBesideTheColumn) {
  std::vector<ULONG> pages;
  const ULONG gadget = MakePopTabs({"One", "Two"}, {{150, 120}, {180, 200}}, &pages);
  ASSERT_NE(gadget, 0u);
  Open({gadget});
  const std::vector<ULONG> tabs = TabsOf(gadget);
  const ULONG popUp = Qv_GetPopTabsWindow(gadget);
  struct Case {
    IPTR index;
    size_t page;
  };
  // An index past the last tab opens the first.
  const std::pair<LONG, LONG> sizes[] = {{150, 120}, {180, 200}};
  for (const Case &c : {Case{1, 1}, Case{7, 0}, Case{1, 1}, Case{0, 0}}) {
    OnWindow(gadget, Qv_SetActivePage, c.index);
    ASSERT_TRUE(PopUpOpen(gadget)) << c.index;
    EXPECT_EQ(ShownPage(gadget), pages[c.page]) << c.index;
    EXPECT_EQ(Qv_GetPopTabsWindowState(gadget), 0u);
    EXPECT_TRUE(Pressed(tabs[c.page])) << c.index;
    EXPECT_FALSE(Pressed(tabs[1 - c.page])) << c.index;
    // Its right edge meets the column's left edge on the screen.
    Window *p = Qv_WindowHostWindow(popUp);
    const LONG columnLeft = host->LeftEdge + BoxOf(ULONG(Qv_DoMethod(gadget, Qv_GetPagesTabGroup)))->X;
    EXPECT_EQ(p->LeftEdge + p->Width, columnLeft) << c.index;
    EXPECT_EQ(p->Width, sizes[c.page].first) << c.index;
    EXPECT_EQ(p->Height, sizes[c.page].second) << c.index;
    EXPECT_EQ(p->TopEdge, host->TopEdge + BoxOf(ULONG(Qv_DoMethod(gadget, Qv_GetPagesTabGroup)))->Y) << c.index;
  }
  // The shown tab again releases it; the window stays.
  OnWindow(gadget, Qv_SetActivePage, 0);
  EXPECT_FALSE(Pressed(tabs[0]));
  EXPECT_TRUE(PopUpOpen(gadget));
  // -1 closes.
  OnWindow(gadget, Qv_SetActivePage, 0);
  OnWindow(gadget, Qv_SetActivePage, IPTR(-1));
  EXPECT_FALSE(PopUpOpen(gadget));
  EXPECT_EQ(Qv_GetPopTabsWindowState(gadget), 1u);
  EXPECT_FALSE(Pressed(tabs[0]));
  // A label of another gadget is ignored.
  OnWindow(gadget, Qv_SetActivePageObject, pages[0]);
  EXPECT_FALSE(PopUpOpen(gadget));
}

TEST_F(PopTabsWindow, ThePopUpClosesWhenItStopsBeingActive) {
  std::vector<ULONG> tabs;
  const ULONG gadget = OpenTwoTabs(&tabs);
  ASSERT_NE(gadget, 0u);
  // A click on the second tab opens it, and the pop-up becomes active.
  const auto [x, y] = Centre(tabs[1]);
  Qv_InjectMotion(host, x, y, 0);
  SyncBoth(gadget);
  Qv_InjectButton(host, x, y, 1, TRUE, 0);
  SyncBoth(gadget);
  Qv_InjectButton(host, x, y, 1, FALSE, qv::platform::kStateButton1);
  SyncBoth(gadget);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return PopUpOpen({gadget}); }));
  Window *popUp = Qv_WindowHostWindow(Qv_GetPopTabsWindow(gadget));
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    Forbid();
    const bool active = IntuitionBase->ActiveWindow == popUp;
    Permit();
    return active;
  }));
  EXPECT_TRUE(Pressed(tabs[1]));
  // Another window becomes active: the pop-up closes and the tab is let go.
  ActivateWindow(host);
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    SyncBoth(gadget);
    return !PopUpOpen(gadget) && !Pressed(tabs[1]);
  }));
  EXPECT_EQ(Qv_GetPopTabsWindowState(gadget), 1u);
  // A later tab opens it again.
  OnWindow(gadget, Qv_SetActivePage, 0);
  EXPECT_TRUE(PopUpOpen(gadget));
  EXPECT_TRUE(Pressed(tabs[0]));
}

TEST_F(PopTabsWindow, HoverOpensATabOnlyWithTabModeAndNoButtonHeld) {
  std::vector<ULONG> tabs;
  const ULONG gadget = OpenTwoTabs(&tabs);
  ASSERT_NE(gadget, 0u);
  const auto [x, y] = Centre(tabs[1]);
  // A button held down (pressed on the filler) keeps the tabs shut.
  const auto [fx, fy] = Centre(filler);
  struct Case {
    ULONG tabMode, button;
    bool opens;
  };
  const Case cases[] = {
      {0, 0, false},
      {1, 1, false},
      {1, 3, false},
      {1, 0, true},
  };
  for (const Case &c : cases) {
    Qv_GlobalDataPtr->TabMode = c.tabMode;
    const ULONG held = c.button == 1 ? qv::platform::kStateButton1 : c.button == 3 ? qv::platform::kStateButton3 : 0;
    // The window's thread reads the pointer where it is when it takes an
    // event: each step is taken before the pointer moves on.
    if (c.button) {
      Qv_InjectMotion(host, fx, fy, 0);
      SyncBoth(gadget);
      Qv_InjectButton(host, fx, fy, c.button, TRUE, 0);
      SyncBoth(gadget);
    }
    Qv_InjectMotion(host, WORD(x + 1), y, held);
    SyncBoth(gadget);
    Qv_InjectMotion(host, x, y, held);
    SyncBoth(gadget);
    EXPECT_EQ(PopUpOpen(gadget), c.opens) << c.tabMode << " " << c.button;
    EXPECT_EQ(Pressed(tabs[1]), c.opens) << c.tabMode << " " << c.button;
    if (c.button) {
      Qv_InjectMotion(host, fx, fy, held);
      Qv_InjectButton(host, fx, fy, c.button, FALSE, held);
      SyncBoth(gadget);
    }
  }
}

TEST_F(PopTabsWindow, StoredTextRebuildsTheTabsAndPages) {
  const ULONG empty = Qv_CreateObject("PopTabs");
  ASSERT_NE(empty, 0u);
  ULONG size = 0;
  char *text = Qv_StoreObjectToBuffer(empty, &size, 0);
  ASSERT_NE(text, nullptr);
  const std::string emptyText(text);
  Qv_FreeStoredObjectBuffer(text);
  // Labels on, no labels, labels off, no pages.
  const size_t on = emptyText.find("Qv_AddingPageLabels,\t\t\t1,\n");
  ASSERT_NE(on, std::string::npos) << emptyText;
  EXPECT_NE(emptyText.find("Qv_AddingPageLabels,\t\t\t0,\n", on), std::string::npos) << emptyText;
  Qv_DisposeObject(empty);

  const ULONG gadget = MakePopTabs({"First", "Second"}, {{11, 12}, {21, 22}});
  ASSERT_NE(gadget, 0u);
  text = Qv_StoreObjectToBuffer(gadget, &size, 0);
  ASSERT_NE(text, nullptr);
  std::string stored(text, size);
  Qv_FreeStoredObjectBuffer(text);
  Qv_DisposeObject(gadget);
  const ULONG back = Qv_CreateObjectsFromString(stored.data());
  ASSERT_NE(back, 0u);
  ASSERT_EQ(Qv_GetObjectClassID(back), Qv_PopTabsClassID);
  const std::vector<ULONG> tabs = TabsOf(back);
  ASSERT_EQ(tabs.size(), 2u);
  for (ULONG tab : tabs) EXPECT_EQ(Qv_GetObjectClassID(MembersOf(tab).at(0)), Qv_TextClassID);
  const std::vector<ULONG> pages = MembersOf(ULONG(Qv_DoMethod(back, Qv_GetPagesGroup)));
  ASSERT_EQ(pages.size(), 2u);
  for (ULONG page : pages) EXPECT_EQ(MembersOf(page).size(), 1u);
  Qv_DisposeObject(back);
}

}  // namespace
