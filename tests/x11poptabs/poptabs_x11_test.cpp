// Pop-up page tabs on a real X server: a click on a tab opens its page in
// a borderless window left of the tab column, drawn there; a click in the
// window of the column takes the activation away and the page closes.
#include <gtest/gtest.h>

#include <chrono>

#include "Qv/ColourBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Qv/PopTabs.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "shell/classes.h"
#include "support/wait_until.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

template <class F>
bool WaitFor(F condition) {
  return testsupport::WaitUntil(condition, std::chrono::seconds(30));
}

struct Point {
  int x, y;
};
// A window's box on the screen, read under Forbid: the window's GUI thread
// sets it there when the window opens, moves or is resized.
struct ScreenBox {
  int x, y, width, height;
};
ScreenBox BoxOnScreen(Window *host) {
  Screen *screen = Qv_GetDefaultScreen();
  Forbid();
  const ScreenBox box{screen->LeftEdge + host->LeftEdge, screen->TopEdge + host->TopEdge, host->Width, host->Height};
  Permit();
  return box;
}
// The screen position of a window's corner.
Point CornerOf(Window *host) {
  const ScreenBox box = BoxOnScreen(host);
  return {box.x, box.y};
}

// A page: a title over a swatch of the colour (0x00BBGGRR).
ULONG Page(const char *title, ULONG colour) {
  return Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_SetGroupSpacing, 4,
        Qv_TokenFreeLabel, title,
        Qv_TokenChild, "ColourBox", Qv_SetColourBoxRGB, colour, Qv_SetColourBoxWidth, 150, Qv_SetColourBoxHeight, 90,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

TEST(X11PopTabs, AClickedTabOpensItsPageBesideTheColumn) {
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_NE(gd, nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_InitApplicationClasses(gd);
  ASSERT_NE(Qv_ImageBase, nullptr);
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  const ULONG tabs = Qv_CreateObject("PopTabs");
  ASSERT_NE(tabs, 0u);
  Qv_DoMethod(tabs, Qv_AddingPageLabels, 1);
  for (const char *label : {"Brush", "Paper", "Light"}) Qv_DoMethod(tabs, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
  Qv_DoMethod(tabs, Qv_AddingPageLabels, 0);
  Qv_DoMethod(tabs, Qv_AddTail, Page("Brush tip", 0x0000FF));
  Qv_DoMethod(tabs, Qv_AddTail, Page("Paper grain", 0x00C000));
  Qv_DoMethod(tabs, Qv_AddTail, Page("Light", 0xFF0000));
  ULONG window = 0, row = 0, canvas = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "Window", Qv_SetWindowTitle, "Tools", Qv_SetWindowX, 320, Qv_SetWindowY, 60,
          Qv_TokenStoreHandle, &window,
        Qv_TokenHGroup, Qv_TokenStoreHandle, &row,
          Qv_TokenChild, "Space", Qv_SetObjectWidth, 200, Qv_SetObjectHeight, 220, Qv_TokenStoreHandle, &canvas,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && row && canvas);
  Qv_DoMethod(row, Qv_AddHead, tabs);
  Qv_DoMethod(screen, Qv_AddTail, window);
  Qv_DoMethod(window, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  Window *host = Qv_WindowHostWindow(window);

  // Click the second tab.
  const ULONG column = ULONG(Qv_DoMethod(tabs, Qv_GetPagesTabGroup));
  const ULONG paperTab = ULONG(Qv_DoMethod(column, Qv_GetNextItem, Qv_DoMethod(column, Qv_GetNextItem,
                                                                               Qv_DoMethod(column, Qv_GetFirstItem))));
  ASSERT_NE(paperTab, 0u);
  const Point corner = CornerOf(host);
  const Qv_ObjectBox *tab = BoxOf(paperTab);
  probe::Click(corner.x + tab->X + tab->Width / 2, corner.y + tab->Y + tab->Height / 2, 1);

  const ULONG popUp = Qv_GetPopTabsWindow(tabs);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(popUp) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(popUp, 5000));
  Window *page = Qv_WindowHostWindow(popUp);
  ASSERT_NE(page, nullptr);
  // Left of the column, level with its top, and the green swatch drawn.
  const Qv_ObjectBox *c = BoxOf(column);
  ASSERT_TRUE(WaitFor([&] {
    Qv_SyncWindowObject(popUp, 1000);
    const ScreenBox p = BoxOnScreen(page);
    return p.x + p.width == corner.x + c->X;
  }));
  const ScreenBox at = BoxOnScreen(page);
  EXPECT_EQ(at.y, corner.y + c->Y);
  EXPECT_TRUE(probe::WaitForPixel(at.x + at.width / 2, at.y + at.height - 20, 0x00C000, 5000));
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  // A click on the window of the column: the page closes.
  const Qv_ObjectBox *rest = BoxOf(canvas);
  probe::Click(corner.x + rest->X + rest->Width / 2, corner.y + rest->Y + rest->Height / 2, 1);
  EXPECT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(popUp) == nullptr; }));
  EXPECT_EQ(Qv_GetPopTabsWindowState(tabs), 1u);

  Qv_DoMethod(screen, Qv_Remove, window);
  Qv_DisposeObject(window);
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_CleanupApplicationClasses();
  probe::Close();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
