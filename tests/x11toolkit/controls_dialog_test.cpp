// A dialog of the toolkit's controls on a real X server: buttons, check
// boxes, radio choices, a cycle chooser, a tool button, a choice list, a
// picture chooser and a menu bar whose menu is opened with a click (XTest)
// and drawn by the toolkit in an override-redirect window that grabs the
// pointer. With $VC_CONTROLS_SCREENSHOT set, the screen with the open menu
// is saved there as a PPM file, and beside it the screens with the open
// choice list and the open picture chooser (".list.ppm" and ".tools.ppm"
// added to the name).
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Cycle.h"
#include "Qv/Menu.h"
#include "Qv/MenuItem.h"
#include "Qv/MutualExclude.h"
#include "Qv/PopUp.h"
#include "Qv/PopUpList.h"
#include "Qv/PopUpToolList.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "x11_probe.h"

namespace {

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

bool WaitForPopUps(ULONG count) {
  for (int i = 0; i < 250; ++i) {
    if (Qv_GetOpenPopUpCount() == count) return true;
    usleep(20000);
  }
  return false;
}

// A pop-up's choice is told after its window has gone (the count drops
// first), so a test reads the chosen value once it has arrived.
IPTR WaitForMethodValue(ULONG object, ULONG getter, IPTR expected) {
  IPTR value = Qv_DoMethod(object, getter);
  for (int i = 0; i < 250 && value != expected; ++i) {
    usleep(20000);
    value = Qv_DoMethod(object, getter);
  }
  return value;
}

TEST(X11Controls, DialogWithAnOpenMenu) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  static const char *const kScaling[] = {"Bilinear", "Nearest neighbour", "Bicubic", nullptr};
  ULONG window = 0, file = 0, sharpen = 0, keep = 0, cycle = 0, radio = 0, tool = 0, grid = 0, units = 0, tools = 0;
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Resize image", Qv_SetWindowX, 60, Qv_SetWindowY, 40, Qv_SetWindowDefaultW, 460,
            Qv_TokenStoreHandle, &window,
          Qv_TokenChild, "MenuBar",
            Qv_TokenChild, "Menu", Qv_SetMenuItemText, "File", Qv_TokenStoreHandle, &file,
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "New...", Qv_SetMenuItemShortcut, 'n', Qv_TokenEnd,
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Open...", Qv_SetMenuItemShortcut, 'o', Qv_TokenEnd,
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Show grid", Qv_SetMenuItemCheck, Qv_MenuItemChecked,
                Qv_TokenStoreHandle, &grid, Qv_TokenEnd,
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Print", Qv_TokenEnd,
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Recent files",
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "beach.jpg", Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
            Qv_TokenChild, "Menu", Qv_SetMenuItemText, "Edit",
              Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Undo", Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenHGroup, Qv_SetGroupBorder, 8, Qv_SetGroupSpacing, 16,
            // Left: what the open menu covers in the picture.
            Qv_TokenVGroup, Qv_SetGroupSpacing, 6,
              Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &radio,
                Qv_TokenLabel, "Size in pixels", Qv_TokenLabel, "Size in percent",
              Qv_TokenEnd,
              Qv_TokenHGroup, Qv_SetGroupSpacing, 8,
                Qv_TokenChild, "Button", Qv_TokenLabel, "Ok", Qv_TokenEnd,
                Qv_TokenChild, "Button", Qv_TokenLabel, "Cancel", Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
            // Right: the choosers and check boxes, beside the open menu.
            Qv_TokenVGroup, Qv_SetGroupSpacing, 6,
              Qv_TokenHGroup, Qv_SetGroupSpacing, 8,
                Qv_TokenFreeLabel, "Scaling:",
                Qv_TokenChild, "Cycle", Qv_SetCycleLabels, kScaling, Qv_TokenStoreHandle, &cycle, Qv_TokenEnd,
                Qv_TokenChild, "ToolButton", Qv_TokenStoreHandle, &tool, Qv_TokenEnd,
              Qv_TokenEnd,
              Qv_TokenHGroup, Qv_SetGroupSpacing, 8,
                Qv_TokenFreeLabel, "Units:",
                Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &units,
                  Qv_TokenLabel, "cm", Qv_TokenLabel, "mm", Qv_TokenLabel, "inches", Qv_TokenLabel, "pixels",
                Qv_TokenEnd,
                Qv_TokenChild, "PopUpToolList", Qv_TokenStoreHandle, &tools, Qv_SetObjectWeight, 0,
                  Qv_TokenChild, "Button", Qv_TokenChild, "BitMap", Qv_SetBitMapFile, "Data/Images/ToolBar/Magnify",
                  Qv_TokenEnd, Qv_TokenEnd,
                  Qv_TokenChild, "Button", Qv_TokenChild, "BitMap", Qv_SetBitMapFile, "Data/Images/ToolBar/Crop",
                  Qv_TokenEnd, Qv_TokenEnd,
                  Qv_TokenChild, "Button", Qv_TokenChild, "BitMap", Qv_SetBitMapFile, "Data/Images/ToolBar/Position",
                  Qv_TokenEnd, Qv_TokenEnd,
                Qv_TokenEnd,
              Qv_TokenEnd,
              Qv_TokenChild, "CheckBox", Qv_SetLabel, "Sharpen after scaling", Qv_TokenStoreHandle, &sharpen,
              Qv_TokenEnd,
              Qv_TokenChild, "CheckBox", Qv_SetLabel, "Keep the aspect ratio", Qv_TokenStoreHandle, &keep,
              Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  ASSERT_TRUE(window && file && sharpen && keep && cycle && radio && tool && grid && units && tools);
  for (const char *picture : {"Data/Images/ToolBar/Magnify", "Data/Images/ToolBar/Crop"}) {
    Qv_DoMethod(tool, Qv_AddTail, Qv_CreateObject("BitMap", Qv_SetBitMapFile, picture));
  }
  Qv_DoMethod(sharpen, Qv_SetCheckBoxState, 1);
  Qv_DoMethod(radio, Qv_SetMutualExcludeActive, 1);
  Qv_DoMethod(units, Qv_SetActivePage, 2);

  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(hostScreen, nullptr);
  const int originX = hostScreen->LeftEdge + host->LeftEdge, originY = hostScreen->TopEdge + host->TopEdge;

