// The new-image requester: the memory estimate, the preset texts, the
// values it answers, and the image it makes.
#include <gtest/gtest.h>

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/MutualExclude.h"
#include "shell/NewImageReq.h"
#include "tests/shell/shell_testutil.h"

namespace {

// The expected values give the rule by case: layer type 1 costs 7 bytes a pixel at depth 24 and
// type 2 costs 10, and depth 96 costs four times as much, 28 and 40. The division by 1024 drops
// the remainder, so 7000000 bytes count as 6835 KB.
TEST(NewImageMemory, EstimateInKilobytes) {
  struct Case {
    ULONG width, height, depth, layerType;
    // The 30000 x 30000 case is 36000000000 bytes, or 35156250 KB. The result would fit in 32 bits
    // but the product before the division does not, so the multiplication itself must be done in
    // 64 bits.
    uint64_t kb;
  };
  const Case cases[] = {
      {1000, 1000, 24, 1, 7000000ull / 1024},         // paint layer: 7 bytes a pixel
      {1000, 1000, 96, 2, 40000000ull / 1024},        // HDR with an image layer: 40 bytes
      {1000, 1000, 24, 2, 10000000ull / 1024},
      {1000, 1000, 96, 1, 28000000ull / 1024},
      // Beyond 32 bits: 40 x 30000 x 30000 bytes.
      {30000, 30000, 96, 2, 40ull * 30000 * 30000 / 1024},
      {0, 480, 24, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Qv__NewImageMemoryKB(c.width, c.height, c.depth, c.layerType), c.kb) << c.width << " " << c.depth;
}

TEST(NewImagePresets, TheThreeFormsAndTextsWithoutTwoNumbers) {
  struct Case {
    const char *text;
    float dpi;
    bool read;
    ULONG width, height, unit;
  };
  // Pixel sizes ignore the dpi; inches are multiplied by it, so 8.5 at 300 gives 2550. Fractions
  // of a pixel are cut off, not rounded: 841.87 must give 841.
  const Case cases[] = {
      {"800 x 600", 72, true, 800, 600, Qv_UnitPixels},
      {"8.5 x 11 Inches", 300, true, 2550, 3300, Qv_UnitInches},
      // 210 x 72 x 0.03937 = 595.27, 297 x 72 x 0.03937 = 841.87
      {"210 x 297 mm", 72, true, 595, 841, Qv_UnitMm},
      {"Letter", 72, false, 0, 0, 0},
      {"x", 72, false, 0, 0, 0},
      {"640 x", 72, false, 0, 0, 0},
      {"x 480 mm", 72, false, 0, 0, 0},
      {"", 72, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // These start values match no expected result, so a refused text that still writes shows up.
    // "640 x" is the telling case: its width is readable, yet must not be stored once the height
    // turns out to be missing.
    ULONG width = 11, height = 22, unit = 33;
    EXPECT_EQ(Qv__ParseNewImagePreset(c.text, c.dpi, &width, &height, &unit), c.read) << c.text;
    if (!c.read) {
      // Nothing changes.
      EXPECT_EQ(width, 11u) << c.text;
      EXPECT_EQ(height, 22u) << c.text;
      continue;
    }
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
  }
  // With every pointer null, the call has to answer false before it reads the text or writes a
  // result.
  EXPECT_FALSE(Qv__ParseNewImagePreset(nullptr, 72, nullptr, nullptr, nullptr));
}

// The tests above pass plain values to free functions and need no running program; those below
// create objects and use Qv_ImageBase, so they run on the program fixture.
class NewImageReqTest : public shelltest::ProgramFixture {};

TEST_F(NewImageReqTest, AnswersWhatItsControlsHold) {
  // The dpi travels as the bits of a float in a ULONG, so the getter's answer has to be converted
  // back before it is compared.
  const ULONG req = Qv_CreateObject("NewImageReq", Qv_SetNewImageWidth, 320, Qv_SetNewImageHeight, 200,
                                    Qv_SetNewImageDepth, 96, Qv_SetNewImageDPI, Qv_FloatToULONG(150.0f));
  ASSERT_NE(req, 0u);
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageWidth), 320u);
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageHeight), 200u);
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageDepth), 96u);
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(req, Qv_GetNewImageDPI)), 150.0f);
  struct Case {
    ULONG layerType, depth;
    ULONG answeredType, layerDepth;
  };
  // For type 1 the layer depth is a third of the image depth, 24 to 8 and 96 to 32; for type 2 it
  // is the full depth. The unknown type 7 is answered as 2.
  const Case cases[] = {{1, 24, 1, 8}, {1, 96, 1, 32}, {2, 24, 2, 24}, {2, 96, 2, 96}, {7, 24, 2, 24}};
  for (const Case &c : cases) {
    Qv_DoMethod(req, Qv_SetNewImageLayerType, c.layerType);
    Qv_DoMethod(req, Qv_SetNewImageDepth, c.depth);
    EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageLayerType), c.answeredType);
    EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageLayerDepth), c.layerDepth);
  }
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageBackground), 0u);  // black
  Qv_DisposeObject(req);

  // Without float images every new image is 24-bit.
  Qv_ImageBase->FloatLevel = 16;
  const ULONG plain = Qv_CreateObject("NewImageReq", Qv_SetNewImageDepth, 96);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(Qv_DoMethod(plain, Qv_GetNewImageDepth), 24u);
  Qv_DisposeObject(plain);
  Qv_ImageBase->FloatLevel = 32;
}

