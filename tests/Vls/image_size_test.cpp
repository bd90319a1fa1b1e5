// The size-change protocol (Begin, End, Abort) and the data-change notices
// that go with it.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

// The six words of every Qv_ImageDataModified fired on an object.
struct Notice {
  // Holds the address of the Qv_Image that changed, so the tests compare it with the record
  // pointer cast to IPTR.
  IPTR kind, record;
  LONG x1, y1, x2, y2;
};
// Held by Catch while it appends and by Notices while it copies.
std::mutex g_mutex;
std::vector<Notice> g_notices;

void Catch(IPTR, ULONG, ULONG, IPTR *values) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_notices.push_back({values[0], values[1], Qv_WordToLONG(values[2]), Qv_WordToLONG(values[3]),
                       Qv_WordToLONG(values[4]), Qv_WordToLONG(values[5])});
}

class ImageSize : public ImageClassFixture {
 protected:
  // The list is global and outlives a test, so without the clearing a count such as notices.size()
  // would include what an earlier test caught.
  void SetUp() override {
    ImageClassFixture::SetUp();
    g_notices.clear();
  }
  // Changes made before this call leave no notice in the list, so a test fills its planes first.
  // The ASSERT returns from this helper alone; the test itself goes on after a failure.
  static void Watch(Qv_Image *image) {
    ASSERT_NE(Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified,
                                   Qv_EveryValue, Catch, 0),
              0u);
  }
  // Hands back a copy, so a test can index the notices without holding the mutex.
  static std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_notices;
  }
};

// Two pixels share a value only if they lie at least 11 rows apart, so in the 10 x 6 and 12 x 9
// pictures used here a misplaced pixel shows. Pixel (9, 5) is 99 + 25 + 3 = 127.
UBYTE Pattern(ULONG x, ULONG y) { return UBYTE(x * 11 + y * 5 + 3); }

