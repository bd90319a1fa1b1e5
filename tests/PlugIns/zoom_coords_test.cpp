// The zoom and coordinates panels on the whole program (root image, an
// active image with its view): the zoom field's rules, the zoom menu, the
// field hidden on narrow screens, the header hidden once in a row, and the
// coordinates during a drag.
#include <gtest/gtest.h>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/StringEdit.h"
#include "Vls/ImageView.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/PlugIns/ChannelsPlugin.h"
#include "Vls/PlugIns/CoordsPlugin.h"
#include "Vls/PlugIns/MagnifyPlugin.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

class ZoomCoordsTest : public shelltest::ProgramFixture {
 protected:
  // A listed, active 200 x 100 image with an open view.
  Qv_Image *MakeShownImage() {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, 200, 100, 24, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(image, Qv_NewImageView);
    Qv_DoImageMethod(image, Qv_SetActiveImage, image);
    return image;
  }
  // Waits until a zoom asked for is made: the image's thread passes it on
  // to the thread of the view's window, which makes it.
  static bool Settled(Qv_Image *image) {
    const Qv_ImageView *view = image->current_view.load();
    return testutil::ImageThreadReached(image, 10000) && view &&
           (!view->head.window || Qv_SyncWindowObject(view->head.window, 10000));
  }
  static LONG Zoom(Qv_Image *image) {
    return LONG(Qv_DoImageViewMethod(image->current_view.load(), Qv_GetImageViewZoom));
  }
  static LONG Field(ULONG panel) {
    return Qv_WordToLONG(ULONG(Qv_DoMethod(Qv__MagnifyPluginField(panel), Qv_GetNumericValue)));
  }
  // A percent typed into the field (as the field tells it: a typed text
  // of more than four digits never gets that far), and what it queued.
  static void Type(ULONG panel, Qv_Image *image, LONG percent) {
    const ULONG field = Qv__MagnifyPluginField(panel);
    IPTR told[8] = {IPTR(ULONG(percent))};
    Qv__MagnifyPluginEventFunc(panel, field, Qv_SetNumericValue, told);
    ASSERT_TRUE(Settled(image));
  }
};

TEST_F(ZoomCoordsTest, ZoomFieldIgnoresZeroTooLargeAndTheCurrentPercent) {
  Qv_Image *image = MakeShownImage();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->current_view.load(), nullptr);
  Qv_DoImageViewMethod(image->current_view.load(), Qv_SetImageViewZoom, 100, 0);
  ASSERT_TRUE(Settled(image));
  const ULONG panel = Qv_CreateObject("MagnifyPlugin");
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(Field(panel), 100) << "the field starts at the view's zoom";
  struct Case {
    LONG typed, zoom;
  };
  const Case cases[] = {
      {0, 100}, {10000, 100}, {100, 100}, {50, 50}, {9999, 800}, {25, 25},
  };
  for (const Case &c : cases) {
    Type(panel, image, c.typed);
    EXPECT_EQ(Zoom(image), c.zoom) << c.typed;
  }
  // A zoom made elsewhere shows in the field, and is not sent back.
  Qv_DoImageViewMethod(image->current_view.load(), Qv_SetImageViewZoom, 200, 0);
  ASSERT_TRUE(Settled(image));
  EXPECT_EQ(Field(panel), 200);
  EXPECT_EQ(Zoom(image), 200);
  Qv_DisposeObject(panel);
}

TEST_F(ZoomCoordsTest, ZoomMenuSetsTheFieldOrFitsTheView) {
  Qv_Image *image = MakeShownImage();
  ASSERT_NE(image, nullptr);
  const ULONG panel = Qv_CreateObject("MagnifyPlugin");
  ASSERT_NE(panel, 0u);
  // The header's menu comes first; the zoom menu is the content's.
  std::vector<ULONG> menus, entries;
  shelltest::CollectByClass(panel, Qv_PopUpClassID, &menus);
  ASSERT_FALSE(menus.empty());
  const ULONG menu = menus.back();
  shelltest::CollectByClass(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), Qv_MenuItemClassID, &entries);
  const auto entry = [&](ULONG percent) {
    for (ULONG e : entries)
      if (Qv_DoMethod(e, Qv_GetUserData) == percent) return e;
    return 0u;
  };
  ASSERT_NE(entry(25), 0u);
  Qv_DoNotify(menu, Qv_ClosePopUp, entry(25));
  ASSERT_TRUE(Settled(image));
  EXPECT_EQ(Field(panel), 25);
  EXPECT_EQ(Zoom(image), 25);
  const LONG fit = LONG(Qv_DoImageViewMethod(image->current_view.load(), Qv_GetImageViewFitZoom));
  Qv_DoNotify(menu, Qv_ClosePopUp, entry(0));
  ASSERT_TRUE(Settled(image));
  EXPECT_EQ(Zoom(image), fit);
  EXPECT_EQ(Field(panel), fit) << "the field follows the fit through the root image";
  Qv_DisposeObject(panel);
}