  // The checked box shows dark check-mark pixels inside its white square;
  // the unchecked one only white there.
  auto darkInBox = [&](ULONG checkBox) {
    const Qv_ObjectBox *b = BoxOf(checkBox);
    int dark = 0;
    for (int y = b->Y + 2; y < b->Y + b->Height - 2; ++y) {
      for (int x = b->X + 3; x < b->X + 14; ++x) dark += (probe::RootPixel(originX + x, originY + y) & 0xFFFFFF) < 0x404040;
    }
    return dark;
  };
  for (int i = 0; i < 250 && darkInBox(sharpen) <= 3; ++i) usleep(20000);
  EXPECT_GT(darkInBox(sharpen), 3);
  EXPECT_EQ(darkInBox(keep), 0);

  // A click on the menu's title opens it below the title; the pointer
  // then rests on its third entry, which is lit.
  const Qv_ObjectBox *title = BoxOf(file);
  probe::Click(originX + title->X + title->Width / 2, originY + title->Y + title->Height / 2, 1);
  ASSERT_TRUE(WaitForPopUps(1));
  Window *panel = Qv_GetOpenPopUpWindow(0);
  ASSERT_NE(panel, nullptr);
  const int panelX = hostScreen->LeftEdge + panel->LeftEdge, panelY = hostScreen->TopEdge + panel->TopEdge;
  EXPECT_EQ(panel->TopEdge, host->TopEdge + title->Y + title->Height);
  probe::MoveTo(panelX + 40, panelY + 2 + 2 * 20 + 10);
  EXPECT_TRUE(probe::WaitForPixel(panelX + panel->Width - 6, panelY + 4, 0xF4F4F4, 5000)) << "the menu's ground";
  bool lit = false;
  for (int i = 0; i < 100 && !lit; ++i) {
    lit = probe::RootPixel(panelX + panel->Width - 6, panelY + 2 + 2 * 20 + 10) != 0xF4F4F4;
    if (!lit) usleep(20000);
  }
  EXPECT_TRUE(lit) << "the entry under the pointer is lit";

