// A Gaussian blur layer over black and white stripes in its view window on
// a real X server, its options panel shown in a mode-options window while
// the layer is current: the stripes' edges are soft at radius 3.5, and when
// the panel's radius field moves to 12 the view is redrawn with the wider
// blur. With $VC_SCREENSHOT set, the screen is saved there as a PPM file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "modes/GaussianBlurMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"
#include "tests/support/standin_mode.h"
#include "tests/support/wait_until.h"
#include "x11_probe.h"

namespace {

#define QV_X11_FILTER_ACTIONS(X) X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction)

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr int kStripe = 16;

// The first object under `group` (depth first) of the class named.
ULONG FindOfClass(ULONG group, const char *name) {
  for (ULONG item = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(group, Qv_GetNextItem, item))) {
    Qv_Object *instance = Qv_LockObjectInstance(item);
    const bool match = instance && instance->Class && std::strcmp(instance->Class->Name, name) == 0;
    if (instance) Qv_UnlockObjectInstance(instance);
    if (match) return item;
    if (const ULONG inner = FindOfClass(item, name)) return inner;
  }
  return 0;
}

// Waits until the screen's pixel passes the test, for up to kWaitMs.
bool WaitForScreen(int x, int y, const std::function<bool(uint32_t)> &ok) {
  return testsupport::WaitUntil([&] { return ok(probe::RootPixel(x, y)); },
                                std::chrono::milliseconds(kWaitMs));
}

TEST(X11Filters, GaussianLayerShowsItsPanelAndFollowsTheRadius) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
  QV_X11_FILTER_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
  ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
  ASSERT_EQ(Qv_InitGaussianBlurModeClass(gd), 1u);
  ASSERT_EQ(standin::RegisterPaintMode(), 1u);
  std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");

  ULONG options_window = 0, options = 0;
  const ULONG screen = Qv_CreateObjects(0,
      Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Mode options", Qv_SetWindowX, 560,
            Qv_SetWindowY, 40, Qv_TokenStoreHandle, &options_window,
          Qv_TokenVGroup, Qv_SetGroupBorder, 6, Qv_TokenStoreHandle, &options,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(screen && options_window && options);
  Qv_DoMethod(options_window, Qv_SetWindowDefaultW, 260);
  Qv_DoMethod(options_window, Qv_SetWindowDefaultH, 120);
  Qv_ImageBase->Screen = screen;
  Qv_ImageBase->ModeOptionsGroup = options;

  // 160 x 120: black and white stripes 16 pixels wide.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 160, 120, 24, 0));
  for (ULONG y = 0; y < 120; ++y)
    for (ULONG x = 0; x < 160; ++x)
      for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g,
                            image->undo_b})
        plane[y][x] = (x / kStripe) % 2 ? 255 : 0;

  // A layer covering everything in the Gaussian blur mode, made current.
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, 1, image->width, image->height, 8));
  ASSERT_NE(layer, nullptr);
  for (ULONG y = 0; y < 120; ++y) std::memset(layer->data_single[y], 255, 160);
  Qv_ModifiedLayer(layer, 0, 0, 159, 119);
  layer->mode = Qv_CreateObject("GaussianBlurMode");
  ASSERT_NE(layer->mode, 0u);
  std::strcpy(layer->mode_name, "GaussianBlur");
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  Qv_FullProcessImage(image);

  // The panel is in the options window, with the radius field at 3.5.
  const ULONG panel = ULONG(Qv_DoMethod(layer->mode, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(ULONG(Qv_DoMethod(options, Qv_GetFirstItem)), panel);
  const ULONG radius = FindOfClass(panel, "NumericEdit");
  ASSERT_NE(radius, 0u);
  EXPECT_EQ(Qv_ULONGToFloat(Qv_DoMethod(radius, Qv_GetNumericValue)), 3.5f);
  Qv_DoMethod(screen, Qv_OpenObject);
  ASSERT_TRUE(Qv_SyncWindowObject(options_window, kWaitMs));

  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  Window *host = nullptr;
  for (int i = 0; i < kWaitMs / 10 && !host; ++i) {
    Qv_SyncWindowObject(view->head.window, kWaitMs);
    host = Qv_WindowHostWindow(view->head.window);
    if (!host) Delay(1);
  }
  ASSERT_NE(host, nullptr);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(hostScreen, nullptr);
  Qv_SyncWindowObject(view->head.window, kWaitMs);
  const int ox = hostScreen->LeftEdge + host->LeftEdge + view->head.box->X;
  const int oy = hostScreen->TopEdge + host->TopEdge + view->head.box->Y;
  auto grey = [](uint32_t rgb) { return int(rgb & 0xFF); };

  // Radius 3.5 reaches four pixels: the middle of a stripe stays black, the
  // pixel beside an edge is part way.
  EXPECT_TRUE(WaitForScreen(ox + 8, oy + 60, [&](uint32_t p) { return grey(p) == 0; }))
      << std::hex << probe::RootPixel(ox + 8, oy + 60);
  EXPECT_TRUE(WaitForScreen(ox + 15, oy + 60, [&](uint32_t p) { return grey(p) > 40 && grey(p) < 128; }))
      << std::hex << probe::RootPixel(ox + 15, oy + 60);

  // The user sets 12 in the panel's field: the layer is recomposited and the
  // view redrawn; now the middle of the stripe is grey too.
  Qv_DoAsyncMethod(options_window, Qv_PostAsyncMethod, radius, Qv_SetNumericValue,
                   Qv_FloatToULONG(12.0f), 0);
  Qv_SyncWindowObject(options_window, kWaitMs);
  EXPECT_EQ(Qv_ULONGToFloat(Qv_DoMethod(layer->mode, Qv_GetGaussianBlurRadius)), 12.0f);
  EXPECT_TRUE(WaitForScreen(ox + 8, oy + 60, [&](uint32_t p) { return grey(p) > 8 && grey(p) < 128; }))
      << std::hex << probe::RootPixel(ox + 8, oy + 60);
  EXPECT_EQ(int(image->data_g[60][8]), grey(probe::RootPixel(ox + 8, oy + 60)));
  // The whole view follows, down to the last row.
  EXPECT_TRUE(WaitForScreen(ox + 8, oy + 119, [&](uint32_t p) { return grey(p) > 8 && grey(p) < 128; }))
      << std::hex << probe::RootPixel(ox + 8, oy + 119);

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  Qv_DisposeImageObject(image);
  Qv_ImageBase->ModeOptionsGroup = 0;
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  probe::Close();
  standin::UnregisterPaintMode();
  Qv_CleanupGaussianBlurModeClass();
  Qv_CleanupRootModeClass();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
  QV_X11_FILTER_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
  Qv_CleanupImageViewClass();
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