// A paint layer has no undo data of its own, so during a size change its undo field holds the
// previous planes, and the caller copies from there into the new ones.
TEST_F(ImageSize, PaintLayerGrows) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 10, 6, 8);
  ASSERT_NE(layer, nullptr);
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 10; ++x) layer->data_single[y][x] = Pattern(x, y);
  UBYTE **old = layer->data_single;

  ASSERT_TRUE(Qv_BeginNewImageSize(layer, 20, 8));
  EXPECT_EQ(layer->lock_depth.load(), 1u);  // returns holding the lock
  EXPECT_EQ(layer->width, 10u);             // still the old size
  EXPECT_EQ(layer->undo_single, old);       // the previous planes
  // The new 8-bit single plane has 8 picture rows and 4 more below them.
  EXPECT_EQ(Qv_ImageDataRows(layer->data_single), 12u);
  // The caller writes the new pixels from the previous ones.
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 10; ++x) layer->data_single[y + 2][x + 10] = layer->undo_single[y][x];

  // End clears undo_single, so the old pixels have to be copied out between Begin and End.
  ASSERT_TRUE(Qv_EndNewImageSize(layer, 20, 8));
  EXPECT_EQ(layer->lock_depth.load(), 0u);
  EXPECT_EQ(layer->width, 20u);
  EXPECT_EQ(layer->height, 8u);
  EXPECT_EQ(layer->undo_single, nullptr);
  // The copy moved pixels by 10 columns and 2 rows, so the old corner (9, 5) is now at (19, 7).
  EXPECT_EQ(layer->data_single[7][19], Pattern(9, 5));
  // The work lines are not separate memory but the rows just below the picture, here rows 8 and 9,
  // so they must move whenever the plane or the height changes.
  EXPECT_EQ(layer->line_a_single, layer->data_single[8]);
  EXPECT_EQ(layer->line_d, layer->data_single[9]);
  EXPECT_EQ(layer->pos.width, 20);
  EXPECT_EQ(layer->pos.height, 8);
  // The resized layer is all new content: every row is marked.
  for (ULONG y = 0; y < 8; ++y) {
    EXPECT_EQ(layer->span_first[y], 0);
    EXPECT_EQ(layer->span_last[y], 19);
  }
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageSize, ImageWithUndoIsCroppedAndCommitted) {
  Qv_Image *image = NewImage(QvImageKind_Image, 12, 9, 24);
  ASSERT_NE(image, nullptr);
  // The pattern goes into the undo planes alone, with a different offset for each channel, so the
  // result shows both that the crop reads the committed pixels and that channels are not mixed up.
  UBYTE **undo[3] = {image->undo_r, image->undo_g, image->undo_b};
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < 9; ++y)
      for (ULONG x = 0; x < 12; ++x) undo[c][y][x] = UBYTE(Pattern(x, y) + c);
  Watch(image);

  // Crop to the 5 x 4 block at (3, 2).
  ASSERT_TRUE(Qv_BeginNewImageSize(image, 5, 4));
  // Unlike a layer's, these undo planes are real undo data: Begin leaves them in place at the old
  // size as the source for the crop.
  EXPECT_EQ(image->undo_r, undo[0]);  // committed pixels stay where they were
  // Red gets height + 4 rows and green height + 2, which for a height of 4 is 8 and 6.
  EXPECT_EQ(Qv_ImageDataRows(image->data_r), 8u);
  EXPECT_EQ(Qv_ImageDataRows(image->data_g), 6u);
  // The source rectangle includes both corners: columns 3 to 7 and rows 2 to 5 make the 5 x 4
  // block, put down at (0, 0).
  Qv_CopyUndoToImageData(image, 3, 2, 7, 5, 0, 0);
  ASSERT_TRUE(Qv_EndNewImageSize(image, 5, 4));

  EXPECT_EQ(image->width, 5u);
  EXPECT_EQ(image->height, 4u);
  EXPECT_EQ(image->lock_depth.load(), 0u);
  // End builds undo planes of exactly the new height, without the extra rows the data planes have.
  EXPECT_EQ(Qv_ImageDataRows(image->undo_b), 4u);
  EXPECT_NE(image->rgb_line, nullptr);
  // The new size is committed: undo data equals image data.
  for (ULONG y = 0; y < 4; ++y)
    for (ULONG x = 0; x < 5; ++x) {
      // Pixel (0, 0) comes from (3, 2): 33 + 10 + 3 = 46, plus 1 for green, gives 47.
      EXPECT_EQ(image->data_g[y][x], UBYTE(Pattern(x + 3, y + 2) + 1));
      EXPECT_EQ(image->undo_g[y][x], image->data_g[y][x]);
    }
  // Views hear of the new format with the whole new image.
  const std::vector<Notice> notices = Notices();
  // Begin, the copy and End together fire a single notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, QvModified_Format);
  EXPECT_EQ(notices[0].record, reinterpret_cast<IPTR>(image));
  EXPECT_EQ(notices[0].x1, 0);
  EXPECT_EQ(notices[0].y1, 0);
  EXPECT_EQ(notices[0].x2, 4);
  EXPECT_EQ(notices[0].y2, 3);
  Qv_DisposeImageObject(image);
}

// With no undo data to rebuild from, Abort has to put the old planes themselves back, so the test
// compares pointers as well as a pixel.
TEST_F(ImageSize, AbortWithoutUndoRestoresTheExactPlanes) {
  Qv_Image *image = NewImage(QvImageKind_Image, 7, 5, 96, QvImageFlag_NoUndo);
  ASSERT_NE(image, nullptr);
  float **red = image->fdata_r, **blue = image->fdata_b;
  red[4][6] = 0.25f;
  ASSERT_TRUE(Qv_BeginNewImageSize(image, 30, 30));
  EXPECT_NE(image->fdata_r, red);
  EXPECT_TRUE(Qv_AbortNewImageSize(image));
  EXPECT_EQ(image->fdata_r, red);
  EXPECT_EQ(image->fdata_b, blue);
  EXPECT_EQ(image->fundo_r, nullptr);
  EXPECT_FLOAT_EQ(image->fdata_r[4][6], 0.25f);
  // The work line points into the restored plane again, at the first row below the 5 picture rows.
  EXPECT_EQ(image->fline_a_r, red[5]);
  EXPECT_EQ(image->width, 7u);
  EXPECT_EQ(image->lock_depth.load(), 0u);
  // Abort without a size change under way changes nothing.
  EXPECT_FALSE(Qv_AbortNewImageSize(image));
  Qv_DisposeImageObject(image);
}