  if (const char *path = std::getenv("VC_CONTROLS_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  // Escape closes it without a choice; the checked entry keeps its mark.
  probe::TypeKey(XK_Escape);
  EXPECT_TRUE(WaitForPopUps(0));
  EXPECT_EQ(Qv_DoMethod(grid, Qv_GetMenuItemCheck), Qv_MenuItemChecked);

  // The choice list opens its entries below its face; Return chooses the
  // highlighted one.
  const Qv_ObjectBox *listBox = BoxOf(units);
  probe::Click(originX + listBox->X + listBox->Width / 2, originY + listBox->Y + listBox->Height / 2, 1);
  ASSERT_TRUE(WaitForPopUps(1));
  Window *entries = Qv_GetOpenPopUpWindow(0);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->TopEdge, host->TopEdge + listBox->Y + listBox->Height);
  const int entriesX = hostScreen->LeftEdge + entries->LeftEdge, entriesY = hostScreen->TopEdge + entries->TopEdge;
  EXPECT_TRUE(probe::WaitForPixel(entriesX + entries->Width - 6, entriesY + 4, 0xF4F4F4, 5000)) << "the list's ground";
  probe::TypeKey(XK_Down);
  if (const char *path = std::getenv("VC_CONTROLS_SCREENSHOT")) {
    Qv_SyncWindow(entries);  // the highlight is drawn
    EXPECT_TRUE(probe::SaveScreenshot(std::string(path) + ".list.ppm"));
  }
  probe::TypeKey(XK_Return);
  EXPECT_TRUE(WaitForPopUps(0));
  EXPECT_EQ(WaitForMethodValue(units, Qv_GetActivePage, 0), 0u);
  // The picture chooser's face shows its first tool's picture; its tools
  // open to the right of it, and a click on one chooses it.
  const ULONG firstTool = static_cast<ULONG>(Qv_DoMethod(tools, Qv_GetFirstItem));
  const ULONG secondTool = static_cast<ULONG>(Qv_DoMethod(tools, Qv_GetNextItem, firstTool));
  EXPECT_EQ(Qv_DoMethod(tools, Qv_GetPopUpToolListActive), firstTool);
  const Qv_ObjectBox *toolsBox = BoxOf(tools);
  probe::Click(originX + toolsBox->X + toolsBox->Width / 2, originY + toolsBox->Y + toolsBox->Height / 2, 1);
  ASSERT_TRUE(WaitForPopUps(1));
  Window *toolPanel = Qv_GetOpenPopUpWindow(0);
  ASSERT_NE(toolPanel, nullptr);
  EXPECT_EQ(toolPanel->LeftEdge, host->LeftEdge + toolsBox->X + toolsBox->Width);
  const int toolsX = hostScreen->LeftEdge + toolPanel->LeftEdge, toolsY = hostScreen->TopEdge + toolPanel->TopEdge;
  const Qv_ObjectBox *second = BoxOf(secondTool);
  probe::MoveTo(toolsX + second->X + second->Width / 2, toolsY + second->Y + second->Height / 2);
  if (const char *path = std::getenv("VC_CONTROLS_SCREENSHOT")) {
    Qv_SyncWindow(toolPanel);  // the hovered tool is drawn
    EXPECT_TRUE(probe::SaveScreenshot(std::string(path) + ".tools.ppm"));
  }
  probe::Click(toolsX + second->X + second->Width / 2, toolsY + second->Y + second->Height / 2, 1);
  EXPECT_TRUE(WaitForPopUps(0));
  EXPECT_EQ(WaitForMethodValue(tools, Qv_GetPopUpToolListActive, secondTool), secondTool);

  Qv_DisposeObject(screen);
  probe::Close();
  cleanup_graphics();
  Qv_FreeGlobalShortcutKeys();  // the menu items' Ctrl keys stay for the run
  Qv_CleanUp();
}

}  // namespace
