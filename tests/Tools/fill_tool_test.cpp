// The fill tool: its options set the tolerance and softness of new fills,
// and clicks on a view (headless window) record and perform flood fills at
// the image point under the pointer - the first button adds coverage, the
// second removes it, a click beside the view does nothing - which undo
// takes back.
#include <gtest/gtest.h>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "Tools/tool_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"
#include "tests/Vls/image_testutil.h"

namespace {

constexpr ULONG kWait = 5000;

class FillToolTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
    ASSERT_EQ(Qv_InitFloodFillActionClass(gd), 1u);
    ASSERT_EQ(Qv_InitFillToolClass(gd), 1u);
    ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    Qv_ImageBase->UndoBudget = 0;
  }
  void TearDown() override {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) Qv_DisposeObject(*it);
    kept.clear();
    Qv_SetCurrentTool(0);
    Qv_ImageBase->RootImage = nullptr;
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    images.clear();
    WaitForPendingWork();
    Qv_DisposeObject(screen);
    WaitForPendingWork();
    Qv_CleanupImageViewClass();
    Qv_CleanupFillToolClass();
    Qv_CleanupFloodFillActionClass();
    cleanup_graphics();
    ToolFixture::TearDown();
  }

  // A 40 x 30 image of level 20 with a square of 200 at x, y 10..19 and a
  // paint layer, shown in a view window.
  Qv_Image *Shown() {
    Qv_Image *image = NewImageWithLayer(40, 30, 24);
    if (!image) return nullptr;
    for (ULONG y = 0; y < 30; ++y)
      for (ULONG x = 0; x < 40; ++x) {
        const UBYTE v = x >= 10 && x < 20 && y >= 10 && y < 20 ? 200 : 20;
        image->undo_r[y][x] = image->undo_g[y][x] = image->undo_b[y][x] = v;
        image->data_r[y][x] = image->data_g[y][x] = image->data_b[y][x] = v;
      }
    auto *view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
    if (!view || !view->head.window) return nullptr;
    if (!imgtest::Eventually([&] { return Qv_WindowHostWindow(view->head.window) != nullptr; })) return nullptr;
    if (!Qv_SyncWindowObject(view->head.window, kWait)) return nullptr;
    return image;
  }
  // A button event at image point (x, y) of the image's view (dx, dy
  // further in window pixels).
  static IPTR Click(ULONG tool, Qv_Image *image, ULONG code, LONG x, LONG y, LONG dx = 0, LONG dy = 0) {
    Qv_InputEvent event{};
    event.Class = QvIDCMP_MouseButtons;
    event.Code = code;
    event.MouseX = WORD(ImageToWindowX(image, x) + dx);
    event.MouseY = WORD(ImageToWindowY(image, y) + dy);
    return Qv_DoMethod(tool, Qv_HandleToolInput, Qv_GetImageHandle(image), &event);
  }
  static int Covered(const Qv_Image *layer) {
    int n = 0;
    for (ULONG y = 0; y < layer->height; ++y)
      for (ULONG x = 0; x < layer->width; ++x) n += layer->data_single[y][x] == 255;
    return n;
  }

  ULONG screen = 0;
};

TEST_F(FillToolTest, OptionsGiveNewFillsTheirToleranceAndSoftness) {
  const ULONG tool = Keep(Qv_CreateObject("FillTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetFloodFillTolerance), 25u);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetFloodFillSoftness), 30u);
  const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  ASSERT_NE(options, 0u);
  // The panel is titled above its two sliders.
  const ULONG title = ULONG(Qv_DoMethod(options, Qv_GetFirstItem));
  ASSERT_EQ(Qv_GetObjectClassID(title), Qv_TextClassID) << "the options have no title";
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(title, Qv_GetLabel)), "Flood Fill");
  EXPECT_EQ(Qv_DoMethod(options, Qv_GetItemCount), 3u);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_SetFloodFillTolerance, 400), 0u);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetFloodFillTolerance), 255u);
  Qv_DoMethod(tool, Qv_SetFloodFillTolerance, 9);
  Qv_DoMethod(tool, Qv_SetFloodFillSoftness, 0);

  Qv_Image *image = Shown();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Click(tool, image, QvCODE_LeftButtonDown, 15, 15), 2u);
  const ULONG step = Qv_NewestAction(image);
  ASSERT_NE(step, 0u);
  EXPECT_EQ(Qv_DoMethod(step, Qv_GetFloodFillTolerance), 9u);
  EXPECT_EQ(Qv_DoMethod(step, Qv_GetFloodFillSoftness), 0u);
  EXPECT_EQ(Qv_DoMethod(step, Qv_GetActionTool), tool);
}

TEST_F(FillToolTest, ClicksFillAtTheImagePointAndUndoTakesThemBack) {
  const ULONG tool = Keep(Qv_CreateObject("FillTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_Image *image = Shown();
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;

  Click(tool, image, QvCODE_LeftButtonDown, 12, 17);
  Click(tool, image, QvCODE_LeftButtonUp, 12, 17);
  EXPECT_EQ(Covered(layer), 100) << "the square";
  EXPECT_EQ(layer->data_single[10][10], 255);
  EXPECT_EQ(layer->data_single[9][10], 0);

  // Beside the view: nothing recorded.
  const ULONG before = Qv_NewestAction(image);
  Click(tool, image, QvCODE_LeftButtonDown, 0, 0, -5000, -5000);
  EXPECT_EQ(Qv_NewestAction(image), before);

  // The second button takes the square away again.
  Click(tool, image, QvCODE_RightButtonDown, 18, 11);
  EXPECT_EQ(Covered(layer), 0);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Covered(layer), 100);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Covered(layer), 0);
}

}  // namespace
