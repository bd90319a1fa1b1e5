// Reading the image below a layer: which rows a request sees, the
// composite of exactly the layers below, edge rows, the work buffer, and
// the layer services that live beside it.
#include "Vls/compose_scene.h"
#include "Vls/lib/compose/below.h"

namespace composetest {
namespace {

using BelowRead = ComposeFixture;

// Requests on the scene's image layer (second layer) see background and
// paint layer only; on the paint layer (bottom) the bare undo rows.
TEST_F(BelowRead, CompositeOfExactlyTheLayersBelow) {
  for (ULONG depth : {24u, 96u}) {
    Scene s = Build(depth, 256);
    ASSERT_TRUE(s.layer);
    Qv_ImageLock lock{};
    lock.image = s.image;
    lock.layer = s.layer;
    lock.frame = s.image->frame;
    lock.x1 = 5, lock.x2 = 30, lock.y1 = 2, lock.y2 = 6;
    ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
    for (int y = 2; y <= 6; ++y)
      for (int x = 5; x <= 30; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const double expected = PaintOver(UndoByte(ch, x, y), ch, x, y, 256, s.fl);
          const double got = s.fl ? 255.0 * (ch == 0   ? lock.frows_r
                                             : ch == 1 ? lock.frows_g
                                                       : lock.frows_b)[y][x]
                                  : (ch == 0   ? lock.rows_r
                                     : ch == 1 ? lock.rows_g
                                               : lock.rows_b)[y][x];
          ASSERT_NEAR(got, expected, s.fl ? 1e-3 : 1.0)
              << depth << " ch " << ch << " (" << x << ", " << y << ")";
        }
    // The image's own data is not touched by the request.
    EXPECT_NEAR(Data(s.image, 0, 10, 3), 77.0, 1e-3);
    Qv_FreeImageLock(&lock);

    lock.layer = s.paint;
    ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
    if (s.fl)
      EXPECT_EQ(lock.frows_g, s.image->fundo_g);
    else
      EXPECT_EQ(lock.rows_g, s.image->undo_g);
    Qv_CleanupImageLock(&lock);
    EXPECT_EQ(lock.work, nullptr);
  }
}

// Rows -3..5 on the bottom layer of a 100-row image: entries -3..-1 are
// undo row 0, 0..5 the undo rows; the arrays live in the work buffer.
TEST_F(BelowRead, EdgeRowsOfTheBottomLayer) {
  Qv_Image *image = Background(24, 16, 100);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 100, 8));
  ASSERT_NE(layer, nullptr);
  Qv_ImageLock lock{};
  lock.image = image, lock.layer = layer, lock.frame = image->frame;
  lock.x1 = 0, lock.x2 = 15, lock.y1 = -3, lock.y2 = 5;
  ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
  ASSERT_NE(lock.work, nullptr);
  for (int y = -3; y <= 5; ++y) {
    EXPECT_EQ(lock.rows_r[y], image->undo_r[std::max(y, 0)]) << y;
    EXPECT_EQ(lock.rows_b[y], image->undo_b[std::max(y, 0)]) << y;
  }
  Qv_CleanupImageLock(&lock);
}

// Rows 95..104 below the second layer: rows past the image repeat the
// composite of row 99; with layer 0 rows inside are the image data rows,
// rows outside repeat them.
TEST_F(BelowRead, EdgeRowsOfACompositeAndOfTheImage) {
  Qv_Image *image = Background(24, 16, 100);
  ASSERT_NE(image, nullptr);
  auto *bottom = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 100, 8));
  auto *top = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 100, 8));
  ASSERT_TRUE(bottom && top);
  std::strcpy(bottom->mode_name, "Paint");
  bottom->colour[0] = 9;
  for (int x = 0; x < 16; ++x) bottom->data_single[99][x] = 255;
  Qv_ModifiedLayer(bottom, 0, 99, 15, 99);

  Qv_ImageLock lock{};
  lock.image = image, lock.layer = top, lock.frame = image->frame;
  lock.x1 = 0, lock.x2 = 15, lock.y1 = 95, lock.y2 = 104;
  ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
  for (int y = 100; y <= 104; ++y) EXPECT_EQ(lock.rows_r[y], lock.rows_r[99]) << y;
  EXPECT_NE(lock.rows_r[98], lock.rows_r[99]);
  EXPECT_EQ(lock.rows_r[104][7], 9);                  // the bottom layer's colour
  EXPECT_EQ(lock.rows_r[97][7], UndoByte(0, 7, 97));  // no coverage there
  Qv_FreeImageLock(&lock);

  lock.layer = nullptr;
  lock.y1 = 0, lock.y2 = 9;
  ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
  EXPECT_EQ(lock.rows_r, image->data_r);
  EXPECT_EQ(lock.frows_r, image->fdata_r);
  lock.y1 = -1;
  ASSERT_EQ(Qv_GetImageDataBelowLayer(&lock), &lock);
  EXPECT_EQ(lock.rows_r[-1], image->data_r[0]);
  EXPECT_EQ(lock.rows_g[9], image->data_g[9]);
  Qv_CleanupImageLock(&lock);
}

