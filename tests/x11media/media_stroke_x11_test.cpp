// Brush strokes with pen pressure in an image's view window on a real X
// server. There is no draw tool yet, so the test sends the stroke elements
// to the medium as the view's tool would: segments with the pen's tablet
// sample, then the end of the stroke. The strokes must show in the window,
// full pressure strongly and light pressure faintly, and nothing beside
// them. With $VC_SCREENSHOT set, the screen is saved there as a PPM file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"
#include "media/RootMedia.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "view_window.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

constexpr UBYTE kGrey = 60;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early

using x11view::Place;

// A pen sample as the windowing layer posts it.
struct PenSample {
  QvTabletData data{};
  explicit PenSample(ULONG pressure) {
    data.td_Tags[0].ti_Tag = QvTABLETA_Pressure;
    data.td_Tags[0].ti_Data = IPTR(pressure << 24);
    data.td_Tags[1].ti_Tag = QvTAG_Done;
    data.td_TagList = data.td_Tags;
  }
};

TEST(X11Media, PressureStrokesShowInTheView) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
  std::vector<Qv_ClassRegistration> rows =
      testsupport::ApplicationClassRows({QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME)});
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);

  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 200, 120, 24, 0));
  for (ULONG y = 0; y < 120; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::memset(plane[y], kGrey, 200);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 200, 120, 8));
  ASSERT_NE(layer, nullptr);
  std::strcpy(layer->mode_name, "Paint");
  const UBYTE red[3] = {255, 0, 0};
  std::memcpy(layer->colour, red, 3);
  std::memcpy(layer->pending_colour, red, 3);
  Qv_FullProcessImage(image);

  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  const x11view::ViewWindow window(view, screen, kWaitMs);
  ASSERT_TRUE(window.Ready());
  auto origin = [&] { return window.Origin(); };
  const uint32_t grey = uint32_t(kGrey) << 16 | uint32_t(kGrey) << 8 | kGrey;
  const Place before = origin();
  ASSERT_TRUE(probe::WaitForPixel(before.x + 100, before.y + 30, grey, kWaitMs));

  // Two strokes of a 15-pixel brush: the first with the pen pressed hard,
  // the second lightly, each segment by segment as the pointer moves.
  const ULONG medium = Qv_CreateObject("RootMedia");
  ASSERT_NE(medium, 0u);
  Qv_DoMethod(medium, Qv_SetMediaSize, 15);
  Qv_DoMethod(medium, Qv_SetMediaPressure, 255);
  Qv_DoMethod(medium, Qv_SetMediaFreehandMode, 1);
  const struct {
    LONG y;
    ULONG pen;
  } strokes[] = {{30, 255}, {80, 8}};
  for (const auto &s : strokes) {
    PenSample pen(s.pen);
    for (LONG x = 20; x < 180; x += 16) {
      Qv_MediaDrawMsg segment{Qv_MediaLine, image, layer, QvMediaButton_Add, QvMediaDraw_Continue, x, s.y, x + 16, s.y,
                              0, 0, &pen.data};
      Qv_DoMethod(medium, Qv_DrawMedia, &segment);
    }
    Qv_MediaDrawMsg end{0, image, layer, QvMediaButton_End, 0, 180, s.y, 0, 0, 0, 0, nullptr};
    Qv_DoMethod(medium, Qv_DrawMedia, &end);
  }

  // The composite as the strokes left it: strong red on the first line,
  // a light tint on the second, grey between them.
  EXPECT_GE(image->data_r[30][100], 250);
  EXPECT_LE(image->data_g[30][100], 5);
  EXPECT_GT(image->data_r[80][100], kGrey + 20);
  EXPECT_LT(image->data_r[80][100], 160);
  EXPECT_EQ(image->data_r[55][100], kGrey);
  auto pixel = [&](LONG x, LONG y) {
    return uint32_t(image->data_r[y][x]) << 16 | uint32_t(image->data_g[y][x]) << 8 | image->data_b[y][x];
  };
  const Place o = origin();
  const struct {
    LONG x, y;
    const char *what;
  } checks[] = {{100, 30, "hard stroke"}, {30, 30, "hard stroke's start"}, {100, 80, "light stroke"},
                {100, 55, "between the strokes"}, {190, 30, "past the hard stroke's end"}, {100, 40, "below the hard stroke"}};
  for (const auto &c : checks) {
    EXPECT_TRUE(probe::WaitForPixel(o.x + c.x, o.y + c.y, pixel(c.x, c.y), kWaitMs))
        << c.what << ": 0x" << std::hex << probe::RootPixel(o.x + c.x, o.y + c.y) << " want 0x" << pixel(c.x, c.y);
  }
  EXPECT_EQ(pixel(190, 30), grey);
  EXPECT_EQ(pixel(100, 40), grey);

  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    EXPECT_TRUE(probe::SaveScreenshot(path));
  }

  Qv_DisposeObject(medium);
  Qv_DisposeImageObject(image);
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  probe::Close();
  Qv_RunClassCleanups(rows.data(), ULONG(rows.size()));
  Qv_CleanupImageViewClass();
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace
