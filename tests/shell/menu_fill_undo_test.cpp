// Fill Layer from the menu dispatcher, in the paint layer's mode, and Undo
// from the dispatcher after it: the image comes back as it was, and a step
// made before the fill stays.
#include <gtest/gtest.h>

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "shell/MenuFunc.h"
#include "shell/mainmenu.h"
#include "shell_testutil.h"

namespace {

constexpr ULONG kW = 8, kH = 6;
constexpr UBYTE kGrey = 70;

class DispatcherFillUndo : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(Qv_AllocImage(image, kW, kH, 24, 0));
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x)
        image->data_r[y][x] = image->data_g[y][x] = image->data_b[y][x] = image->undo_r[y][x] =
            image->undo_g[y][x] = image->undo_b[y][x] = kGrey;
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kW, kH, 8);
    ASSERT_NE(image->current_layer, nullptr);
    Qv_AddImageToList(image);
    Qv__SetActiveImage(image);
  }
  void TearDown() override {
    Qv_DisposeImageObject(image);
    ProgramFixture::TearDown();
  }
  // The committed pixel (what a save writes) of each channel at (x, y).
  void ExpectCommitted(ULONG x, ULONG y, UBYTE value, const char *when) const {
    EXPECT_EQ(image->undo_r[y][x], value) << when << " at " << x << "," << y;
    EXPECT_EQ(image->undo_g[y][x], value) << when << " at " << x << "," << y;
    EXPECT_EQ(image->undo_b[y][x], value) << when << " at " << x << "," << y;
  }
  Qv_Image *image = nullptr;
};

// A table of the ways a fill ends: left on the layer, or fixed into the
// image. One Undo takes the fill (and its fix) back; the layer's mode
// chosen before it stays. A fix of the whole image holds one image-sized
// buffer of undo pixels, which the default budget of one buffer keeps.
TEST_F(DispatcherFillUndo, UndoTakesTheFillBack) {
  struct Case {
    const char *name;
    bool fix;
  } const cases[] = {{"fill", false}, {"fill and fix", true}};
  Qv_Image *layer = image->current_layer;
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Negative");
  ASSERT_STREQ(layer->pending_mode_name, "Negative");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
    ASSERT_TRUE(shelltest::WaitUntilShown(image, kW - 1, kH - 1, 255 - kGrey)) << "the fill ran";
    EXPECT_EQ(layer->data_single[2][3], 255) << "the layer is filled";
    EXPECT_EQ(image->data_r[2][3], 255 - kGrey) << "the fill shows in the mode";
    if (c.fix) {
      ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FIX), 1u);
      ExpectCommitted(3, 2, 255 - kGrey, "fixed");
    }
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    EXPECT_EQ(layer->data_single[2][3], 0) << "the fill is taken back";
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x) {
        ExpectCommitted(x, y, kGrey, "undone");
        EXPECT_EQ(image->data_r[y][x], kGrey) << "shown at " << x << "," << y;
      }
    EXPECT_STREQ(layer->mode_name, "Negative") << "the mode chosen before the fill stays";
  }
}

}  // namespace
