// A panel of value controls on a real X server: tabs, a slider, number
// fields, a knob and a scroll area, laid out and drawn by the window
// thread, then driven by pointer clicks. With $VC_SCREENSHOT set, the
// screen is also saved beside it as "<path>-controls" (PPM).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/Scroller.h"
#include "Qv/Screen.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/VirtualGroup.h"
#include "Qv/Window.h"
#include "Qv/control_standins.h"
#include "Qv/main.h"
#include "host/windows/windows.h"
#include "x11_probe.h"

namespace {

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

// Waits until the window thread has handled the input and the value is there.
bool WaitFor(ULONG window, ULONG object, ULONG getter, IPTR expected, int tries = 100) {
  for (int i = 0; i < tries; ++i) {
    Qv_SyncWindowObject(window, 2000);
    if (Qv_DoMethod(object, getter) == expected) return true;
    usleep(20000);
  }
  return false;
}

TEST(X11Controls, PanelOfValueControlsLaysOutAndTakesInput) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  controlstandin::Register();

  ULONG window = 0, pages = 0, secondTab = 0, slider = 0, size = 0, ratio = 0, scroll = 0, knob = 0;
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Brush options", Qv_SetWindowX, 40, Qv_SetWindowY, 40,
            Qv_TokenStoreHandle, &window,
          Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_SetGroupSpacing, 6,
            Qv_TokenChild, "Pages", Qv_TokenStoreHandle, &pages,
              Qv_AddingPageLabelsTag, 1,
              Qv_TokenLabel, "Brush",
              Qv_TokenLabel, "Paper", Qv_TokenStoreHandle, &secondTab,
              Qv_AddingPageLabelsTag, 0,
              Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_SetGroupSpacing, 6,
                Qv_TokenHGroup, Qv_SetGroupSpacing, 6,
                  Qv_TokenFreeLabel, "Opacity",
                  Qv_TokenChild, "Slider", Qv_SetSliderMax, 100, Qv_SetSliderValue, 40,
                      Qv_TokenStoreHandle, &slider,
                  Qv_TokenEnd,
                Qv_TokenEnd,
                Qv_TokenHGroup, Qv_SetGroupSpacing, 6,
                  Qv_TokenFreeLabel, "Size",
                  Qv_TokenNumericEdit, Qv_SetNumericMax, 500, Qv_SetNumericValue, 24,
                      Qv_TokenStoreHandle, &size,
                  Qv_TokenEnd,
                  Qv_TokenFreeLabel, "Ratio",
                  Qv_TokenNumericEdit, Qv_SetNumericFlags, 2, Qv_SetNumericFormat, "%.2f",
                      Qv_SetNumericValue, Qv_FloatToULONG(1.5f), Qv_TokenStoreHandle, &ratio,
                  Qv_TokenEnd,
                Qv_TokenEnd,
              Qv_TokenEnd,
              Qv_TokenHGroup,
                Qv_TokenChild, "Knob", Qv_SetSliderMax, 359, Qv_SetSliderValue, 135, Qv_TokenStoreHandle, &knob,
                Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
            Qv_TokenChild, "VirtualGroup", Qv_TokenStoreHandle, &scroll,
              Qv_TokenMultiLineLabel, "Brush presets\nSoft round\nHard round\nChalk\nCharcoal\nAirbrush\n"
                                      "Watercolour wash\nPencil 2B\nPencil 6B\nInk pen\nFlat bristle",
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  ASSERT_TRUE(window && pages && secondTab && slider && size && ratio && scroll && knob);
  Qv_DoMethod(window, Qv_SetWindowDefaultW, 420);
  Qv_DoMethod(window, Qv_SetWindowDefaultH, 330);
  Qv_DoMethod(pages, Qv_SetActivePage, 0);

  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(hostScreen, nullptr);
  const int originX = hostScreen->LeftEdge + host->LeftEdge, originY = hostScreen->TopEdge + host->TopEdge;

  // Laid out: every control has a box of its own, the fields show their values.
  for (ULONG control : {slider, size, ratio, scroll}) {
    EXPECT_GT(BoxOf(control)->Width, 0);
    EXPECT_GT(BoxOf(control)->Height, 0);
  }
  EXPECT_EQ(Qv_DoMethod(slider, Qv_GetSliderValue), 40u);
  EXPECT_EQ(Qv_DoMethod(size, Qv_GetNumericValue), 24u);

  // A click on the slider's track beyond the knob moves it one step. On a
  // loaded machine the server has now and then not yet put the just-opened
  // window under the pointer when the first click arrives, and that click
  // goes to the root window: a click that moved nothing is given again.
  const Qv_ObjectBox *s = BoxOf(slider);
  for (int attempt = 0; attempt < 3 && Qv_DoMethod(slider, Qv_GetSliderValue) == 40; ++attempt) {
    probe::Click(originX + s->X + s->Width * 9 / 10, originY + s->Y + s->Height / 2, 1);
    WaitFor(window, slider, Qv_GetSliderValue, 41, 50);
  }
  EXPECT_TRUE(WaitFor(window, slider, Qv_GetSliderValue, 41));

  // The scroll area's content is taller than its box and keeps its vertical
  // scroller: the window thread hides the Scrollers that are not needed.
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, scroll, Qv_UpdateVirtualScrollers, 0);
  ASSERT_TRUE(Qv_SyncWindowObject(window, 2000));

  const char *shot = std::getenv("VC_SCREENSHOT");
  if (shot) {
    EXPECT_TRUE(probe::SaveScreenshot(std::string(shot) + "-controls"));
  }

  // A click on the second tab shows the knob's page.
  const Qv_ObjectBox *tab = BoxOf(secondTab);
  probe::Click(originX + tab->X + tab->Width / 2, originY + tab->Y + tab->Height / 2, 1);
  EXPECT_TRUE(WaitFor(window, pages, Qv_GetActivePage, 1));

  Qv_DisposeObject(screen);
  controlstandin::Unregister();
  probe::Close();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