TEST_F(NewImageReqTest, MakesTheImageWithItsBackgroundAndFirstLayer) {
  const ULONG req = Qv_CreateObject("NewImageReq", Qv_SetNewImageWidth, 24, Qv_SetNewImageHeight, 10,
                                    Qv_SetNewImageDepth, 24, Qv_SetNewImageDPI, Qv_FloatToULONG(96.0f));
  ASSERT_NE(req, 0u);
  Qv_Image *black = Qv__MakeNewImage(req);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->width, 24u);
  EXPECT_EQ(black->height, 10u);
  EXPECT_EQ(black->depth, 24u);
  EXPECT_FLOAT_EQ(black->dpi, 96.0f);
  // Planes are indexed row first, so [9][23] is the last pixel of a 24 x 10 image.
  EXPECT_EQ(black->data_r[9][23], 0);
  ASSERT_NE(black->current_layer, nullptr);
  EXPECT_EQ(black->current_layer->kind, ULONG(QvImageKind_PaintLayer));
  EXPECT_EQ(black->current_layer->depth, 8u);
  // Filling the background and adding the first layer must not count as changes to a new image.
  EXPECT_EQ(black->change_count, 0u);
  EXPECT_EQ(Qv_ImageBase->ActiveImage, black);
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  // EXPECT rather than ASSERT here: a failed ASSERT would return from the test with ListLock still
  // held.
  EXPECT_EQ(first_image(Qv_ImageBase), black);
  ReleaseSemaphore(&Qv_ImageBase->ListLock);

  // The background choice is the second of the three choices: white fills
  // the planes and their undo copy; the paint colour is the global colour.
  std::vector<ULONG> choices;
  shelltest::CollectByClass(req, Qv_MutualExcludeClassID, &choices);
  ASSERT_EQ(choices.size(), 3u);
  Qv_DoMethod(choices[1], Qv_SetMutualExcludeActive, 2);
  // Red sits in the lowest byte: 255, 177 and 100 are FF, B1 and 64, read from blue down to red.
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageBackground), 0xFFB164u);  // red 100, green 177, blue 255
  Qv_DoMethod(choices[1], Qv_SetMutualExcludeActive, 1);
  EXPECT_EQ(Qv_DoMethod(req, Qv_GetNewImageBackground), 0xFFFFFFu);
  Qv_Image *white = Qv__MakeNewImage(req);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->data_r[0][0], 255);
  EXPECT_EQ(white->data_b[9][23], 255);
  ASSERT_NE(white->undo_g, nullptr);
  EXPECT_EQ(white->undo_g[5][5], 255);
  Qv_DisposeObject(req);
}

}  // namespace
