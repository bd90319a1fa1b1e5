// The tool tests' scene on a real X server (see tool_scene.h).
#include "tool_scene.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Vls/Image.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "media/RootMedia.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace x11tools {

// Brings up the library, the X11 backend, the pixel probe and the classes, builds the image, view
// and toolbar on one screen, drives the toolbar by real clicks, and takes it all down again.
// SetUp() has to succeed before Pick() or Origin(), which dereference the window and screen
// pointers it fills in. The class rows stay in the object because the destructor hands the same
// rows to the cleanups. A failed check here is only recorded and construction goes on, as gtest's
// fatal asserts cannot be used in a constructor.
ToolScene::ToolScene(std::initializer_list<const char *> classes) {
  EXPECT_NE(Qv_Init(), nullptr);
  EXPECT_EQ(Qv_InitGraphicsBackend("x11"), 1u) << "no X display";
  EXPECT_TRUE(probe::Open());
  Qv_GlobalData *gd = Qv_GetGlobalData();
  EXPECT_EQ(Qv_InitImageClass(gd), 1u);
  EXPECT_EQ(Qv_InitImageViewClass(gd), 1u);
  rows = testsupport::ApplicationClassRows(classes);
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);
}

// Each object goes into its member as soon as it is made, so when an assert returns early the
// destructor still finds and disposes what exists.
void ToolScene::SetUp(std::initializer_list<const char *> tool_classes, LONG brush) {
  screen = x11screen::OpenImageScreen();
  ASSERT_NE(screen, 0u);

  image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(image, 200, 120, 24, 0));
  // The undo planes get the same grey as the data planes. Level 60 is 0x3C, so an untouched pixel
  // reads 0x3C3C3C, which is kGreyPixel.
  for (ULONG y = 0; y < 120; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::memset(plane[y], kBackground, 200);
  layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 200, 120, 8));
  ASSERT_NE(layer, nullptr);
  std::strcpy(layer->mode_name, "Paint");
  const UBYTE red[3] = {255, 0, 0};
  std::memcpy(layer->colour, red, 3);
  std::memcpy(layer->pending_colour, red, 3);
  Qv_FullProcessImage(image);
  medium = Qv_CreateObject("RootMedia");
  ASSERT_NE(medium, 0u);
  Qv_DoMethod(medium, Qv_SetMediaSize, brush);
  Qv_DoMethod(medium, Qv_SetMediaPressure, 255);
  Qv_DoMethod(medium, Qv_SetMediaFreehandMode, 1);
  Qv_ImageBase->GlobalMedia = medium;

  view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
  ASSERT_NE(view, nullptr);
  shown = std::make_unique<x11view::ViewWindow>(view, screen, kWaitMs);
  ASSERT_TRUE(shown->Ready());

  ULONG bar = 0;
  toolbar = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, "Tools", Qv_SetWindowX, 600, Qv_SetWindowY,
                             40, Qv_TokenVGroup, Qv_TokenStoreHandle, &bar, Qv_TokenEnd, Qv_TokenEnd, 0);
  ASSERT_NE(toolbar, 0u);
  // The tools go into the group whose handle the creation call stored in bar, before the window is
  // opened.
  for (const char *name : tool_classes) {
    tools.push_back(Qv_CreateObject(name, QvTAG_Done));
    ASSERT_NE(tools.back(), 0u) << name;
    ASSERT_NE(Qv_DoMethod(bar, Qv_AddTail, tools.back()), 0u);
  }
  Qv_DoMethod(screen, Qv_AddTail, toolbar);
  Qv_DoMethod(toolbar, Qv_OpenObject);
  Qv_DoMethod(toolbar, Qv_OpenWindow);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        Qv_SyncWindowObject(toolbar, kWaitMs);
        return (toolbar_host = Qv_WindowHostWindow(toolbar)) != nullptr;
      },
      std::chrono::seconds(30)));
  Qv_SyncWindowObject(toolbar, kWaitMs);
  host_screen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(host_screen, nullptr);
}

// The button's box is relative to its window, so the click point adds the screen's and window's
// offsets and half the box: a window at 600 on a screen at 0, with a box at 10 and 24 wide, gives
// x = 622.
void ToolScene::Pick(ULONG tool) {
  const ULONG button = Qv_ToolButtonOf(Qv_GetObjectInstance(tool));
  ASSERT_NE(button, 0u);
  const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(button, Qv_GetObjectBox));
  ASSERT_NE(box, nullptr);
  ASSERT_GT(box->Width, 4);
  // On a loaded machine a click on a window opened a moment before is now
  // and then not taken: a click that picked nothing is given again.
  const int x = host_screen->LeftEdge + toolbar_host->LeftEdge + box->X + box->Width / 2;
  const int y = host_screen->TopEdge + toolbar_host->TopEdge + box->Y + box->Height / 2;
  // A tool that is already current gets no click. Otherwise up to three are given, each with two
  // seconds to take effect.
  for (int attempt = 0; attempt < 3 && Qv_CurrentTool() != tool; ++attempt) {
    probe::Click(x, y, 1);
    testsupport::WaitUntil([&] { return Qv_CurrentTool() == tool; }, std::chrono::seconds(2));
  }
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_CurrentTool() == tool; }, std::chrono::seconds(30)));
}

void ToolScene::SaveStep(const char *step) const {
  const char *path = std::getenv("VC_SCREENSHOT");
  if (!path) return;
  std::string name(path);
  // The step goes before the last dot: "run.ppm" with "painted" becomes "run-painted.ppm". A name
  // without a dot gets it at the end.
  const size_t dot = name.rfind('.');
  name.insert(dot == std::string::npos ? name.size() : dot, std::string("-") + step);
  EXPECT_TRUE(probe::SaveScreenshot(name)) << name;
}

ToolScene::~ToolScene() {
  // A toolbar implies a screen, since SetUp() makes the screen first.
  if (toolbar) {
    Qv_DoMethod(screen, Qv_Remove, toolbar);
    Qv_DisposeObject(toolbar);
  }
  // The view window goes while its image still exists.
  shown.reset();
  if (image) Qv_DisposeImageObject(image);
  // The shared base drops its reference before the medium is disposed, and likewise for the screen
  // below, so it is not left pointing at a dead object.
  Qv_ImageBase->GlobalMedia = 0;
  if (medium) Qv_DisposeObject(medium);
  Qv_ImageBase->Screen = 0;
  if (screen) Qv_DisposeObject(screen);
  probe::Close();
  // From here the constructor's steps are undone, the registered classes before the view and image
  // classes that were set up ahead of them.
  Qv_RunClassCleanups(rows.data(), ULONG(rows.size()));
  Qv_CleanupImageViewClass();
  Qv_CleanupImageClass();
  cleanup_graphics();
  Qv_CleanUp();
}

}  // namespace x11tools