TEST_F(ImageSize, AbortWithUndoRebuildsFromTheUndoData) {
  Qv_Image *image = NewImage(QvImageKind_Image, 6, 4, 8);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Qv_ImageDataRows(image->undo_single), 5u);  // height + 1 at allocation
  // Written to the undo plane alone, so a 77 in the image data after Abort can only have come from
  // there.
  image->undo_single[3][5] = 77;
  ASSERT_TRUE(Qv_BeginNewImageSize(image, 2, 2));
  ASSERT_TRUE(Qv_AbortNewImageSize(image));
  EXPECT_EQ(image->width, 6u);
  EXPECT_EQ(image->data_single[3][5], 77);
  EXPECT_EQ(Qv_ImageDataRows(image->data_single), 6u);  // height + 2 after a size change
  EXPECT_EQ(image->line_d, image->data_single[5]);
  EXPECT_EQ(image->lock_depth.load(), 0u);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageSize, AbortOfAPaintLayerRollsBack) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 9, 3, 32);
  ASSERT_NE(layer, nullptr);
  float **plane = layer->fdata_single;
  plane[2][8] = 3.5f;
  ASSERT_TRUE(Qv_BeginNewImageSize(layer, 4, 4));
  EXPECT_EQ(Qv_ImageDataRows(layer->fdata_single), 6u);  // float single: height + 2
  ASSERT_TRUE(Qv_AbortNewImageSize(layer));
  EXPECT_EQ(layer->fdata_single, plane);
  EXPECT_FLOAT_EQ(layer->fdata_single[2][8], 3.5f);
  EXPECT_EQ(layer->fundo_single, nullptr);
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageSize, RefusedSizesLeaveTheRecordUnlocked) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 9, 3, 8);
  ASSERT_NE(layer, nullptr);
  UBYTE **plane = layer->data_single;
  EXPECT_FALSE(Qv_BeginNewImageSize(layer, 0, 3));
  // At one byte a pixel this is 90 billion bytes, more than the 16 GiB plane the size check
  // already turns down.
  EXPECT_FALSE(Qv_BeginNewImageSize(layer, 300000, 300000));
  // A Begin that fails holds no lock, so its caller owes neither End nor Abort.
  EXPECT_EQ(layer->lock_depth.load(), 0u);
  EXPECT_EQ(layer->data_single, plane);
  // End without Begin does nothing.
  EXPECT_FALSE(Qv_EndNewImageSize(layer, 4, 4));
  EXPECT_EQ(layer->width, 9u);
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageSize, NoticesCarryKindRecordAndClampedRectangle) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 30, 20, 8);
  ASSERT_NE(layer, nullptr);
  Watch(layer);
  // For a width of 30 the columns -4 to 40 are cut to 0 to 29; rows 5 to 6 already fit.
  Qv_ModifiedImageData(layer, -4, 5, 40, 6);
  Qv_ModifiedAllImageData(layer);
  Qv_ModifiedImageFormat(layer);
  // While this is nonzero, notices are dropped and not queued: the count is still three after it
  // goes back to 0.
  layer->notify_hold = 1;
  Qv_ModifiedImageData(layer, 1, 1, 2, 2);
  Qv_ModifiedImageFormat(layer);
  layer->notify_hold = 0;
  const std::vector<Notice> n = Notices();
  ASSERT_EQ(n.size(), 3u);
  const IPTR record = reinterpret_cast<IPTR>(layer);
  EXPECT_EQ(n[0].kind, QvModified_Rect);
  EXPECT_EQ(n[0].record, record);
  EXPECT_EQ(n[0].x1, 0);
  EXPECT_EQ(n[0].y1, 5);
  EXPECT_EQ(n[0].x2, 29);
  EXPECT_EQ(n[0].y2, 6);
  EXPECT_EQ(n[1].kind, QvModified_All);
  EXPECT_EQ(n[1].x2, 29);
  EXPECT_EQ(n[1].y2, 19);
  EXPECT_EQ(n[2].kind, QvModified_Format);
  // The format notice leaves the spans alone; the others marked rows 0..19.
  EXPECT_EQ(layer->span_first[10], 0);
  Qv_DisposeImageObject(layer);
}

}  // namespace

