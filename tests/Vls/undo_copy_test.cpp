// Copies between undo data and image data, and the brush line helpers.
#include <gtest/gtest.h>

#include <random>

#include "Vls/lib/record/image.h"
#include "image_testutil.h"

using imgtest::BareRecord;

namespace {

UBYTE Pattern(ULONG x, ULONG y, int c) { return UBYTE((x * 7 + y * 13 + c * 29 + 1) & 0xFF); }

// A 24-bit image layer (it has undo planes) with a pattern in the undo data
// and zero image data.
struct Colour8 : BareRecord {
  Colour8() : BareRecord(QvImageKind_ImageLayer) {
    EXPECT_NE(Qv_AllocImage(image, 40, 30, 24, 0), nullptr);
    UBYTE **undo[3] = {image->undo_r, image->undo_g, image->undo_b};
    for (int c = 0; c < 3; ++c)
      for (ULONG y = 0; y < 30; ++y)
        for (ULONG x = 0; x < 40; ++x) undo[c][y][x] = Pattern(x, y, c);
  }
  UBYTE Data(int c, ULONG x, ULONG y) const {
    UBYTE **data[3] = {image->data_r, image->data_g, image->data_b};
    return data[c][y][x];
  }
};

TEST(UndoCopy, RestoresExactlyTheBlockInAllPlanes) {
  Colour8 im;
  Qv_CopyUndoToImageData(im.get(), 10, 10, 19, 19, 10, 10);
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < 30; ++y)
      for (ULONG x = 0; x < 40; ++x) {
        const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
        ASSERT_EQ(im.Data(c, x, y), inside ? Pattern(x, y, c) : 0) << c << " " << x << "," << y;
      }
}

TEST(UndoCopy, MovesToTheDestinationCorner) {
  Colour8 im;
  Qv_CopyUndoToImageData(im.get(), 0, 0, 4, 2, 30, 20);
  EXPECT_EQ(im.Data(1, 30, 20), Pattern(0, 0, 1));
  EXPECT_EQ(im.Data(2, 34, 22), Pattern(4, 2, 2));
  EXPECT_EQ(im.Data(0, 35, 22), 0);
  EXPECT_EQ(im.Data(0, 34, 23), 0);
}

TEST(UndoCopy, ClampsToTheImageAndNeverLeavesIt) {
  Colour8 im;
  // x2 beyond the width copies up to the last column only.
  Qv_CopyUndoToImageData(im.get(), 35, 0, 500, 0, 35, 0);
  EXPECT_EQ(im.Data(0, 39, 0), Pattern(39, 0, 0));
  EXPECT_EQ(im.Data(0, 35, 0), Pattern(35, 0, 0));
  // A destination that would run past the edge is cut there (the
  // sanitizer catches any write outside the planes).
  Qv_CopyUndoToImageData(im.get(), 0, 0, 39, 29, 30, 25);
  EXPECT_EQ(im.Data(0, 39, 29), Pattern(9, 4, 0));
  // Negative coordinates clamp to 0; an empty rectangle copies nothing.
  Qv_CopyUndoToImageData(im.get(), -5, -5, -1, -1, 0, 0);
  EXPECT_EQ(im.Data(0, 0, 0), Pattern(0, 0, 0));
  Qv_CopyUndoToImageData(im.get(), 8, 8, 7, 8, 0, 0);
  Qv_CopyUndoToImageData(nullptr, 0, 0, 1, 1, 0, 0);
}

TEST(UndoCopy, ImageToUndoAndFloatPlanes) {
  BareRecord im(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(im.get(), 20, 10, 96, 0), nullptr);
  for (ULONG y = 0; y < 10; ++y)
    for (ULONG x = 0; x < 20; ++x) im->fdata_b[y][x] = float(x) + 100.0f * float(y);
  Qv_CopyImageToUndoData(im.get(), 2, 3, 5, 4, 2, 3);
  EXPECT_FLOAT_EQ(im->fundo_b[3][2], 302.0f);
  EXPECT_FLOAT_EQ(im->fundo_b[4][5], 405.0f);
  EXPECT_FLOAT_EQ(im->fundo_b[4][6], 0.0f);
  EXPECT_FLOAT_EQ(im->fundo_r[3][2], 0.0f);  // red data was zero
}

TEST(UndoCopy, NothingWithoutUndoPlanes) {
  BareRecord layer(QvImageKind_PaintLayer);
  ASSERT_NE(Qv_AllocImage(layer.get(), 8, 8, 8, 0), nullptr);
  layer->data_single[1][1] = 7;
  Qv_CopyUndoToImageData(layer.get(), 0, 0, 7, 7, 0, 0);
  EXPECT_EQ(layer->data_single[1][1], 7);
}

TEST(MediaLine, GivenFigures) {
  UBYTE t[2] = {250, 10};
  const UBYTE m1[1] = {255}, m2[1] = {100};
  Qv__AddMediaLineToTransparency(t, m1, 128, 1);
  Qv__AddMediaLineToTransparency(t + 1, m2, 256, 1);
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[1], 110);
  float f[1] = {0.5f};
  const float fm[1] = {1.0f};
  Qv__AddMediaLineToTransparency32f(f, fm, 0.75f, 1);
  EXPECT_FLOAT_EQ(f[0], 1.25f);
}

TEST(MediaLine, VectorStepsMatchTheFormulaForEveryStrength) {
  std::mt19937 rng(7);
  const ULONG count = 37;  // four vector steps and a tail of five
  UBYTE t[count], m[count], start[count];
  for (ULONG s = 0; s <= 256; ++s) {
    for (ULONG i = 0; i < count; ++i) start[i] = t[i] = UBYTE(rng()), m[i] = UBYTE(rng());
    UBYTE t2[count];
    std::copy(start, start + count, t2);
    Qv__AddMediaLineToTransparency(t, m, s, count);
    Qv__AddMediaLineToTransparencyintrin(t2, m, s, count);
    for (ULONG i = 0; i < count; ++i) {
      const ULONG expect = std::min<ULONG>(255, start[i] + ((ULONG(m[i]) * s) >> 8));
      ASSERT_EQ(t[i], expect) << "strength " << s << " pixel " << i;
      ASSERT_EQ(t2[i], expect);
    }
  }
  float ft[count], fm[count];
  for (ULONG i = 0; i < count; ++i) ft[i] = float(i), fm[i] = 0.5f * float(i);
  Qv__AddMediaLineToTransparency32f(ft, fm, 2.0f, count);
  for (ULONG i = 0; i < count; ++i) EXPECT_FLOAT_EQ(ft[i], 2.0f * float(i));
}

}  // namespace
