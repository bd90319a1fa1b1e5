// The load/save panel: its rows follow the library's loaders and savers,
// the image base's current choices are selected when it opens, a chosen row
// becomes the current format with its options shown (or the placeholder
// when it has none), and the save commands bring it forward on its save
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/Pages.h"
#include "Qv/Root.h"
#include "Qv/Requester.h"
#include "Qv/Window.h"
#include "Vls/PlugIns/QVIOPlugin.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/windows/windows.h"
#include "qvio/RootQVIO.h"
#include "qvio/qvio_buffer.h"
#include "tests/shell/shell_testutil.h"

namespace {

std::vector<ULONG> Members(ULONG list) {
  std::vector<ULONG> members;
  // The walk asks the list for the item after the last one found and stops at 0. A list of 0 gives
  // an empty vector, so callers need not check first.
  for (ULONG m = list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

std::string Label(ULONG object) {
  const char *label = object ? Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetLabel)) : nullptr;
  return label ? label : "";
}

std::string ClassOf(ULONG object) {
  Qv_Object *instance = Qv_GetObjectInstance(object);
  // An object that is already disposed gives an empty name instead of a crash, so a comparison
  // with a class name simply fails.
  return instance && instance->Class ? instance->Class->Name : "";
}

// Every object of the tree below `root` whose class id is `classId`, once
// (a member is reached through its container and its container's parts).
void FindAll(ULONG root, ULONG classId, std::vector<ULONG> *found, std::set<ULONG> *seen = nullptr) {
  std::set<ULONG> visited;
  // Only the outermost call uses its own set; the calls below it share that set through the
  // pointer, so it lasts for the whole walk.
  if (!seen) seen = &visited;
  Qv_Object *instance = Qv_GetObjectInstance(root);
  // An object met a second time ends its branch here, which keeps results single and stops the
  // walk from going round in circles.
  if (!instance || !seen->insert(root).second) return;
  // An object is recorded before its members, and those before its super object, so matches come
  // in tree order. SetUp relies on this to tell the two lists apart.
  if (instance->Class && instance->Class->ClassID == classId) found->push_back(root);
  for (ULONG member : Members(root)) FindAll(member, classId, found, seen);
  if (instance->SuperHandle) FindAll(instance->SuperHandle, classId, found, seen);
}

class QVIOPluginTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    // The names must be in place before the panel is created, because it selects its rows from
    // them as it opens.
    std::strcpy(Qv_ImageBase->CurrentLoaderName, "PNG");
    std::strcpy(Qv_ImageBase->CurrentSaverName, "JPEG");
    panel = Qv_CreateObject("QVIOPlugin");
    ASSERT_NE(panel, 0u);
    std::vector<ULONG> lists;
    FindAll(panel, Qv_ListTreeClassID, &lists);
    ASSERT_EQ(lists.size(), 2u);
    // The loaders' list comes first in the walk and the savers' second.
    loaders = lists[0];
    savers = lists[1];
  }
  void TearDown() override {
    // A test that disposes the panel itself sets `panel` to 0, so that the same object is not
    // disposed again here.
    Qv_DisposeObject(panel);
    shelltest::ProgramFixture::TearDown();
  }
  // The row of a format name in a list, 0 when none.
  static ULONG Row(ULONG list, const std::string &name) {
    // A row is a container, and the format's name is the label of its first item, not of the row.
    for (ULONG row : Members(list))
      if (Label(ULONG(Qv_DoMethod(row, Qv_GetFirstItem))) == name) return row;
    return 0;
  }
  static std::string ActiveName(ULONG list) {
    const ULONG row = ULONG(Qv_DoMethod(list, Qv_GetListTreeActiveItem));
    return row ? Label(ULONG(Qv_DoMethod(row, Qv_GetFirstItem))) : "";
  }
  ULONG panel = 0, loaders = 0, savers = 0;
};

TEST_F(QVIOPluginTest, RowsFollowTheLibraryListsAndTheCurrentChoicesAreSelected) {
  // The check runs from the library to the panel: each saver and loader of the library needs a
  // row, while further rows would not fail it.
  for (ULONG item : Members(Qv_ImageBase->QVIOGlobal->savers_list))
    EXPECT_NE(Row(savers, Label(item)), 0u) << Label(item);
  for (ULONG item : Members(Qv_ImageBase->QVIOGlobal->loaders_list))
    EXPECT_NE(Row(loaders, Label(item)), 0u) << Label(item);
  EXPECT_EQ(ActiveName(loaders), "PNG");
  EXPECT_EQ(ActiveName(savers), "JPEG");
  EXPECT_EQ(Qv_ImageBase->LoadSavePanel, panel);
  EXPECT_EQ(Qv_DoMethod(panel, Qv_StoreChildObjects), 1);
}

