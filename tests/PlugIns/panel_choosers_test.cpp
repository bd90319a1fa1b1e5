// Choosers of the panels used with the pointer, in panel windows on the
// headless window system: a click on the image control panel's layer
// thumbnail or on its arrow opens the layer choices, and a click on a layer
// there makes it current; every preset of the media panel's picture menu
// is chosen by a click on its button, which closes the menu, also when the
// menu opened under the pointer and no move came before the click.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "Qv/Button.h"
#include "Qv/PopUp.h"
#include "Qv/PopUpTrack.h"
#include "Qv/VectorImage.h"
#include "Vls/Image.h"
#include "Vls/ImageIcon.h"
#include "Vls/PlugIns/ImageControlPlugin.h"
#include "Vls/PlugIns/MediaPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/ImageView.h"
#include "panel_fixture.h"
#include "shell/TransformReqs.h"
#include "platform/headless.h"
#include "tests/shell/shell_testutil.h"

namespace {

using panelfixture::PanelTest;

class ChooserTest : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    // A pop-up left open by a failed check is closed before the windows go.
    if (Qv_GetOpenPopUpCount() && host) {
      Qv_InjectKey(host, XK_Escape, 0, TRUE, 0);
      Qv_InjectKey(host, XK_Escape, 0, FALSE, 0);
      panelfixture::WaitFor([] { return Qv_GetOpenPopUpCount() == 0; });
    }
    shelltest::ProgramFixture::TearDown();
  }

  void Open(ULONG panel) {
    ULONG group = 0;
    window = PanelTest::OpenPanelWindow({panel}, &group);
    ASSERT_NE(window, 0u);
    host = Qv_WindowHostWindow(window);
    ASSERT_NE(host, nullptr);
  }

  // A click as the window system delivers it; a click that closes a pop-up
  // frees its window, so the wait goes by the surface taken before.
  static void Click(Window *w, LONG x, LONG y, bool moveFirst = true) {
    const qv::platform::SurfaceId surface = Qv_WindowSurface(w);
    if (moveFirst) Qv_InjectMotion(w, WORD(x), WORD(y), 0);
    Qv_InjectButton(w, WORD(x), WORD(y), 1, TRUE, 0);
    Qv_InjectButton(w, WORD(x), WORD(y), 1, FALSE, qv::platform::kStateButton1);
    qv::headless::Sync(surface);
    qv::headless::Sync(surface);
  }
  static LONG MidX(ULONG o) { return panelfixture::Box(o)->X + panelfixture::Box(o)->Width / 2; }
  static LONG MidY(ULONG o) { return panelfixture::Box(o)->Y + panelfixture::Box(o)->Height / 2; }

  bool PopUpOpen() { return panelfixture::WaitFor([] { return Qv_GetOpenPopUpCount() == 1; }); }
  bool PopUpClosed() {
    const bool closed = panelfixture::WaitFor([] { return Qv_GetOpenPopUpCount() == 0; });
    Qv_SyncWindowObject(window, panelfixture::kWait);
    return closed;
  }

  ULONG window = 0;
  Window *host = nullptr;
};

// What a pop-up shows while it is open: its listener's content, noted as
// the pop-up asks for it.
struct ShownContent {
  ULONG *slot = nullptr;
  static void Note(IPTR self, ULONG, ULONG, IPTR *values) {
    reinterpret_cast<ShownContent *>(self)->slot = Qv_WordToPtr<ULONG>(values[0]);
  }
  ULONG Get() const { return slot ? *slot : 0; }
};

TEST_F(ChooserTest, LayerThumbnailAndArrowOpenTheLayersAndAClickMakesOneCurrent) {
  const ULONG panel = Qv_CreateObject("ImageControlPlugin");
  ASSERT_NE(panel, 0u);
  Open(panel);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_TRUE(image && Qv_AllocImage(image, 40, 30, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 40, 30, 24));
  std::vector<Qv_Image *> layers;
  for (Qv_Image *l = first_layer(image); l; l = next_layer(l)) layers.push_back(l);
  ASSERT_GE(layers.size(), 3u);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  const ULONG chooser = Qv_GetImageControlChooser(panel, Qv_ChooseLayer);
  ASSERT_NE(chooser, 0u);
  ASSERT_TRUE(panelfixture::WaitFor([&] {
    Qv_SyncWindowObject(window, panelfixture::kWait);
    return Qv_DoMethod(chooser, Qv_GetDisableCount) == 0;
  }));
  std::vector<ULONG> icons, arrows;
  shelltest::CollectByClass(chooser, QvClassID_ImageIcon, &icons);
  shelltest::CollectByClass(chooser, Qv_VectorImageClassID, &arrows);
  ASSERT_EQ(icons.size(), 1u);
  ASSERT_EQ(arrows.size(), 1u);
  ShownContent shown;
  Qv_AddCallBackNotify(chooser, Qv_PopUpOpening, Qv_EveryValue, ShownContent::Note, IPTR(&shown));

  // Clicked on the arrow, then on the thumbnail: the first layer, then the
  // last becomes current.
  const struct {
    const char *where;
    ULONG part;
    size_t choice;
  } cases[] = {{"arrow", arrows[0], 0}, {"thumbnail", icons[0], layers.size() - 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    Click(host, MidX(c.part), MidY(c.part));
    ASSERT_TRUE(PopUpOpen());
    const std::vector<ULONG> cells = panelfixture::Members(shown.Get());
    ASSERT_EQ(cells.size(), layers.size());
    Window *popUp = Qv_GetOpenPopUpWindow(0);
    ASSERT_NE(popUp, nullptr);
    Click(popUp, MidX(cells[c.choice]), MidY(cells[c.choice]));
    ASSERT_TRUE(PopUpClosed());
    EXPECT_TRUE(panelfixture::WaitFor([&] { return image->current_layer == layers[c.choice]; }));
  }
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, nullptr);
}