namespace {

using ImageCopy = imgtest::ImageClassFixture;

TEST_F(ImageCopy, FullCopyKeepsDataUndoAndLayers) {
  Qv_Image *image = NewImage(QvImageKind_Image, 6, 5, 24);
  ASSERT_NE(image, nullptr);
  // Undo and data differ on purpose, so the value found in the copy tells which of them it was
  // built from.
  image->undo_b[4][5] = 40;
  image->data_b[4][5] = 90;
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 6, 5, 8));
  ASSERT_NE(layer, nullptr);
  layer->data_single[2][3] = 200;
  // Marks column 3 of row 2 in the layer's spans, which the copy is expected to carry over.
  Qv_ModifiedLayer(layer, 3, 2, 3, 2);
  layer->opacity[QvOpacity_Overall] = 100;

  Qv_Image *copy = Qv__CopyImage(image, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(image->lock_depth.load(), 0u);
  // The copy is composited whole: row 4 has a visible layer, so its data
  // is rebuilt from the undo data.
  EXPECT_EQ(copy->data_b[4][5], 40);
  EXPECT_EQ(copy->undo_b[4][5], 40);
  Qv_Image *layer_copy = first_layer(copy);
  ASSERT_NE(layer_copy, nullptr);
  EXPECT_NE(layer_copy, layer);
  // The copied layer must point at the new image; a link left to the source would dangle once that
  // is disposed of.
  EXPECT_EQ(layer_copy->root, copy);
  EXPECT_EQ(layer_copy->owner, copy);
  EXPECT_EQ(copy->current_layer, layer_copy);
  EXPECT_EQ(layer_copy->data_single[2][3], 200);
  EXPECT_EQ(layer_copy->span_first[2], 3);
  EXPECT_EQ(layer_copy->opacity[QvOpacity_Overall], 100);
  EXPECT_EQ(first_image(Qv_ImageBase), copy);  // a full copy is listed
  Qv_DisposeImageObject(copy);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageCopy, QuickCopyHasNoUndoAndNoModeNames) {
  Qv_Image *image = NewImage(QvImageKind_Image, 6, 5, 96);
  ASSERT_NE(image, nullptr);
  image->fundo_g[1][1] = 0.5f;   // committed
  image->fdata_g[1][1] = 0.75f;  // composite
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 6, 5, 8));
  ASSERT_NE(layer, nullptr);
  // Set so that the empty name in the copy proves it was left out and not merely never there.
  std::strcpy(layer->mode_name, "Paint");

  Qv_Image *copy = Qv__CopyImage(image, QvCopy_Quick);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->fundo_r, nullptr);
  EXPECT_FLOAT_EQ(copy->fdata_g[1][1], 0.5f);  // the committed pixels
  ASSERT_NE(first_layer(copy), nullptr);
  EXPECT_EQ(first_layer(copy)->mode_name[0], '\0');
  // The source image is still alive here, so an empty list shows that NewImage does not list its
  // images either.
  EXPECT_EQ(first_image(Qv_ImageBase), nullptr);  // a quick copy is not listed
  // Size and depth are carried over, but no planes are allocated, so the data pointers of such a
  // copy must not be followed.
  Qv_Image *bare = Qv__CopyImage(image, QvCopy_SizeOnly | QvCopy_NoLayers);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->width, 6u);
  EXPECT_EQ(bare->depth, 96u);
  EXPECT_EQ(bare->fdata_r, nullptr);
  EXPECT_EQ(first_layer(bare), nullptr);
  Qv_DisposeImageObject(bare);
  Qv_DisposeImageObject(copy);
  Qv_DisposeImageObject(image);
}

}  // namespace