// The work buffer grows once for a larger request and is reused for a
// smaller one; nonsense requests are refused.
TEST_F(BelowRead, WorkBufferIsReused) {
  Scene s = Build(24, 256);
  ASSERT_TRUE(s.layer);
  Qv_ImageLock lock{};
  lock.image = s.image, lock.layer = s.layer, lock.frame = s.image->frame;
  lock.x1 = 0, lock.x2 = 7, lock.y1 = 0, lock.y2 = 1;
  ASSERT_TRUE(Qv_GetImageDataBelowLayer(&lock));
  const ULONG small = lock.work_size;
  lock.x2 = kWidth - 1, lock.y1 = -2, lock.y2 = kHeight + 1;
  ASSERT_TRUE(Qv_GetImageDataBelowLayer(&lock));
  const ULONG large = lock.work_size;
  const APTR work = lock.work;
  EXPECT_GT(large, small);
  lock.x2 = 3, lock.y1 = 1, lock.y2 = 2;
  ASSERT_TRUE(Qv_GetImageDataBelowLayer(&lock));
  EXPECT_EQ(lock.work, work);
  EXPECT_EQ(lock.work_size, large);

  lock.y1 = 5, lock.y2 = 4;
  EXPECT_EQ(Qv_GetImageDataBelowLayer(&lock), nullptr);
  lock.y1 = -(QV_BELOW_MAX_OVERHANG + 1), lock.y2 = 0;
  EXPECT_EQ(Qv_GetImageDataBelowLayer(&lock), nullptr);
  Qv_CleanupImageLock(&lock);
  EXPECT_EQ(Qv_GetImageDataBelowLayer(nullptr), nullptr);
  Qv_ImageLock empty{};
  EXPECT_EQ(Qv_GetImageDataBelowLayer(&empty), nullptr);
  Qv_CleanupImageLock(nullptr);
}

// A request for another frame without the sequence services gets the
// current frame's data; the frame goes back after Qv_FreeImageLock.
TEST_F(BelowRead, OtherFrameFallsBackToTheCurrentOne) {
  Qv_Image *image = Background(24, 8, 4);
  ASSERT_NE(image, nullptr);
  image->frame = 5;
  image->last_frame = 9;
  Qv_ImageLock lock{};
  lock.image = image, lock.layer = nullptr, lock.frame = 7;
  lock.x1 = 0, lock.x2 = 7, lock.y1 = 0, lock.y2 = 3;
  ASSERT_TRUE(Qv_GetImageDataBelowLayer(&lock));
  EXPECT_EQ(lock.rows_r, image->data_r);
  Qv_FreeImageLock(&lock);
  EXPECT_EQ(lock.frame, 5u);
  Qv_CleanupImageLock(&lock);
}

TEST_F(BelowRead, PaintLayerBoundingBox) {
  Qv_Image *image = Background(24, 20, 16);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 20, 16, 8));
  ASSERT_NE(layer, nullptr);
  LONG x = -1, y = -1, w = -1, h = -1;
  EXPECT_EQ(Qv__GetPaintLayerBoundingBox(layer, &x, &y, &w, &h), 0u);
  EXPECT_EQ(x | y | w | h, 0);
  Qv_ModifiedLayer(layer, 4, 0, 6, 0);
  Qv_ModifiedLayer(layer, 2, 10, 19, 10);
  EXPECT_EQ(Qv__GetPaintLayerBoundingBox(layer, &x, &y, &w, &h), 18u * 11u);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 18);
  EXPECT_EQ(h, 11);
}

TEST_F(BelowRead, CommittingPendingSettings) {
  Qv_Image *image = Background(24, 8, 4);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 4, 8));
  ASSERT_NE(layer, nullptr);
  const ULONG old_mode = standin::NewPaintMode();
  const ULONG new_mode = NewMode();
  layer->mode = old_mode;
  std::strcpy(layer->mode_name, "Old");
  layer->pending_mode = new_mode;
  std::strcpy(layer->pending_mode_name, "New");
  layer->pending_colour[0] = 33;
  layer->pending_fcolour[2] = 0.25f;
  layer->needs_fixing = 3;
  Qv_DoLayerDoesntNeedsFixing(layer);
  EXPECT_EQ(layer->mode, new_mode);
  EXPECT_STREQ(layer->mode_name, "New");
  EXPECT_EQ(layer->pending_mode, 0u);
  EXPECT_EQ(Qv_GetObjectInstance(old_mode), nullptr);  // disposed
  EXPECT_EQ(layer->colour[0], 33);
  EXPECT_EQ(layer->fcolour[2], 0.25f);
  EXPECT_EQ(layer->needs_fixing, 0u);
  layer->mode = 0;  // the fixture disposes the mode
  Qv_DoLayerDoesntNeedsFixing(nullptr);
}

}  // namespace
}  // namespace composetest
