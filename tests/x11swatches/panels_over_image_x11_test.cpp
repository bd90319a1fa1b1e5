// The colour swatches, inspection and transparency panels stacked in a
// floating panel window beside an open image, on a real X server: the
// image shows in its view, the swatches show their colours (the first one
// set to red), and a click on a swatch makes its colour the paint colour.
// The screen is saved as a picture.
#include <gtest/gtest.h>

#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/ColourSwatches.h"
#include "Vls/PlugIns/PalettePlugin.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/windows.h"
#include "shell/imagebase.h"
#include "shell/startup.h"
#include "view_window.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

TEST(X11Swatches, PanelsFloatBesideAnImageAndASwatchClickSetsThePaintColour) {
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  // A 200 x 150 image: teal on the left half, orange on the right.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 200, 150, 24, 0));
  for (ULONG y = 0; y < 150; ++y)
    for (ULONG x = 0; x < 200; ++x) {
      const bool left = x < 100;
      image->data_r[y][x] = image->undo_r[y][x] = left ? 0x20 : 0xF0;
      image->data_g[y][x] = image->undo_g[y][x] = left ? 0x90 : 0x80;
      image->data_b[y][x] = image->undo_b[y][x] = left ? 0x90 : 0x10;
    }
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  const x11view::ViewWindow viewWindow(view, screen, kWaitMs);
  ASSERT_TRUE(viewWindow.Ready());

  const ULONG palette = Qv_CreateObject("PalettePlugin");
  const ULONG inspection = Qv_CreateObject("InspectionPlugin");
  const ULONG transparency = Qv_CreateObject("TransparencyPlugin");
  ASSERT_TRUE(palette && inspection && transparency);
  const ULONG swatches = Qv_GetPaletteSwatches(palette);
  Qv_DoMethod(swatches, Qv_SetSwatchRGB, 0, 0x0000FF);  // red
  Qv_DoMethod(swatches, Qv_SetSwatchRGB, 7, 0xFF0000);  // blue
  ULONG window = 0, group = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window, Qv_SetWindowX, 420, Qv_SetWindowY, 30,
        Qv_TokenChild, "PluginContainer",
          Qv_TokenVGroup, Qv_TokenStoreHandle, &group, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && group);
  for (ULONG panel : {palette, inspection, transparency}) Qv_DoMethod(group, Qv_AddTail, panel);
  ASSERT_EQ(Qv_AddPanelWindow(window), 1u);
  for (int i = 0; i < kWaitMs / 10 && !Qv_WindowHostWindow(window); ++i) Delay(1);
  ASSERT_NE(Qv_WindowHostWindow(window), nullptr);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));

  const x11view::Place image0 = viewWindow.Origin();
  EXPECT_TRUE(probe::WaitForPixel(image0.x + 10, image0.y + 10, 0x209090, kWaitMs)) << "teal half";
  EXPECT_TRUE(probe::WaitForPixel(image0.x + 150, image0.y + 100, 0xF08010, kWaitMs)) << "orange half";

  Window *host = Qv_WindowHostWindow(window);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_TRUE(host && hostScreen);
  const Qv_ObjectBox *grid = BoxOf(swatches);
  ASSERT_NE(grid, nullptr);
  const int gx = hostScreen->LeftEdge + host->LeftEdge + grid->X;
  const int gy = hostScreen->TopEdge + host->TopEdge + grid->Y;
  EXPECT_TRUE(probe::WaitForPixel(gx + 7, gy + 7, 0xFF0000, kWaitMs)) << "the red swatch";
  // Swatch 7 lies in the second row, second column.
  EXPECT_TRUE(probe::WaitForPixel(gx + 14 + 7, gy + 14 + 7, 0x0000FF, kWaitMs)) << "the blue swatch";

  probe::Click(gx + 14 + 7, gy + 14 + 7, 1);
  EXPECT_TRUE(probe::WaitForPixel(gx + 14 + 7, gy + 14 + 7, 0x0000FF, kWaitMs));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));
  // The swatch is chosen first; the paint colour follows it.
  for (int i = 0; i < kWaitMs / 10 && (Qv_DoMethod(swatches, Qv_GetSelectedSwatch) != 7 ||
                                        Qv_ImageBase->GlobalFColour[2] != 1.0f);
       ++i)
    Delay(1);
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_GetSelectedSwatch), 7u);
  EXPECT_FLOAT_EQ(Qv_ImageBase->GlobalFColour[2], 1.0f);
  EXPECT_FLOAT_EQ(Qv_ImageBase->GlobalFColour[0], 0.0f);
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  Qv_DisposePanelLayout();
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  probe::Close();
  cleanup_graphics();
}

}  // namespace
