// An image of three paint layers over a grey base in its view window on a
// real X server: shown at 100 %, zoomed to 200 %, scrolled, and redrawn
// after a layer's colour changes on another thread, each checked on the
// server's pixels. With $VC_SCREENSHOT set, the screen is saved there as a
// PPM file at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "tests/support/standin_mode.h"
#include "view_window.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

#define QV_X11_VIEW_ACTIONS(X) X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction)

constexpr UBYTE kGrey = 60;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

// A paint layer of the colour covering a rectangle of the image.
Qv_Image *RectLayer(Qv_Image *image, ULONG colour, LONG x1, LONG y1, LONG x2, LONG y2) {
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, image->width, image->height, 8));
  if (!layer) return nullptr;
  Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, colour);
  for (LONG y = y1; y <= y2; ++y) std::memset(layer->data_single[y] + x1, 255, size_t(x2 - x1 + 1));
  Qv_ModifiedLayer(layer, x1, y1, x2, y2);
  return layer;
}

using x11view::Place;

TEST(X11ImageView, LayeredImageZoomsScrollsAndRedraws) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
  QV_X11_VIEW_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
  ASSERT_EQ(standin::RegisterPaintMode(), 1u);
  std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");

  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  // 160 x 120: grey; red (20..79, 20..69) under green (60..119, 40..99);
  // blue at 50 % transparency over (100..149, 10..59).
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 160, 120, 24, 0));
  for (ULONG y = 0; y < 120; ++y) {
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::memset(plane[y], kGrey, 160);
  }
  Qv_Image *red = RectLayer(image, 0x0000FF, 20, 20, 79, 69);
  Qv_Image *green = RectLayer(image, 0x00FF00, 60, 40, 119, 99);
  Qv_Image *blue = RectLayer(image, 0xFF0000, 100, 10, 149, 59);
  ASSERT_TRUE(red && green && blue);
  Qv_DoImageMethod(blue, Qv_SetLayerTransparency, 50);
  Qv_FullProcessImage(image);

  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  // The window thread opens the host window on its own time.
  const x11view::ViewWindow window(view, screen, kWaitMs);
  ASSERT_TRUE(window.Ready());
  auto origin = [&] { return window.Origin(); };
  // The pixel of image point (x, y) at a zoom of z (window pixels per image
  // pixel), taken at the middle of its square.
  auto expect_at = [&](int x, int y, int z, uint32_t rgb, const char *what) {
    const Place o = origin();
    EXPECT_TRUE(probe::WaitForPixel(o.x + x * z + z / 2, o.y + y * z + z / 2, rgb, kWaitMs))
        << what << ": 0x" << std::hex << probe::RootPixel(o.x + x * z + z / 2, o.y + y * z + z / 2);
  };
  const uint32_t grey = 0x3C3C3C;
  // Blue at 50 % over grey: about 30 on red and green, 157 on blue, as the
  // composite rounds it.
  const uint32_t half_blue = uint32_t(image->data_r[20][125]) << 16 | uint32_t(image->data_g[20][125]) << 8 |
                             image->data_b[20][125];
  EXPECT_NEAR(image->data_b[20][125], 157, 2);
  EXPECT_NEAR(image->data_r[20][125], 30, 2);

  expect_at(5, 5, 1, grey, "grey base");
  expect_at(30, 30, 1, 0xFF0000, "red layer");
  expect_at(70, 50, 1, 0x00FF00, "green over red");
  expect_at(125, 20, 1, half_blue, "blue at 50 %");

  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 200, 0);  // made on the window's thread
  Qv_SyncWindowObject(view->head.window, kWaitMs);
  EXPECT_EQ(view->head.zoomed_width, 320);
  expect_at(30, 30, 2, 0xFF0000, "red at 200 %");
  expect_at(79, 45, 2, 0x00FF00, "green at 200 %");
  expect_at(19, 30, 2, grey, "left of red at 200 %");

  // Scrolled 40 window pixels to the right: the image starts 40 pixels
  // further left, its points keep their colours.
  Qv_DoAsyncMethod(view->head.window, Qv_PostAsyncMethod, view->head.virtual_group, Qv_SetVirtualX, 40, 0);
  Qv_SyncWindowObject(view->head.window, kWaitMs);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(view->head.virtual_group, Qv_GetVirtualX)), 40);
  expect_at(30, 30, 2, 0xFF0000, "red scrolled");
  expect_at(62, 42, 2, 0x00FF00, "green scrolled");

  // A change made on this thread (the red layer, made current, turns
  // yellow) is recomposited here and redrawn by the window's thread.
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, red);
  Qv_DoImageMethod(red, Qv_SetLayerColourRGB, 0x00FFFF);
  expect_at(30, 30, 2, 0xFFFF00, "red layer now yellow");
  expect_at(70, 50, 2, 0x00FF00, "green still over it");

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  Qv_DisposeImageObject(image);
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  probe::Close();
  standin::UnregisterPaintMode();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
  QV_X11_VIEW_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
  Qv_CleanupImageViewClass();
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
