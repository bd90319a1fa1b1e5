// Fill Layer from the menu dispatcher, in the paint layer's mode, and Undo
// from the dispatcher after it: the image comes back as it was, and a step
// made before the fill stays. Edit > Cut Selection to Layer with a
// soft-edged paint coverage: an 8-bit and a float picture of the same
// content give the same new layer and show the same picture, which is the
// picture as it showed before the cut, its soft rim weighted once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Vls/lib/compose/compose.h"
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

// ---- Cut Selection to Layer ------------------------------------------------------

constexpr ULONG kCutW = 18, kCutH = 5;

// The picture: a colour ramp across; the paint: coverage ramping from 0 to
// full across rows 1 to 3, painted in blue.
UBYTE Red(ULONG x) { return UBYTE(20 + 12 * x); }
UBYTE Green(ULONG x) { return UBYTE(230 - 9 * x); }
constexpr UBYTE kBlue = 90;
UBYTE Coverage(ULONG x, ULONG y) { return y >= 1 && y <= 3 ? UBYTE(x * 15) : 0; }

// Each channel in 8-bit levels, whatever the depth.
struct Shown {
  std::vector<float> levels;
  static float Level(const Qv_Image *image, ULONG plane, ULONG x, ULONG y) {
    if (image->depth == 96 || image->depth == 32) {
      float **p[] = {image->fdata_r, image->fdata_g, image->fdata_b, image->fdata_single};
      return p[plane][y][x] * 255.0f;
    }
    UBYTE **p[] = {image->data_r, image->data_g, image->data_b, image->data_single};
    return float(p[plane][y][x]);
  }
  static Shown Colour(const Qv_Image *image) {
    Shown s;
    for (ULONG y = 0; y < image->height; ++y)
      for (ULONG x = 0; x < image->width; ++x)
        for (ULONG c = 0; c < 3; ++c) s.levels.push_back(Level(image, c, x, y));
    return s;
  }
  static Shown Single(const Qv_Image *image) {
    Shown s;
    for (ULONG y = 0; y < image->height; ++y)
      for (ULONG x = 0; x < image->width; ++x) s.levels.push_back(Level(image, 3, x, y));
    return s;
  }
};

// The first place where the two differ by more than `levels`, or -1.
long Differs(const Shown &a, const Shown &b, float levels) {
  if (a.levels.size() != b.levels.size()) return 0;
  for (size_t i = 0; i < a.levels.size(); ++i)
    if (std::fabs(a.levels[i] - b.levels[i]) > levels) return long(i);
  return -1;
}

class DispatcherCutToLayer : public shelltest::ProgramFixture {
 protected:
  void TearDown() override {
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    ProgramFixture::TearDown();
  }
  // The picture at the depth with its paint, shown and active.
  Qv_Image *Picture(ULONG depth) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    if (!image) return nullptr;
    images_.push_back(image);
    if (!Qv_AllocImage(image, kCutW, kCutH, depth, 0)) return nullptr;
    for (ULONG y = 0; y < kCutH; ++y)
      for (ULONG x = 0; x < kCutW; ++x) {
        if (depth == 96) {
          image->fdata_r[y][x] = image->fundo_r[y][x] = Red(x) / 255.0f;
          image->fdata_g[y][x] = image->fundo_g[y][x] = Green(x) / 255.0f;
          image->fdata_b[y][x] = image->fundo_b[y][x] = kBlue / 255.0f;
        } else {
          image->data_r[y][x] = image->undo_r[y][x] = Red(x);
          image->data_g[y][x] = image->undo_g[y][x] = Green(x);
          image->data_b[y][x] = image->undo_b[y][x] = kBlue;
        }
      }
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kCutW, kCutH, 8);
    Qv_Image *paint = image->current_layer;
    if (!paint) return nullptr;
    Qv_DoImageMethod(paint, Qv_SetLayerColourRGB, 0xFF2010);
    for (ULONG y = 0; y < kCutH; ++y)
      for (ULONG x = 0; x < kCutW; ++x) {
        if (paint->fdata_single) paint->fdata_single[y][x] = Coverage(x, y) / 255.0f;
        else paint->data_single[y][x] = Coverage(x, y);
      }
    for (ULONG y = 0; y < kCutH; ++y) {
      const bool painted = Coverage(kCutW - 1, y) != 0;
      paint->span_first[y] = painted ? 0 : LONG(kCutW) - 1;
      paint->span_last[y] = painted ? LONG(kCutW) - 1 : 0;
    }
    Qv_FullProcessImage(image);
    Qv_AddImageToList(image);
    Qv__SetActiveImage(image);
    return image;
  }
  std::vector<Qv_Image *> images_;
};