TEST_F(ZoomCoordsTest, NarrowScreenHidesTheFieldAndARowHidesTheHeaderOnce) {
  const ULONG panel = Qv_CreateObject("MagnifyPlugin");
  ASSERT_NE(panel, 0u);
  const ULONG field = Qv__MagnifyPluginField(panel);
  const ULONG group = Qv_GetParentObject(field);
  struct Case {
    LONG width;
    ULONG shown;
  };
  for (const Case &c : {Case{799, 0}, Case{800, 1}, Case{821, 1}, Case{640, 0}, Case{640, 0}}) {
    EXPECT_EQ(Qv__MagnifyPluginFitScreen(panel, c.width), c.shown) << c.width;
    EXPECT_EQ(Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(group, Qv_GetObjectBox))->HideCount, c.shown ? 0 : 1)
        << c.width;
  }
  Qv__MagnifyPluginFitScreen(panel, 1024);
  // In a horizontal row the header hides, once however many size passes.
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  ASSERT_TRUE(Qv_DoMethod(row, Qv_AddTail, panel));
  for (int pass = 0; pass < 3; ++pass) Qv_DoMethod(panel, Qv_AskObjectSize, 0, 0);
  EXPECT_EQ(Qv_DoMethod(panel, Qv_ShowPluginHeader), 0u) << "one show undoes the hide";
  Qv_DisposeObject(row);
}

TEST_F(ZoomCoordsTest, CoordinatesShowTheOffsetDuringADrag) {
  const ULONG panel = Qv_CreateObject("CoordsPlugin");
  ASSERT_NE(panel, 0u);
  const ULONG root = Qv_GetImageHandle(Qv_ImageBase->RootImage);
  struct Step {
    bool drag;  // a dragging change, else a pointer move
    LONG a, b;
    const char *shown;
  };
  const Step steps[] = {
      {false, 10, 20, "(10,20)"}, {true, 1, 0, "(0,0)"},   {false, 15, 18, "(5,-2)"},
      {false, 7, 30, "(-3,10)"},  {true, 0, 0, "(10,20)"}, {false, -4, 6, "(-4,6)"},
  };
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetCoordsText)), "(0,0)");
  for (const Step &s : steps) {
    if (s.drag)
      Qv_DoNotify(root, Qv_ToolDragging, s.a);
    else
      Qv_DoNotify(root, Qv_ImageCursorPosition, s.a, s.b);
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(panel, Qv_GetCoordsText)), s.shown);
  }
  EXPECT_EQ(Qv_DoMethod(panel, Qv_GetCoordsDragging), 0u);
  Qv_DisposeObject(panel);
  Qv_DoNotify(root, Qv_ImageCursorPosition, 1, 1);  // nobody listens any more
}

// A layer's opacities show as transparencies in the sliders (opaque 0)
// without going back to the layer; the reset sets all six to 0 again, and
// the layer follows.
TEST_F(ZoomCoordsTest, ChannelsShowTheCurrentLayerAndReset) {
  Qv_Image *image = MakeShownImage();
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, 200, 100, 8));
  ASSERT_NE(layer, nullptr);
  const ULONG panel = Qv_CreateObject("ChannelsPlugin");
  ASSERT_NE(panel, 0u);
  Qv_ChannelsPluginParts parts;
  ASSERT_TRUE(Qv__ChannelsPluginParts(panel, &parts));
  // red, green, blue, shadows, midtones, highlights
  const ULONG slots[6] = {QvOpacity_Red, QvOpacity_Green, QvOpacity_Blue,
                          QvOpacity_Shadow, QvOpacity_Midtone, QvOpacity_Highlight};
  const UWORD opacity[6] = {128, 256, 0, 254, 64, 200};
  const LONG shown[6] = {50, 0, 100, 1, 75, 22};  // 100 - o x 100 / 255, truncated
  for (int i = 0; i < 6; ++i) layer->opacity[slots[i]] = opacity[i];
  Qv_DoNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), Qv_SetCurrentLayer, layer);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Qv_WordToLONG(ULONG(Qv_DoMethod(parts.sliders[i], Qv_GetSliderValue))), shown[i]) << i;
  // Shown, not sent back (200 would come back as 199).
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(layer->opacity[slots[i]], opacity[i]) << i;
  Qv_DoNotify(parts.reset, Qv_ButtonPressed);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Qv_DoMethod(parts.sliders[i], Qv_GetSliderValue), 0u) << i;
  // The reset reaches the layer: opaque in every channel and tone.
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(layer->opacity[slots[i]], Qv_OpacityFromPercent(0)) << i;
  Qv_DisposeObject(panel);
}

}  // namespace
