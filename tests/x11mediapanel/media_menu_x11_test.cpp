// The media and inspection panels stacked in a floating panel window
// beside an open image, on a real X server: the magnifier shows the pixel
// the pointer was reported over, six times its size, in its middle; a click
// on the media panel's menu opens the presets with their faces (the pen's
// face shows its ink), and Escape closes it. The screen is saved as a
// picture while the menu is open.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstring>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/PopUp.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/InspectionPlugin.h"
#include "Vls/PlugIns/MediaPlugin.h"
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
constexpr LONG kFactor = 6;
constexpr uint32_t kPenInk = 0x101018;  // the pen face's ink (data/pictures/Media/Pen.pic)

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

uint32_t ColourAt(ULONG x, ULONG y) { return uint32_t(x) << 16 | uint32_t(y) << 8 | 0x60; }

template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < kWaitMs / 10; ++i) {
    if (done()) return true;
    Delay(1);
  }
  return done();
}

// The named entry of a list, depth first.
ULONG EntryNamed(ULONG list, const char *name) {
  for (ULONG m = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m))) {
    const char *own = Qv_WordToPtr<const char>(Qv_DoMethod(m, Qv_GetObjectName));
    if (own && std::strcmp(own, name) == 0) return m;
    if (ULONG found = EntryNamed(m, name)) return found;
  }
  return 0;
}

TEST(X11MediaPanel, MagnifierFollowsThePointerAndTheMediaMenuShowsItsFaces) {
  ASSERT_TRUE(Qv_StartProgram());
  ASSERT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  ASSERT_TRUE(probe::Open());
  const ULONG screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  // A 200 x 150 image whose every pixel tells its place: red x, green y.
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 200, 150, 24, 0));
  for (ULONG y = 0; y < 150; ++y)
    for (ULONG x = 0; x < 200; ++x) {
      const uint32_t c = ColourAt(x, y);
      image->data_r[y][x] = image->undo_r[y][x] = UBYTE(c >> 16);
      image->data_g[y][x] = image->undo_g[y][x] = UBYTE(c >> 8);
      image->data_b[y][x] = image->undo_b[y][x] = UBYTE(c);
    }
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  const x11view::ViewWindow viewWindow(view, screen, kWaitMs);
  ASSERT_TRUE(viewWindow.Ready());

  const ULONG media = Qv_CreateObject("MediaPlugin");
  const ULONG inspection = Qv_CreateObject("InspectionPlugin");
  ASSERT_TRUE(media && inspection);
  ULONG window = 0, group = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window, Qv_SetWindowX, 420, Qv_SetWindowY, 30,
        Qv_TokenChild, "PluginContainer",
          Qv_TokenVGroup, Qv_TokenStoreHandle, &group, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && group);
  for (ULONG panel : {media, inspection}) Qv_DoMethod(group, Qv_AddTail, panel);
  ASSERT_EQ(Qv_AddPanelWindow(window), 1u);
  ASSERT_TRUE(WaitFor([&] { return Qv_WindowHostWindow(window) != nullptr; }));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));
  Window *host = Qv_WindowHostWindow(window);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_TRUE(host && hostScreen);
  const int originX = hostScreen->LeftEdge + host->LeftEdge, originY = hostScreen->TopEdge + host->TopEdge;

  // The image becomes the active one and the pointer is reported over
  // pixel (50, 40): the magnifier shows it in its middle.
  const ULONG root = Qv_GetImageHandle(Qv_ImageBase->RootImage);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));
  Qv_DoNotify(root, Qv_ImageCursorPosition, 50, 40);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));
  const Qv_ObjectBox *magnifier = BoxOf(Qv_GetInspectionMagnifierGroup(inspection));
  ASSERT_NE(magnifier, nullptr);
  const LONG sx = kFactor * 50 - magnifier->Width / 2, sy = kFactor * 40 - magnifier->Height / 2;
  const int cellX = originX + magnifier->X + kFactor * 50 - sx, cellY = originY + magnifier->Y + kFactor * 40 - sy;
  EXPECT_TRUE(probe::WaitForPixel(cellX + 3, cellY + 3, ColourAt(50, 40), kWaitMs)) << "the pixel, magnified";
  EXPECT_TRUE(probe::WaitForPixel(cellX, cellY + 3, 0x000000, kWaitMs)) << "the marker's edge";
  EXPECT_TRUE(probe::WaitForPixel(cellX + 3 + kFactor, cellY + 3, ColourAt(51, 40), kWaitMs)) << "its neighbour";

  // A click on the menu opens the presets; the pen's face shows its ink.
  const ULONG menu = Qv_GetMediaControl(media, Qv_MediaMenu);
  const Qv_ObjectBox *button = BoxOf(menu);
  ASSERT_NE(button, nullptr);
  probe::Click(originX + button->X + button->Width / 2, originY + button->Y + button->Height / 2, 1);
  ASSERT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 1; })) << "the menu opened";
  Window *popup = Qv_GetOpenPopUpWindow(0);
  ASSERT_NE(popup, nullptr);
  const ULONG pen = EntryNamed(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), "Pen");
  ASSERT_NE(pen, 0u);
  const Qv_ObjectBox *face = BoxOf(ULONG(Qv_DoMethod(pen, Qv_GetFirstItem)));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Width, 48);
  const int faceX = hostScreen->LeftEdge + popup->LeftEdge + face->X;
  const int faceY = hostScreen->TopEdge + popup->TopEdge + face->Y;
  EXPECT_TRUE(WaitFor([&] { return probe::CountPixels(faceX, faceY, 48, 48, kPenInk) > 100; })) << "the pen's face";
  EXPECT_TRUE(probe::SaveScreenshot(VC_SCREENSHOT));

  probe::TypeKey(XK_Escape);
  EXPECT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 0; })) << "Escape closed the menu";
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));

  Qv_DisposePanelLayout();
  Qv_DisposeImageBaseObjects();
  Qv_ImageBase->Screen = 0;
  Qv_DisposeObject(screen);
  Qv_StopProgram();
  probe::Close();
  cleanup_graphics();
}

}  // namespace