// A quarter turn of a 60 x 30 image: the image chooser's thumbnail stays
// in the icon's box, now 24 x 48 where it was 64 x 32 (not the turned
// image at 100 %, drawn over the panel).
TEST_F(ChooserTest, ImageThumbnailKeepsItsBoxAfterAQuarterTurn) {
  const ULONG panel = Qv_CreateObject("ImageControlPlugin");
  ASSERT_NE(panel, 0u);
  Open(panel);
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_TRUE(image && Qv_AllocImage(image, 60, 30, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  ASSERT_TRUE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 60, 30, 24));
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  ULONG icon = 0;
  const Qv_ImageView *view = nullptr;
  ASSERT_TRUE(panelfixture::WaitFor([&] {
    Qv_SyncWindowObject(window, panelfixture::kWait);
    std::vector<ULONG> icons;
    shelltest::CollectByClass(panel, QvClassID_ImageIcon, &icons);
    for (ULONG i : icons) {
      const Qv_ImageView *v = Qv_ImageViewFromHandle(ULONG(Qv_DoMethod(i, Qv_GetImageIconView)));
      if (v && v->head.image == image) icon = i, view = v;
    }
    return icon != 0;
  }));
  const ULONG viewObject = ULONG(Qv_DoMethod(icon, Qv_GetImageIconView));
  auto shows = [&](LONG w, LONG h) {
    return panelfixture::WaitFor([&] {
      Qv_SyncWindowObject(window, panelfixture::kWait);
      return view->head.zoomed_width == w && view->head.zoomed_height == h &&
             panelfixture::Box(viewObject)->Width == w;
    });
  };
  LONG thumbW = 64, thumbH = 48;
  if (Qv_ImageBase->ThumbWidth) thumbW = LONG(Qv_ImageBase->ThumbWidth), thumbH = LONG(Qv_ImageBase->ThumbHeight);
  ASSERT_TRUE(shows(thumbW, thumbW * 30 / 60));
  const Qv_ObjectBox before = *panelfixture::Box(icon);

  ASSERT_NE(Qv__TransformImage(image, 0, 0, 0, 0, 90, 0, 0, QvScale_NotSmooth), 0u);
  ASSERT_EQ(image->width, 30u);
  EXPECT_TRUE(shows(thumbH * 30 / 60, thumbH)) << view->head.zoomed_width << " x " << view->head.zoomed_height;
  const Qv_ObjectBox *after = panelfixture::Box(icon);
  EXPECT_EQ(after->Width, before.Width);
  EXPECT_EQ(after->Height, before.Height);
  EXPECT_EQ(after->X, before.X);
  EXPECT_EQ(after->Y, before.Y);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, nullptr);
}

TEST_F(ChooserTest, EveryMediaPresetIsChosenByAClickOnItsButton) {
  const ULONG panel = Qv_CreateObject("MediaPlugin");
  ASSERT_NE(panel, 0u);
  Open(panel);
  const ULONG menu = Qv_GetMediaControl(panel, Qv_MediaMenu);
  ASSERT_NE(menu, 0u);
  std::vector<ULONG> buttons;
  shelltest::CollectByClass(ULONG(Qv_DoMethod(menu, Qv_GetPopUpContent)), Qv_ButtonClassID, &buttons);
  std::vector<std::string> names;
  for (ULONG b : buttons)
    if (const char *name = Qv_WordToPtr<const char>(Qv_DoMethod(b, Qv_GetObjectName))) names.push_back(name);
  ASSERT_EQ(names.size(), buttons.size());
  ASSERT_GE(names.size(), 2u);
  // Each in turn, and the first again after the last (the preset in use
  // is chosen as any other).
  names.push_back(names.front());
  buttons.push_back(buttons.front());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    Click(host, MidX(menu), MidY(menu));
    ASSERT_TRUE(PopUpOpen());
    Window *popUp = Qv_GetOpenPopUpWindow(0);
    ASSERT_NE(popUp, nullptr);
    // Clicked where the pointer already is (the menu opened under it): no
    // move over the button comes before the press.
    Click(popUp, MidX(buttons[i]), MidY(buttons[i]), false);
    ASSERT_TRUE(PopUpClosed());
    // The name is set on the image's thread, under the list lock.
    EXPECT_TRUE(shelltest::WaitUntil([&] {
      char chosen[sizeof Qv_ImageBase->DefaultMediaName];
      Qv_CopyDefaultMediaName(Qv_ImageBase, chosen, sizeof chosen);
      return names[i] == chosen;
    }));
  }
}

}  // namespace
