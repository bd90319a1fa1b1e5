// The clone tool as a user meets it on a real X server: its button in a
// toolbar window is pressed, a source line is dragged with Control held
// from a red square to an empty place, and a stroke there paints the
// square's copy. Pixels are checked on the server; the screen is saved
// (PPM) when $VC_SCREENSHOT names a file ("-cloned" put before its
// extension).
#include <X11/keysym.h>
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
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/windows.h"
#include "media/RootMedia.h"
#include "media/classes.h"
#include "modes/CloneMode.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "tool_scene.h"
#include "toolbar_window.h"
#include "view_window.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

constexpr UBYTE kGrey = 60;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr uint32_t kGreyPixel = uint32_t(kGrey) << 16 | uint32_t(kGrey) << 8 | kGrey;
constexpr uint32_t kRed = 0xFF0000;

ULONG CloneModeOf(const Qv_Image *layer) {
  for (ULONG m : {layer->pending_mode, layer->mode})
    if (m && Qv_GetObjectClassID(m) == QvClassID_CloneMode) return m;
  return 0;
}

TEST(X11CloneTool, ControlDragSetsTheSourceAndAStrokeCopiesIt) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
  std::vector<Qv_ClassRegistration> rows = testsupport::ApplicationClassRows(
      {QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "RootAction", "PointAction", "ModeAction",
       "RootTool", "DrawTool", "CloneTool"});
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);

  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  // A grey 200 x 120 image with a red square over (30, 40) .. (59, 69) and
  // one paint layer, painted by a 9-pixel brush at full pressure.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 200, 120, 24, 0));
  for (ULONG y = 0; y < 120; ++y) {
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::memset(plane[y], kGrey, 200);
    if (y < 40 || y >= 70) continue;
    for (UBYTE **plane : {image->data_r, image->undo_r}) std::memset(plane[y] + 30, 255, 30);
    for (UBYTE **plane : {image->data_g, image->data_b, image->undo_g, image->undo_b}) std::memset(plane[y] + 30, 0, 30);
  }
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 200, 120, 8));
  ASSERT_NE(layer, nullptr);
  Qv_FullProcessImage(image);
  Qv__SetActiveImage(image);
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

  // The toolbar: the draw tool (where clone strokes are painted) and the
  // clone tool.
  const ULONG draw = Qv_CreateObject("DrawTool", QvTAG_Done);
  const ULONG tool = Qv_CreateObject("CloneTool", QvTAG_Done);
  ASSERT_TRUE(draw && tool);
  ASSERT_EQ(Qv_ImageBase->DrawTool, draw);
  x11tools::Toolbar toolbar(screen, {draw, tool}, kWaitMs);
  ASSERT_TRUE(toolbar.Ready());

  // The user presses the clone tool's button: the layer takes the Clone mode.
  ASSERT_TRUE(toolbar.Press(tool));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return Qv_CurrentTool() == tool && x11tools::UnderImageLock(image, [&] { return CloneModeOf(layer); }); },
      std::chrono::seconds(30)));

  const x11view::Place o = shown.Origin();
  ASSERT_TRUE(probe::WaitForPixel(o.x + 45, o.y + 55, kRed, kWaitMs));
  ASSERT_TRUE(probe::WaitForPixel(o.x + 145, o.y + 55, kGreyPixel, kWaitMs));

  // With Control held, a line from the square's middle to the empty place
  // 100 pixels to its right.
  auto offsets = [&] {
    return x11tools::UnderImageLock(image, [&] {
      const ULONG mode = CloneModeOf(layer);
      return mode ? std::pair{Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneXOffset)),
                              Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneYOffset))}
                  : std::pair<LONG, LONG>{-1, -1};
    });
  };
  // One drag, made as fast as the server takes it: the press carries its
  // own position and Control, however late the view takes it.
  probe::MoveTo(o.x + 45, o.y + 55);
  probe::Key(XK_Control_L, true);
  probe::Button(1, true);
  for (int x = 65; x <= 145; x += 20) probe::MoveTo(o.x + x, o.y + 55);
  probe::Button(1, false);
  probe::Key(XK_Control_L, false);
  const bool set =
      testsupport::WaitUntil([&] { return offsets() == std::pair<LONG, LONG>{100, 0}; }, std::chrono::seconds(30));
  ASSERT_TRUE(set) << offsets().first << ", " << offsets().second;
  EXPECT_EQ(Qv_ToolNewestStroke(image), 0u) << "picking the source paints nothing";

  // A stroke over the empty place paints the square's copy.
  auto points = [&] {
    const ULONG action = Qv_ToolNewestStroke(image);
    const ULONG group = action ? ULONG(Qv_DoMethod(action, Qv_GetActionPoints)) : 0;
    return group ? ULONG(Qv_DoMethod(group, Qv_GetItemCount)) : 0;
  };
  probe::MoveTo(o.x + 130, o.y + 55);
  probe::Button(1, true);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return points() >= 2; }, std::chrono::seconds(30)));
  for (int x = 135; x <= 155; x += 5) {
    const ULONG before = points();
    probe::MoveTo(o.x + x, o.y + 55);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return points() > before; }, std::chrono::seconds(30))) << "at " << x;
  }
  probe::Button(1, false);
  Qv_SyncWindowObject(view->head.window, kWaitMs);

  struct Check {
    int x, y;
    uint32_t colour;
    const char *what;
  };
  const Check checks[] = {{145, 55, kRed, "the copy"},         {135, 55, kRed, "the copy's start"},
                          {45, 55, kRed, "the square itself"}, {145, 90, kGreyPixel, "below the stroke"},
                          {100, 55, kGreyPixel, "between them"}, {175, 55, kGreyPixel, "past the stroke"}};
  for (const Check &c : checks)
    EXPECT_TRUE(probe::WaitForPixel(o.x + c.x, o.y + c.y, c.colour, kWaitMs))
        << c.what << ": 0x" << std::hex << probe::RootPixel(o.x + c.x, o.y + c.y);
  if (const char *path = std::getenv("VC_SCREENSHOT")) {
    std::string name(path);
    const size_t dot = name.rfind('.');
    name.insert(dot == std::string::npos ? name.size() : dot, "-cloned");
    EXPECT_TRUE(probe::SaveScreenshot(name)) << name;
  }

  Qv__SetActiveImage(nullptr);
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