// The new layer holds the picture as it showed with its paint, and the
// paint's coverage: float agrees with 8-bit to within rounding.
TEST_F(DispatcherCutToLayer, AFloatPictureCutsAsAn8BitOne) {
  struct Result {
    Shown pixels, coverage;
  };
  std::vector<Result> results;
  for (ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_Image *image = Picture(depth);
    ASSERT_TRUE(image);
    Qv_Image *paint = image->current_layer;
    Result r;
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_CUT_TO_LAYER), 1u);
    Qv_Image *cut = image->current_layer;
    ASSERT_NE(cut, paint) << "no new layer";
    ASSERT_EQ(cut->kind, ULONG(QvImageKind_ImageLayer));
    ASSERT_TRUE(cut->inner_layer);
    r.pixels = Shown::Colour(cut);
    r.coverage = Shown::Single(cut->inner_layer);
    results.push_back(r);
  }
  ASSERT_EQ(results.size(), 2u);
  const Result &bytes = results[0], &floats = results[1];
  EXPECT_EQ(Differs(floats.coverage, bytes.coverage, 0.5f), -1) << "the new layer's coverage";
  EXPECT_EQ(Differs(floats.pixels, bytes.pixels, 1.5f), -1) << "the new layer's pixels";
}

// The cut's new layer carries the paint's coverage once: its pixels are
// the paint's colour at full strength wherever it paints, and with the
// paint cleared the picture shows as it did before the cut, which along
// the soft rim is the picture weighted once by the coverage towards the
// paint's colour.
TEST_F(DispatcherCutToLayer, TheSoftRimIsWeightedOnce) {
  constexpr float kPaint[3] = {0x10, 0x20, 0xFF};  // the paint's blue, 0xFF2010 read as blue, green, red
  constexpr ULONG kRow = 2;
  struct Case {
    ULONG depth;
    float levels;  // rounding allowed
  } const cases[] = {{24, 1.5f}, {96, 0.05f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.depth);
    Qv_Image *image = Picture(c.depth);
    ASSERT_TRUE(image);
    ASSERT_STREQ(image->current_layer->mode_name, "Paint");
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_CUT_TO_LAYER), 1u);
    Qv_Image *cut = image->current_layer;
    ASSERT_EQ(cut->kind, ULONG(QvImageKind_ImageLayer));
    const LONG ox = cut->pos.x, oy = cut->pos.y;
    Qv_FullProcessImage(image);
    for (ULONG x = 1; x < kCutW; ++x) {
      const float cover = Coverage(x, kRow) / 255.0f;
      const float below[3] = {float(Red(x)), float(Green(x)), float(kBlue)};
      for (ULONG ch = 0; ch < 3; ++ch) {
        const float once = below[ch] + (kPaint[ch] - below[ch]) * cover;
        EXPECT_NEAR(Shown::Level(image, ch, x, kRow), once, c.levels)
            << "shown, channel " << ch << " at coverage " << int(Coverage(x, kRow));
        EXPECT_NEAR(Shown::Level(cut, ch, ULONG(LONG(x) - ox), ULONG(LONG(kRow) - oy)), kPaint[ch], c.levels)
            << "the new layer, channel " << ch << " at coverage " << int(Coverage(x, kRow));
      }
    }
  }
}

}  // namespace
