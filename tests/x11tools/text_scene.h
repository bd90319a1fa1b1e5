// What the text tool test on a real X server sets up: a grey image with a
// red paint layer, and a toolbar window holding the tool, whose button the
// user presses so that the tool becomes current.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "tests/support/wait_until.h"
#include "x11_probe.h"

namespace x11tools {

// A 24-bit image of the size, every pixel grey level `grey` (its committed
// planes too), with an 8-bit paint layer in paint mode coloured red; both
// processed for display. *image is 0 when it could not be made.
inline void GreyImageWithRedLayer(ULONG width, ULONG height, UBYTE grey, Qv_Image **image, Qv_Image **layer) {
  *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  ASSERT_NE(*image, nullptr);
  ASSERT_TRUE(Qv_AllocImage(*image, width, height, 24, 0));
  Qv_Image *im = *image;
  for (ULONG y = 0; y < height; ++y)
    for (UBYTE **plane : {im->data_r, im->data_g, im->data_b, im->undo_r, im->undo_g, im->undo_b})
      std::memset(plane[y], grey, width);
  *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(im, Qv_NewLayer, 1, width, height, 8));
  ASSERT_NE(*layer, nullptr);
  std::strcpy((*layer)->mode_name, "Paint");
  const UBYTE red[3] = {255, 0, 0};
  std::memcpy((*layer)->colour, red, 3);
  std::memcpy((*layer)->pending_colour, red, 3);
  Qv_FullProcessImage(im);
}

// A window "Tools" to the right holding the tool, opened on the screen;
// the user presses the tool's button, and the tool becomes current. The
// window goes to *toolbar (the caller removes and disposes it).
inline void OpenToolbarAndPick(ULONG screen, ULONG tool, int wait_ms, ULONG *toolbar) {
  ULONG bar = 0;
  *toolbar = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, "Tools", Qv_SetWindowX, 600,
                              Qv_SetWindowY, 40, Qv_TokenVGroup, Qv_TokenStoreHandle, &bar, Qv_TokenEnd, Qv_TokenEnd,
                              0);
  ASSERT_NE(*toolbar, 0u);
  ASSERT_NE(Qv_DoMethod(bar, Qv_AddTail, tool), 0u);
  const ULONG window = *toolbar;
  Qv_DoMethod(screen, Qv_AddTail, window);
  Qv_DoMethod(window, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  Window *host = nullptr;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        Qv_SyncWindowObject(window, wait_ms);
        return (host = Qv_WindowHostWindow(window)) != nullptr;
      },
      std::chrono::seconds(30)));
  Qv_SyncWindowObject(window, wait_ms);
  Screen *host_screen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_NE(host_screen, nullptr);

  const ULONG button = Qv_ToolButtonOf(Qv_GetObjectInstance(tool));
  ASSERT_NE(button, 0u);
  const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(button, Qv_GetObjectBox));
  ASSERT_NE(box, nullptr);
  ASSERT_GT(box->Width, 4);
  probe::Click(host_screen->LeftEdge + host->LeftEdge + box->X + box->Width / 2,
               host_screen->TopEdge + host->TopEdge + box->Y + box->Height / 2, 1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_CurrentTool() == tool; }, std::chrono::seconds(30)));
}

}  // namespace x11tools
