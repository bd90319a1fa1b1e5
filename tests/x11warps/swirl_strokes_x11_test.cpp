// A swirl layer over two painted layers in its view window on a real X
// server: a red block painted on the lowest layer shows turned about the
// swirl's centre, and a blue stroke then painted on the layer between
// shows turned too, also where the swirl takes it far from the stroke's
// own box. With $VC_SCREENSHOT set, the screen is saved there as a PPM.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "modes/RootMode.h"
#include "modes/SwirlMode.h"
#include "modes/classes.h"
#include "tests/support/standin_mode.h"
#include "tests/support/wait_until.h"
#include "x11_probe.h"

namespace {

#define QV_X11_WARP_ACTIONS(X) X(RootAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction)

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr long kW = 160, kH = 120, kCx = 80, kCy = 60, kTwist = 40;

// Where the swirl takes pixel (x, y) from: turned by 90 + 6 x twist
// degrees at the centre, falling to 90 at the bottom-right pixel.
void SwirlSource(long x, long y, long *sx, long *sy) {
  const double R = std::floor(std::hypot(double(kW - 1 - kCx), double(kH - 1 - kCy)));
  const double k = kTwist * 6.0, dx = double(x - kCx), dy = double(y - kCy);
  const double a = std::trunc(100 * k + 9000 - std::hypot(dx, dy) * k * 100 / R);
  const long sn = long(std::sin(a * M_PI / 18000) * 1024), cs = long(std::cos(a * M_PI / 18000) * 1024);
  *sx = ((long(dx) * sn - long(dy) * cs) >> 10) + kCx;
  *sy = ((long(dx) * cs + long(dy) * sn) >> 10) + kCy;
}

// A view pixel whose source lies well inside the box and which lies
// outside the box grown by `away`; false when there is none.
bool TurnedFrom(long x1, long y1, long x2, long y2, long away, long *tx, long *ty) {
  for (long y = 4; y < kH - 4; ++y)
    for (long x = 4; x < kW - 4; ++x) {
      long sx, sy;
      SwirlSource(x, y, &sx, &sy);
      const bool inside = sx >= x1 + 2 && sx <= x2 - 2 && sy >= y1 + 2 && sy <= y2 - 2;
      const bool far = x < x1 - away || x > x2 + away || y < y1 - away || y > y2 + away;
      if (inside && far) {
        *tx = x, *ty = y;
        return true;
      }
    }
  return false;
}

Qv_Image *PaintedLayer(Qv_Image *image, const UBYTE colour[3]) {
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, 1, image->width, image->height, 8));
  if (!layer) return nullptr;
  for (int c = 0; c < 3; ++c) layer->colour[c] = layer->pending_colour[c] = colour[c];
  layer->mode = standin::NewPaintMode();
  std::strcpy(layer->mode_name, "StandinPaint");
  return layer;
}

// Paints a box of full coverage on the layer as a stroke does: the
// coverage, the layer's spans, and its change notice.
void Paint(Qv_Image *layer, long x1, long y1, long x2, long y2) {
  for (long y = y1; y <= y2; ++y) std::memset(layer->data_single[y] + x1, 255, size_t(x2 - x1 + 1));
  Qv_ModifiedLayer(layer, x1, y1, x2, y2);
  Qv__FireImageDataModified(layer, QvModified_Rect, x1, y1, x2, y2);
}

bool WaitForScreen(int x, int y, const std::function<bool(uint32_t)> &ok) {
  return testsupport::WaitUntil([&] { return ok(probe::RootPixel(x, y)); },
                                std::chrono::milliseconds(kWaitMs));
}

// 0xRRGGBB of a screen pixel, tested for a colour within a small margin.
bool Near(uint32_t rgb, int r, int g, int b) {
  return std::abs(int((rgb >> 16) & 0xFF) - r) <= 8 && std::abs(int((rgb >> 8) & 0xFF) - g) <= 8 &&
         std::abs(int(rgb & 0xFF) - b) <= 8;
}

