// The text tool as a user meets it on a real X server: its button in a
// toolbar window is pressed, a box is dragged on an image in its view
// window, a word is typed with the keyboard and Escape ends the editing.
// The word's ink is checked on the server's pixels where the layout puts
// it, and none anywhere else; the screen is saved (PPM, "-text-editing" and
// "-text-typed" before the extension of $VC_SCREENSHOT) when that names a file.
#include <gtest/gtest.h>

#include <X11/keysym.h>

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
#include "Vls/Actions/TextAction.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/TextTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/pixellock.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "text_scene.h"
#include "tool_scene.h"
#include "view_window.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace {

constexpr UBYTE kGrey = 60;
constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr uint32_t kGreyPixel = uint32_t(kGrey) << 16 | uint32_t(kGrey) << 8 | kGrey;
constexpr uint32_t kRed = 0xFF0000;
constexpr LONG kSize = 40;
constexpr ULONG kW = 240, kH = 140;

void TextScreenshot(const char *step) {
  const char *path = std::getenv("VC_SCREENSHOT");
  if (!path) return;
  std::string name(path);
  const size_t dot = name.rfind('.');
  name.insert(dot == std::string::npos ? name.size() : dot, std::string("-text-") + step);
  EXPECT_TRUE(probe::SaveScreenshot(name)) << name;
}

TEST(X11TextTool, TypeAWordOnAnImage) {
  ASSERT_NE(Qv_Init(), nullptr);
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
  std::vector<Qv_ClassRegistration> rows = testsupport::ApplicationClassRows(
      {QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "RootAction", "PointAction", "TextAction",
       "RootTool", "TextTool"});
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);

  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  // A grey image with a red paint layer.
  Qv_Image *image = nullptr, *layer = nullptr;
  ASSERT_NO_FATAL_FAILURE(x11tools::GreyImageWithRedLayer(kW, kH, kGrey, &image, &layer));

  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  const x11view::ViewWindow shown(view, screen, kWaitMs);
  ASSERT_TRUE(shown.Ready());

  // The toolbar: a window to the right holding the text tool.
  const ULONG tool = Qv_CreateObject("TextTool", QvTAG_Done);
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SetTextToolFontSize, kSize);
  ULONG toolbar = 0;
  // The user presses the tool's button.
  ASSERT_NO_FATAL_FAILURE(x11tools::OpenToolbarAndPick(screen, tool, kWaitMs, &toolbar));

  // A box dragged from (20, 20) to (220, 110), then the word typed.
  const x11view::Place o = shown.Origin();
  ASSERT_TRUE(probe::WaitForPixel(o.x + 100, o.y + 60, kGreyPixel, kWaitMs));
  probe::MoveTo(o.x + 20, o.y + 20);
  probe::Button(1, true);
  // The press has reached the tool (its box shows) before the pointer moves on.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return __atomic_load_n(&layer->edited_action, __ATOMIC_ACQUIRE) != 0; },
                                     std::chrono::seconds(30)));
  probe::MoveTo(o.x + 120, o.y + 70);
  probe::MoveTo(o.x + 220, o.y + 110);
  probe::Button(1, false);
  ULONG action = 0;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return (action = ULONG(Qv_DoMethod(tool, Qv_GetTextToolEdited))) != 0; },
                                     std::chrono::seconds(30)));
  probe::TypeKey(XK_Shift_L);  // nothing typed
  for (char c : std::string("hello")) probe::TypeKey(c);
  auto text = [&] {
    return x11tools::UnderImageLock(
        image, [&] { return std::string(reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetTextActionString))); });
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return text() == "hello"; }, std::chrono::seconds(30))) << text();
  // Four characters back, and the h goes.
  for (int i = 0; i < 4; ++i) probe::TypeKey(XK_Left);
  probe::TypeKey(XK_BackSpace);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return text() == "ello"; }, std::chrono::seconds(30))) << text();
  // The view's timer ticks draw the edits while the box is still edited.
  auto inked = [&] {
    const Qv_PixelHold reading(layer, Qv_PixelAccess::Read);  // the image's thread draws the edits
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x)
        if (layer->data_single[y][x]) return true;
    return false;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return inked() && Qv_DoMethod(action, Qv_GetTextActionDirty) == 0; },
                                     std::chrono::seconds(30)));
  Qv_SyncWindowObject(view->head.window, kWaitMs);
  TextScreenshot("editing");
  probe::TypeKey(XK_Escape);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_DoMethod(tool, Qv_GetTextToolMode) == 0; },
                                     std::chrono::seconds(30)));
  Qv_SyncWindowObject(view->head.window, kWaitMs);

  // Where the layout puts the ink of the word.
  const Qv_TextFontRef font = Qv__FindTextFont({"DejaVu Sans", kSize, 0, 1, 0});
  ASSERT_TRUE(font);
  const std::string drawn = text();
  const Qv_TextLayout layout = Qv__LayoutText(font, drawn.data(), drawn.size(), {20, 20, 201, 91}, 0);
  const LONG *ink = layout.ink;
  ASSERT_LE(ink[0], ink[2]);
  // Full red inside the ink box, where the letters' stems are.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return probe::CountPixels(o.x + ink[0], o.y + ink[1], ink[2] - ink[0] + 1, ink[3] - ink[1] + 1, kRed) > 20; },
      std::chrono::seconds(30)));
  // Untouched grey everywhere around it (the box's outline and caret are gone).
  struct Area {
    LONG x, y, w, h;
    const char *what;
  } around[] = {{0, 0, LONG(kW), ink[1], "above"},
                {0, ink[3] + 1, LONG(kW), LONG(kH) - ink[3] - 1, "below"},
                {0, ink[1], ink[0], ink[3] - ink[1] + 1, "left"},
                {ink[2] + 1, ink[1], LONG(kW) - ink[2] - 1, ink[3] - ink[1] + 1, "right"}};
  for (const Area &a : around)
    EXPECT_EQ(probe::CountPixels(o.x + a.x, o.y + a.y, a.w, a.h, kGreyPixel), a.w * a.h) << a.what;
  TextScreenshot("typed");

  Qv_DoMethod(tool, Qv_DeselectObject, 0);
  Qv_DoMethod(screen, Qv_Remove, toolbar);
  Qv_DisposeObject(toolbar);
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
