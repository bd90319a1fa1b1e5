// A panel window holding the tool-options panel and the preview panel on a
// real X server: once the draw tool is picked its options show in the one,
// and the active image's thumbnail in the other. Checked on the server's
// pixels; with $VC_SCREENSHOT set the screen is saved there (PPM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/PlugIns/PanelLayout.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/Tools/RootTool.h"
#include "Qv/ToolButton.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/windows.h"
#include "support/wait_until.h"
#include "dialog_window.h"
#include "x11_probe.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: a loaded machine is slow, a passing wait ends early
constexpr UBYTE kRed = 250, kGreen = 40, kBlue = 10;
constexpr uint32_t kImagePixel = uint32_t(kRed) << 16 | uint32_t(kGreen) << 8 | kBlue;

const Qv_ObjectBox *BoxOf(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

// A listed 120 x 90 image of one colour, made active.
Qv_Image *MakeActiveImage() {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, 120, 90, 24, 0)) return image;
  for (ULONG y = 0; y < 90; ++y) {
    std::memset(image->data_r[y], kRed, 120);
    std::memset(image->data_g[y], kGreen, 120);
    std::memset(image->data_b[y], kBlue, 120);
  }
  Qv_CopyImageToUndoData(image, 0, 0, 119, 89, 0, 0);
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  return image;
}

TEST(X11OptionsPanels, DrawToolOptionsAndThePreviewShowInAPanelWindow) {
  x11dialog::Program program;
  ASSERT_TRUE(program.Start()) << "no X display";
  const ULONG screen = program.screen();

  Qv_Image *image = MakeActiveImage();
  ASSERT_NE(image, nullptr);
  const ULONG options = Qv_CreateObject("ToolOptionsPlugin");
  const ULONG preview = Qv_CreateObject("PreviewPlugin");
  ASSERT_TRUE(options && preview);
  const ULONG icon = Qv_ImageBase->PreviewPanel;
  ASSERT_NE(icon, 0u);

  // The user picks the draw tool and turns it to filled shapes: its
  // options, the fill gradient's panel, go into the tool-options panel.
  const ULONG tool = Qv_CreateObject("DrawTool", QvTAG_Done);
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  Qv_DoMethod(tool, Qv_SetToolButtonState, 2);
  const ULONG toolOptions = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  ASSERT_NE(toolOptions, 0u) << "the filled draw tool has options";
  ASSERT_EQ(Qv_GetParentObject(toolOptions), Qv_ImageBase->ToolOptionsGroup);

  ULONG window = 0, page = 0;
  Qv_CreateObjects(0,
      Qv_TokenChild, "PluginContainerWindow", Qv_TokenStoreHandle, &window, Qv_SetWindowX, 40, Qv_SetWindowY, 40,
        Qv_TokenChild, "PluginContainer",
          Qv_TokenVGroup, Qv_TokenStoreHandle, &page, Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_TRUE(window && page);
  Qv_DoMethod(page, Qv_AddTail, options);
  Qv_DoMethod(page, Qv_AddTail, preview);
  ASSERT_EQ(Qv_AddPanelWindow(window), 1u);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_WindowHostWindow(window) != nullptr; }, std::chrono::seconds(30)));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWaitMs));

  Window *host = Qv_WindowHostWindow(window);
  Screen *hostScreen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  ASSERT_TRUE(host && hostScreen);
  const int left = hostScreen->LeftEdge + host->LeftEdge, top = hostScreen->TopEdge + host->TopEdge;

  // The options lie inside the window, above the preview.
  const Qv_ObjectBox *shown = BoxOf(toolOptions);
  const Qv_ObjectBox *thumb = BoxOf(icon);
  EXPECT_GT(shown->Width, 20);
  EXPECT_GT(shown->Height, 20);
  EXPECT_LE(shown->Y + shown->Height, thumb->Y);
  EXPECT_LE(thumb->X + thumb->Width, host->Width);
  EXPECT_LE(thumb->Y + thumb->Height, host->Height);
  // The thumbnail shows the image's colour in its middle.
  EXPECT_TRUE(probe::WaitForPixel(left + thumb->X + thumb->Width / 2, top + thumb->Y + thumb->Height / 2, kImagePixel,
                                  kWaitMs));
  if (const char *shot = std::getenv("VC_SCREENSHOT")) EXPECT_TRUE(probe::SaveScreenshot(shot));

  Qv_DoMethod(tool, Qv_DeselectObject, 0);
  Qv_DisposePanelLayout();
  Qv_DisposeObject(tool);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, 0);
  Qv_DisposeImageObject(image);
}

}  // namespace
