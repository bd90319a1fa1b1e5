// The panel container: pages made by adding, tabs labelled from their
// first panel, a panel brought to the front shows its page, and a new page
// from the container's menu shows with its own tab pressed.
#include "tests/PlugIns/panel_fixture.h"

#include "Qv/Button.h"
#include "Qv/MenuItem.h"
#include "Qv/Pages.h"
#include "Qv/PopUp.h"
#include "tests/shell/shell_testutil.h"

namespace {

using namespace panelfixture;

TEST_F(PanelTest, AddingMakesPagesAndTheirTabsShowTheFirstPanelsLabel) {
  ULONG window = 0, container = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window,
        Qv_TokenChild, "PluginContainer", Qv_TokenStoreHandle, &container, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && container);
  const ULONG layers = MakePanel("Layers");
  const ULONG brush = MakePanel("Brush");
  Qv_DoMethod(brush, Qv_SetPluginTabLabel, "Brushes");
  const ULONG plain = Qv_CreateObject("Group");
  Qv_DoMethod(container, Qv_AddTail, layers);
  Qv_DoMethod(container, Qv_AddTail, brush);
  Qv_DoMethod(container, Qv_AddTail, plain);
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetPluginPageCount), 3u);
  // A panel gets a drop group of its own; a plain group accepts drops.
  for (ULONG added : {layers, brush}) {
    const ULONG holder = Qv_GetParentObject(added);
    EXPECT_EQ(Qv_GetObjectClassID(holder), Qv_GroupClassID);
    EXPECT_EQ(Qv_DoMethod(holder, Qv_GetGroupAcceptDrops), 1u);
  }
  EXPECT_EQ(Qv_DoMethod(plain, Qv_GetGroupAcceptDrops), 1u);
  EXPECT_EQ(Qv_DoMethod(container, Qv_AddPluginPage), 1u);
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetPluginPageCount), 4u);

  ASSERT_EQ(Qv_AddPanelWindow(window), 1u);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  // The tab column: a gap, then one tab a page; in a tab, its label group
  // (a gap, the picture, gaps, the turned label).
  // (The container's collection ids reach its visible page.)
  const ULONG verticalPages = Qv_SearchHierachyForClassId(ULONG(Qv_DoMethod(container, Qv_GetFirstItem)),
                                                          Qv_VerticalPagesClassID);
  ASSERT_NE(verticalPages, 0u);
  EXPECT_EQ(Qv_DoMethod(verticalPages, Qv_GetActivePage), 0u) << "the first page shows";
  const std::vector<ULONG> tabs = Members(ULONG(Qv_DoMethod(verticalPages, Qv_GetPagesTabGroup)));
  ASSERT_EQ(tabs.size(), 5u);
  const auto label = [&](size_t page) {
    const ULONG labelGroup = ULONG(Qv_DoMethod(tabs[page + 1], Qv_GetFirstItem));
    const ULONG text = ULONG(Qv_DoMethod(labelGroup, Qv_GetItemAtIndex, 4));
    const char *shown = Qv_WordToPtr<const char>(Qv_DoMethod(text, Qv_GetLabel));
    return std::string(shown ? shown : "");
  };
  EXPECT_EQ(label(0), "Layers") << "the title when there is no tab label";
  EXPECT_EQ(label(1), "Brushes");
  EXPECT_EQ(label(2), "") << "no panel, no label";
  EXPECT_EQ(label(3), "");

  // Brought to the front, the brush panel's page shows.
  const IPTR post[] = {Qv_PostAsyncMethod, brush, Qv_BringPluginToFront, 0};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window, post, 4));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(Qv_DoMethod(verticalPages, Qv_GetActivePage), 1u);

  // "New Page" from the container's menu: the new, empty page shows, and
  // its tab is the one shown pressed.
  std::vector<ULONG> popUps, items;
  shelltest::CollectByClass(verticalPages, Qv_PopUpClassID, &popUps);
  ULONG menu = 0, newPage = 0;
  for (ULONG popUp : popUps) {
    if (Qv_SearchHierachyForClassId(popUp, Qv_RootPluginClassID)) continue;  // a panel's own menu
    items.clear();
    shelltest::CollectByClass(ULONG(Qv_DoMethod(popUp, Qv_GetPopUpContent)), Qv_MenuItemClassID, &items);
    for (ULONG item : items)
      if (Qv_DoMethod(item, Qv_GetUserData) == Qv_ContainerChoiceNewPage) menu = popUp, newPage = item;
  }
  ASSERT_TRUE(menu && newPage);
  FireOnWindow(window, menu, {Qv_ClosePopUp, newPage});
  EXPECT_EQ(Qv_DoMethod(container, Qv_GetPluginPageCount), 5u);
  EXPECT_EQ(Qv_DoMethod(verticalPages, Qv_GetActivePage), 4u);
  const std::vector<ULONG> tabsNow = Members(ULONG(Qv_DoMethod(verticalPages, Qv_GetPagesTabGroup)));
  ASSERT_EQ(tabsNow.size(), 6u);
  for (size_t page = 0; page < 5; ++page)
    EXPECT_EQ(Qv_DoMethod(tabsNow[page + 1], Qv_GetButtonSelected), page == 4 ? 1u : 0u) << "the tab of page " << page;
}

}  // namespace
