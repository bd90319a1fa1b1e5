// The draw tool as a user meets it on a real X server: its button in a
// toolbar window is pressed, a stroke is dragged across an image in its
// view window, then undone and redone. The stroke's pixels are checked on
// the server after each step, and the screen is saved (PPM) at each step
// when $VC_SCREENSHOT names a file ("-painted", "-undone" and "-redone" are
// put before its extension).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/DrawTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/windows.h"
#include "media/RootMedia.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "toolbar_window.h"
#include "view_window.h"
#include "x11_probe.h"

namespace {

constexpr UBYTE kGrey = 60;
constexpr int kWaitMs = 5000;
constexpr uint32_t kGreyPixel = uint32_t(kGrey) << 16 | uint32_t(kGrey) << 8 | kGrey;
constexpr uint32_t kRed = 0xFF0000;

void Screenshot(const char *step) {
  const char *path = std::getenv("VC_SCREENSHOT");
  if (!path) return;
  std::string name(path);
  const size_t dot = name.rfind('.');
  name.insert(dot == std::string::npos ? name.size() : dot, std::string("-") + step);
  EXPECT_TRUE(probe::SaveScreenshot(name)) << name;
}

TEST(X11DrawTool, PaintUndoAndRedoAStroke) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
  std::vector<Qv_ClassRegistration> rows = testsupport::ApplicationClassRows(
      {QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "RootAction", "PointAction", "RootTool",
       "DrawTool"});
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);

  const ULONG screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_SetScreenTitle, "Vellichrome", Qv_TokenEnd, 0);
  ASSERT_NE(screen, 0u);
  Qv_DoMethod(screen, Qv_OpenObject);
  Qv_ImageBase->Screen = screen;

  // A grey 200 x 120 image with a red paint layer, painted by a 9-pixel
  // brush at full pressure.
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
  const ULONG medium = Qv_CreateObject("RootMedia");
  ASSERT_NE(medium, 0u);
  Qv_DoMethod(medium, Qv_SetMediaSize, 9);
  Qv_DoMethod(medium, Qv_SetMediaPressure, 255);
  Qv_DoMethod(medium, Qv_SetMediaFreehandMode, 1);
  Qv_ImageBase->GlobalMedia = medium;

  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  const x11view::ViewWindow shown(view, screen, kWaitMs);
  ASSERT_TRUE(shown.Ready());

  // The toolbar: a window to the right holding the draw tool.
  const ULONG tool = Qv_CreateObject("DrawTool", QvTAG_Done);
  ASSERT_NE(tool, 0u);
  x11tools::Toolbar toolbar(screen, {tool}, kWaitMs);
  ASSERT_TRUE(toolbar.Ready());

  // The user presses the tool's button.
  const ULONG button = Qv_ToolButtonOf(Qv_GetObjectInstance(tool));
  ASSERT_NE(button, 0u);
  ASSERT_TRUE(toolbar.Press(tool));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_ImageBase->CurrentTool == tool; }, std::chrono::seconds(5)));
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetToolButtonState), 1u);

  // A stroke from (40, 60) to (160, 60), dragged in steps.
  const x11view::Place o = shown.Origin();
  ASSERT_TRUE(probe::WaitForPixel(o.x + 100, o.y + 60, kGreyPixel, kWaitMs));
  // Each event is waited for as a user's hand would: the stroke's point
  // count tells that the tool has had it (the press gives two: the stroke's
  // start and its first dab).
  auto points = [&] {
    const ULONG action = Qv_NewestAction(image);
    const ULONG group = action ? ULONG(Qv_DoMethod(action, Qv_GetActionPoints)) : 0;
    return group ? ULONG(Qv_DoMethod(group, Qv_GetItemCount)) : 0;
  };
  auto wait_for_points = [&](ULONG count) {
    return testsupport::WaitUntil([&] { return points() == count; }, std::chrono::seconds(5));
  };
  probe::MoveTo(o.x + 40, o.y + 60);
  probe::Button(1, true);
  ASSERT_TRUE(wait_for_points(2));
  ULONG expected = 2;
  for (int x = 50; x <= 160; x += 10) {
    probe::MoveTo(o.x + x, o.y + 60);
    ASSERT_TRUE(wait_for_points(++expected)) << "at " << x;
  }
  probe::Button(1, false);
  Qv_SyncWindowObject(view->head.window, kWaitMs);

  struct Check {
    int x, y;
    bool on_stroke;
    const char *what;
  };
  const Check checks[] = {{100, 60, true, "the stroke's middle"}, {40, 60, true, "where it was pressed"},
                          {160, 60, true, "where it was let go"}, {100, 80, false, "below it"},
                          {180, 60, false, "past its end"}};
  auto expect_stroke = [&](bool painted, const char *step) {
    for (const Check &c : checks) {
      const uint32_t want = c.on_stroke && painted ? kRed : kGreyPixel;
      EXPECT_TRUE(probe::WaitForPixel(o.x + c.x, o.y + c.y, want, kWaitMs))
          << step << ", " << c.what << ": 0x" << std::hex << probe::RootPixel(o.x + c.x, o.y + c.y);
    }
    Screenshot(step);
  };
  expect_stroke(true, "painted");

  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Qv_NewestAction(image), 0u);
  expect_stroke(false, "undone");

  EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
  expect_stroke(true, "redone");

  toolbar.Close();
  Qv_DisposeImageObject(image);
  Qv_ImageBase->GlobalMedia = 0;
  Qv_DisposeObject(medium);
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
