// Dirty spans of layers and the hold on notices.
#include <gtest/gtest.h>

#include "Vls/lib/record/image.h"
#include "image_testutil.h"

using imgtest::BareRecord;

namespace {

// An 8-bit layer of 50 x 20 pixels; the base's destructor frees its planes and record when a test
// ends.
struct PaintLayer : BareRecord {
  PaintLayer() : BareRecord(QvImageKind_PaintLayer) {
    EXPECT_NE(Qv_AllocImage(image, 50, 20, 8, 0), nullptr);
  }
  // An unmarked row holds an inverted span, first 49 (width less one) and last 0, so the minimum
  // and maximum with a first mark of 5 to 9 give exactly 5 to 9.
  bool Untouched(LONG y) const { return image->span_first[y] == 49 && image->span_last[y] == 0; }
};

TEST(ImageSpans, MarkingWidensTheRowSpan) {
  PaintLayer layer;
  Qv_ModifiedLayer(layer.get(), 5, 7, 9, 7);
  EXPECT_EQ(layer->span_first[7], 5);
  EXPECT_EQ(layer->span_last[7], 9);
  EXPECT_TRUE(layer.Untouched(6));
  EXPECT_TRUE(layer.Untouched(8));
  // A narrower mark keeps the wider span; a wider one extends it.
  Qv_ModifiedLayer(layer.get(), 6, 7, 8, 7);
  EXPECT_EQ(layer->span_first[7], 5);
  EXPECT_EQ(layer->span_last[7], 9);
  // Columns 2 to 3 do not touch 5 to 9, yet the row keeps one span, 2 to 9, which takes in the
  // unmarked column 4.
  Qv_ModifiedLayer(layer.get(), 2, 7, 3, 7);
  EXPECT_EQ(layer->span_first[7], 2);
  EXPECT_EQ(layer->span_last[7], 9);
}

TEST(ImageSpans, RectangleIsClampedToTheLayer) {
  PaintLayer layer;
  // Columns -10 to 100 become 0 to 49, and rows 18 to 30 end at 19, the last row.
  Qv_ModifiedLayer(layer.get(), -10, 18, 100, 30);
  EXPECT_EQ(layer->span_first[18], 0);
  EXPECT_EQ(layer->span_last[19], 49);
  EXPECT_TRUE(layer.Untouched(17));
}

TEST(ImageSpans, ModifiedImageDataMarksALayer) {
  PaintLayer layer;
  Qv_ModifiedImageData(layer.get(), 3, 1, 4, 2);
  EXPECT_EQ(layer->span_first[1], 3);
  EXPECT_EQ(layer->span_last[2], 4);
  Qv_ModifiedAllImageData(layer.get());
  for (LONG y = 0; y < 20; ++y) {
    EXPECT_EQ(layer->span_first[y], 0);
    EXPECT_EQ(layer->span_last[y], 49);
  }
}

TEST(ImageSpans, HeldNoticesDoNotMark) {
  PaintLayer layer;
  layer->notify_hold = 1;
  Qv_ModifiedImageData(layer.get(), 3, 1, 4, 2);
  Qv_ModifiedAllImageData(layer.get());
  for (LONG y = 0; y < 20; ++y) EXPECT_TRUE(layer.Untouched(y));
  layer->notify_hold = 0;
  // Marking works again once the hold is 0, so the untouched rows above are due to the hold.
  Qv_ModifiedImageData(layer.get(), 3, 1, 4, 1);
  EXPECT_FALSE(layer.Untouched(1));
}

}  // namespace
