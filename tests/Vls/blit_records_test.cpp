// The whole-image operations, blending and placements on image records.
#include <gtest/gtest.h>

#include "Vls/lib/compose/blend.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/imagepos.h"
#include "Vls/lib/record/image.h"
#include "image_testutil.h"

using imgtest::BareRecord;

namespace {

void Fill(UBYTE **plane, ULONG w, ULONG h, UBYTE value) {
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) plane[y][x] = value;
}

}  // namespace

TEST(ImageRecordOps, BlitAddAndInvertOnRecords) {
  BareRecord dest(QvImageKind_ImageLayer), src(QvImageKind_ImageLayer);
  ASSERT_TRUE(Qv_AllocImage(dest.get(), 70, 5, 24, 0));
  ASSERT_TRUE(Qv_AllocImage(src.get(), 10, 10, 24, 0));
  for (UBYTE **p : {src->data_r, src->data_g, src->data_b}) Fill(p, 10, 10, 90);
  for (UBYTE **p : {src->undo_r, src->undo_g, src->undo_b}) Fill(p, 10, 10, 30);

  // Clipped at the right and bottom of the destination; undo follows at 255.
  EXPECT_EQ(Qv_BlitImageToImage(dest.get(), 65, 2, src.get(), 0, 0, 10, 10, 255, 0), 1);
  EXPECT_EQ(dest->data_g[4][69], 90);
  EXPECT_EQ(dest->undo_b[4][69], 30);
  EXPECT_EQ(dest->data_g[1][69], 0);
  EXPECT_EQ(dest->data_g[4][64], 0);
  // The scratch rows below the image are not touched.
  EXPECT_EQ(dest->data_r[5][69], 0);

  EXPECT_EQ(Qv_AddImageToImage(dest.get(), 65, 2, src.get(), 0, 0, 10, 10), 1);
  EXPECT_EQ(dest->data_r[3][66], 180);
  EXPECT_EQ(Qv_AddImageToImage(dest.get(), 0, 0, nullptr, 0, 0, 1, 1), 0);

  // Inverting inverts the committed pixels and shows them in the data.
  Qv_InvertImageFunc(dest.get());
  EXPECT_EQ(dest->undo_r[4][69], 255 - 30);
  EXPECT_EQ(dest->data_r[4][69], 255 - 30);
  EXPECT_EQ(dest->data_r[0][0], 255);

  const ULONG colour = 1 | (2 << 8) | (3 << 16);
  EXPECT_EQ(Qv_RenderRectangle(dest.get(), 60, -3, 200, 0, 255, colour), 1);
  EXPECT_EQ(dest->data_b[0][69], 3);
  EXPECT_EQ(dest->data_b[1][69], 255);
  EXPECT_EQ(Qv_RenderRectangle(nullptr, 0, 0, 1, 1, 255, colour), 0);

  UBYTE r[4], g[4], b[4];
  EXPECT_EQ(Qv_CopyImageDataRGB(dest.get(), 68, 0, 4, 0, r, g, b), 1);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ(g[0], 2);
}

TEST(ImageRecordOps, BlendKeepsTheToneTableInTheLayer) {
  BareRecord layer(QvImageKind_PaintLayer);
  ASSERT_TRUE(Qv_AllocImage(layer.get(), 300, 200, 8, 0));
  EXPECT_EQ(layer->tone_buffer, nullptr);
  layer->tone_flag = 1;
  UBYTE t[3] = {0, 0, 0}, below[3] = {255, 255, 255};
  UBYTE tg[3] = {0, 0, 0}, tb[3] = {0, 0, 0};
  Qv__BlendLayerLine(layer.get(), t, tg, tb, below, below, below, 0, 0, 3, 256, 256, 256, 256,
                     256, 256, 0, 256, 256);
  ASSERT_NE(layer->tone_buffer, nullptr);  // freed with the record
  EXPECT_EQ(layer->tone_flag, 0);
  EXPECT_EQ(layer->tone_buffer[765], 1);
  EXPECT_EQ(t[0], 254);

  // The layer's own opacities build the table through Qv__BuildToneTable.
  layer->opacity[QvOpacity_Shadow] = 0;
  layer->opacity[QvOpacity_Highlight] = 256;
  Qv__BuildToneTable(layer.get());
  EXPECT_EQ(layer->tone_buffer[0], 0);
  EXPECT_EQ(layer->tone_buffer[765], 255);

  // Vignette from the record's fields: size 30 and softness 50 at allocation.
  layer->vignette_mode = 1;
  UBYTE vr[1] = {200}, vg[1] = {200}, vb[1] = {200}, vbelow[1] = {100};
  Qv__VignetteLayerLine(layer.get(), vr, vg, vb, vbelow, vbelow, vbelow, 45, 100, 1);
  EXPECT_EQ(vr[0], 100 + ((100 * 15 * 2184 + 257) >> 16));
}

TEST(ImageRecordOps, PlacementsOfRecords) {
  BareRecord layer(QvImageKind_PaintLayer), image(QvImageKind_ImageLayer);
  ASSERT_TRUE(Qv_AllocImage(layer.get(), 1000, 1000, 8, 0));
  ASSERT_TRUE(Qv_AllocImage(image.get(), 100, 50, 24, 0));

  double m[9] = {}, inv[9] = {};
  Qv_InitMatrixTransform(nullptr, 0, 0, 9, 0, 0, 9, 9, 9, m, inv);
  EXPECT_EQ(m[0], 0.0);  // a null image does nothing
  Qv_InitMatrixTransform(image.get(), 0, 0, 99, 0, 0, 49, 99, 49, m, inv);
  EXPECT_DOUBLE_EQ(m[0], 0.99);
  EXPECT_DOUBLE_EQ(inv[0], 1.0 / 0.99);

  // The layer moved through its matrices by (10, 20): an image placed plain
  // on it comes out plain at (10, 20).
  Qv_ResetImagePos(layer.get(), &layer->pos);
  const LONG c[8] = {10, 20, 1009, 20, 10, 1019, 1009, 1019};
  for (int i = 0; i < 8; ++i) layer->pos.corners[i] = c[i];
  Qv_InitMatrixTransform(layer.get(), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                         layer->pos.matrix, layer->pos.inverse);
  layer->pos.flags |= QV_IMAGEPOS_PROJECTIVE;
  Qv_ImagePos placed;
  Qv_ResetImagePos(image.get(), &placed);
  Qv_ImagePos composed;
  Qv_TransformImagePosByLayerPos(layer.get(), image.get(), &placed, &composed);
  EXPECT_EQ(composed.flags & QV_IMAGEPOS_PROJECTIVE, 0u);
  EXPECT_EQ(composed.x, 10);
  EXPECT_EQ(composed.y, 20);
  EXPECT_EQ(composed.bbox[2], 109);
}