TEST_F(QVIOPluginTest, AChosenSaverBecomesCurrentWithItsOptionsOrThePlaceholder) {
  ASSERT_NE(Row(savers, "PNG"), 0u);
  Qv_DoMethod(savers, Qv_SetListTreeActiveItem, Row(savers, "PNG"));
  EXPECT_STREQ(Qv_ImageBase->CurrentSaverName, "PNG");
  // The handle is kept to show later that choosing another saver disposes this one.
  const ULONG png = Qv_ImageBase->CurrentSaver;
  ASSERT_EQ(ClassOf(png), "PNGQVIO");
  const ULONG options = ULONG(Qv_DoMethod(png, Qv_GetQVIOSaveOptions));
  ASSERT_NE(options, 0u);
  std::vector<ULONG> shown;
  // The search goes by class, then looks for the exact handle, so another options object of the
  // same class would not pass.
  FindAll(panel, Qv_GetObjectInstance(options)->Class->ClassID, &shown);
  EXPECT_NE(std::find(shown.begin(), shown.end(), options), shown.end()) << "the PNG options are in the panel";

  // BMP saves without options: the placeholder shows, PNG's object goes.
  ASSERT_NE(Row(savers, "BMP"), 0u);
  Qv_DoMethod(savers, Qv_SetListTreeActiveItem, Row(savers, "BMP"));
  EXPECT_STREQ(Qv_ImageBase->CurrentSaverName, "BMP");
  EXPECT_EQ(ClassOf(Qv_ImageBase->CurrentSaver), "BMPQVIO");
  EXPECT_EQ(Qv_GetObjectInstance(png), nullptr);
}

TEST_F(QVIOPluginTest, SaveCommandsBringItForwardOnTheSavePageAndDisposeLeavesTheObjects) {
  std::vector<ULONG> pages;
  FindAll(panel, Qv_PagesClassID, &pages);
  ASSERT_EQ(pages.size(), 1u);
  // Page 0 is the one for loading, and the save command has to switch to page 1.
  EXPECT_EQ(Qv_DoMethod(pages[0], Qv_GetActivePage), 0);
  EXPECT_EQ(Qv_DoMethod(panel, Qv_ShowLoadSavePanelSave), 1);
  EXPECT_EQ(Qv_DoMethod(pages[0], Qv_GetActivePage), 1);

  Qv_DoMethod(loaders, Qv_SetListTreeActiveItem, Row(loaders, "JPEG"));
  const ULONG loader = Qv_ImageBase->CurrentLoader;
  ASSERT_EQ(ClassOf(loader), "JPEGQVIO");
  Qv_DisposeObject(panel);
  panel = 0;
  EXPECT_EQ(Qv_ImageBase->LoadSavePanel, 0u);
  // The image base keeps the loader, and its options group is whole.
  ASSERT_NE(Qv_GetObjectInstance(loader), nullptr);
  // A loader may have no options, in which case there is no group to check.
  if (const ULONG group = ULONG(Qv_DoMethod(loader, Qv_GetQVIOLoadOptions))) {
    EXPECT_NE(Qv_GetObjectInstance(group), nullptr);
  }
  // A panel opened again shows the kept choice.
  panel = Qv_CreateObject("QVIOPlugin");
  ASSERT_NE(panel, 0u);
  std::vector<ULONG> lists;
  FindAll(panel, Qv_ListTreeClassID, &lists);
  ASSERT_EQ(lists.size(), 2u);
  // SetUp chose PNG, so JPEG here can only come from the choice made through the first panel.
  EXPECT_EQ(ActiveName(lists[0]), "JPEG");
}

TEST_F(QVIOPluginTest, SaveAsBringsTheShownPanelForwardOnItsWindowThreadBeforeItGoesOn) {
  const auto refresh = Qv_GetImageHooks().RefreshSaveFormats;
  ASSERT_NE(refresh, nullptr) << "an open panel answers the save commands";
  const ULONG window = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_TokenEnd, 0);
  ASSERT_NE(window, 0u);
  Qv_DoMethod(window, Qv_AddTail, panel);
  Qv_DoMethod(screen, Qv_AddTail, window);
  Qv_DoMethod(window, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  // The host window does not appear at once, so the test waits for it and then syncs with the
  // window before it looks at the panel.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  std::vector<ULONG> pages;
  FindAll(panel, Qv_PagesClassID, &pages);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(Qv_DoMethod(pages[0], Qv_GetActivePage), 0);
  // The call comes from the test's thread, not the window's. As the page is read straight
  // afterwards, the hook may return only once the window has made the switch.
  refresh("JPEG");  // as the image's thread does for Save As
  EXPECT_EQ(Qv_DoMethod(pages[0], Qv_GetActivePage), 1) << "shown before the command goes on";

  Qv_DoMethod(window, Qv_CloseWindow);
  Qv_SyncWindowObject(window, 5000);
  // The panel is taken out before the window is disposed, since it is disposed on its own below
  // and must not go with the window.
  Qv_TakeBackFromWindow(window, panel);
  Qv_DoMethod(screen, Qv_Remove, window);
  Qv_DisposeObject(window);
  Qv_DisposeObject(panel);
  panel = 0;
  EXPECT_EQ(Qv_GetImageHooks().RefreshSaveFormats, nullptr) << "no panel, no hook";
}

}  // namespace