TEST(X11Warps, SwirlLayerFollowsStrokesPaintedBelowIt) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
  QV_X11_WARP_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
  ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
  ASSERT_EQ(Qv_InitSwirlModeClass(gd), 1u);
  ASSERT_EQ(standin::RegisterPaintMode(), 1u);
  std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");

  const ULONG screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome",
                                        Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  Qv_ImageBase->Screen = screen;

  // White, with a red block painted on the lowest layer.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, kW, kH, 24, 0));
  for (ULONG y = 0; y < kH; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g,
                          image->undo_b})
      std::memset(plane[y], 255, kW);
  const UBYTE red[3] = {255, 0, 0}, blue[3] = {0, 0, 255}, none[3] = {};
  Qv_Image *lowest = PaintedLayer(image, red);
  Qv_Image *middle = PaintedLayer(image, blue);
  ASSERT_TRUE(lowest && middle);
  for (long y = 20; y <= 50; ++y) std::memset(lowest->data_single[y] + 110, 255, 31);
  Qv_ModifiedLayer(lowest, 110, 20, 140, 50);

  // The swirl above them, over everything, centred.
  auto *top = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, kW, kH, 8));
  ASSERT_NE(top, nullptr);
  for (int c = 0; c < 3; ++c) top->colour[c] = top->pending_colour[c] = none[c];
  for (ULONG y = 0; y < kH; ++y) std::memset(top->data_single[y], 255, kW);
  Qv_ModifiedLayer(top, 0, 0, kW - 1, kH - 1);
  top->mode = Qv_CreateObject("SwirlMode");
  ASSERT_NE(top->mode, 0u);
  std::strcpy(top->mode_name, "Swirl");
  Qv_DoMethod(top->mode, Qv_SetModeImage, top);
  Qv_DoMethod(top->mode, Qv_SetSwirlTwist, kTwist);
  EXPECT_EQ(Qv_DoMethod(top->mode, Qv_GetSwirlCentreX), ULONG(kCx));
  Qv_FullProcessImage(image);

  Qv_DoMethod(screen, Qv_OpenObject);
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

  // The red block shows where the swirl turns it to, not where it lies.
  long rx, ry;
  ASSERT_TRUE(TurnedFrom(110, 20, 140, 50, 4, &rx, &ry));
  EXPECT_TRUE(WaitForScreen(ox + int(rx), oy + int(ry), [](uint32_t p) { return Near(p, 255, 0, 0); }))
      << rx << "," << ry << " " << std::hex << probe::RootPixel(ox + int(rx), oy + int(ry));

  // A blue stroke on the middle layer: the view shows it turned, also far
  // from the stroke's own box.
  long bx, by;
  ASSERT_TRUE(TurnedFrom(30, 80, 60, 100, 6, &bx, &by));
  EXPECT_TRUE(WaitForScreen(ox + int(bx), oy + int(by), [](uint32_t p) { return Near(p, 255, 255, 255); }))
      << bx << "," << by;
  Paint(middle, 30, 80, 60, 100);
  EXPECT_TRUE(WaitForScreen(ox + int(bx), oy + int(by), [](uint32_t p) { return Near(p, 0, 0, 255); }))
      << bx << "," << by << " " << std::hex << probe::RootPixel(ox + int(bx), oy + int(by));
  EXPECT_EQ(image->data_b[by][bx], 255);
  EXPECT_EQ(image->data_r[by][bx], 0);
  // And the red block is still where it was turned to.
  EXPECT_TRUE(Near(probe::RootPixel(ox + int(rx), oy + int(ry)), 255, 0, 0));

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  Qv_DisposeImageObject(image);
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  probe::Close();
  standin::UnregisterPaintMode();
  Qv_CleanupSwirlModeClass();
  Qv_CleanupRootModeClass();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
  QV_X11_WARP_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
  Qv_CleanupImageViewClass();
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
