// A panel window of two panels on a real X server: the second panel is
// dragged by its title with the pointer and let go beside the window; it
// opens in a panel window of its own where it was dropped, and the first
// window keeps the other panel. The screen is saved as a picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/PluginContainerWindow.h"
#include "Vls/PlugIns/RootPlugin.h"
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

ULONG Panel(const char *title, std::initializer_list<const char *> lines) {
  const ULONG panel = Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, title);
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_SetGroupBorder, 4, Qv_TokenEnd, 0);
  for (const char *line : lines) Qv_AddObject(content, "Text", Qv_SetLabel, line);
  Qv_DoMethod(panel, Qv_AddTail, content);
  return panel;
}

// The screen position of a point of a window's box.
struct Origin {
  int x, y;
};
Origin OriginOf(ULONG screen, ULONG window) {
  Window *host = Qv_WindowHostWindow(window);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  if (!host || !hostScreen) return {0, 0};
  Forbid();
  const Origin o{hostScreen->LeftEdge + host->LeftEdge, hostScreen->TopEdge + host->TopEdge};
  Permit();
  return o;
}

TEST(X11Panels, APanelDraggedOutOfItsWindowOpensInAWindowOfItsOwn) {
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_NE(gd, nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_InitApplicationClasses(gd);
  ASSERT_NE(Qv_ImageBase, nullptr);
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  const ULONG layers = Panel("Layers", {"Background", "Sketch", "Ink"});
  const ULONG brush = Panel("Brush", {"Size  24", "Opacity  40 %", "Soft round"});
  ULONG window = 0, group = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window, Qv_SetWindowX, 60, Qv_SetWindowY, 60,
        Qv_TokenChild, "PluginContainer",
          Qv_TokenVGroup, Qv_TokenStoreHandle, &group, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && group);
  Qv_DoMethod(group, Qv_AddTail, layers);
  Qv_DoMethod(group, Qv_AddTail, brush);
  ASSERT_EQ(Qv_AddPanelWindow(window), 1u);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));

  // Drag the brush panel by its title, 250 pixels to the right of where it
  // was, in steps as a hand would.
  const ULONG title = ULONG(Qv_DoMethod(Qv_DoMethod(brush, Qv_GetFirstItem), Qv_GetFirstItem));
  const Qv_ObjectBox *t = BoxOf(title);
  const Origin origin = OriginOf(screen, window);
  const int x = origin.x + t->X + t->Width / 2, y = origin.y + t->Y + t->Height / 2;
  probe::MoveTo(x, y);
  probe::Button(1, true);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  for (int step = 1; step <= 10; ++step) {
    probe::MoveTo(x + step * 25, y + step * 4);
    ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));  // the window keeps up with the hand
  }
  probe::Button(1, false);

  ASSERT_TRUE(WaitFor([] { return Qv_GetPanelLayoutRoot() && Qv_DoMethod(Qv_GetPanelLayoutRoot(), Qv_GetItemCount) == 2; }));
  const ULONG floated = ULONG(Qv_DoMethod(Qv_GetPanelLayoutRoot(), Qv_GetLastItem));
  EXPECT_EQ(Qv_SearchHierachyForClassId(brush, Qv_PluginContainerWindowClassID), floated);
  EXPECT_EQ(Qv_SearchHierachyForClassId(layers, Qv_PluginContainerWindowClassID), window);
  EXPECT_EQ(Qv_DoMethod(group, Qv_GetItemCount), 1u);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(floated) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(floated, 5000));
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  // Where it was let go: its title lies about 250 pixels right of where
  // the drag began.
  const Origin moved = OriginOf(screen, floated);
  const Qv_ObjectBox *movedTitle = BoxOf(title);
  EXPECT_NEAR(moved.x + movedTitle->X + movedTitle->Width / 2, x + 250, 40);
  EXPECT_NEAR(moved.y + movedTitle->Y + movedTitle->Height / 2, y + 40, 40);

  // The header bar of the panel in its new window is on the screen.
  const Qv_ObjectBox *header = BoxOf(ULONG(Qv_DoMethod(brush, Qv_GetFirstItem)));
  EXPECT_TRUE(probe::WaitForPixel(moved.x + header->X + header->Width - 24, moved.y + header->Y + header->Height / 2,
                                  0x608CFF, 5000));
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  Qv_DisposePanelLayout();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_CleanupApplicationClasses();
  probe::Close();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
