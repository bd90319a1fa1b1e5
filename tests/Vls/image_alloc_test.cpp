// Sizing records: plane sets per depth and kind, row counts, scratch lines,
// start values, and the flags that skip or add planes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Vls/lib/record/image.h"
#include "qvio/qvio_buffer.h"
#include "image_testutil.h"

using imgtest::Addr;
using imgtest::BareRecord;

namespace {

// Rows of a plane from its row pointers: consecutive rows are one stride apart.
void ExpectPlane(const void *plane, ULONG rows, ULONG stride) {
  // A fatal assertion in a void helper leaves only the helper, so the calling test carries on
  // after a null plane. The return still matters here, because the lines below read through the
  // pointer.
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(Qv_ImageDataRows(plane), rows);
  auto *const *row = static_cast<UBYTE *const *>(plane);
  for (ULONG y = 0; y < rows; ++y) {
    // Each row must start on a 64-byte boundary. As the rows sit one stride apart, this holds only
    // when the stride is a multiple of 64 too.
    EXPECT_EQ(Addr(row[y]) % 64, 0u);
    EXPECT_EQ(Addr(row[y]), Addr(row[0]) + y * stride);
  }
}

// At height 1 the red plane has height + 4 rows, green and blue height + 2. All three lend rows 1
// and 2 to line_a and line_b, but line_c and line_d come from red alone, in rows 3 and 4. One
// pixel still takes a full 64-byte stride.
TEST(ImageAlloc, TinyColourImageLayerGetsSpareRows) {
  BareRecord layer(QvImageKind_ImageLayer);
  ASSERT_EQ(Qv_AllocImage(layer.get(), 1, 1, 24, 0), layer.get());
  ExpectPlane(layer->data_r, 5, 64);
  ExpectPlane(layer->data_g, 3, 64);
  ExpectPlane(layer->data_b, 3, 64);
  // An image layer keeps undo planes of exactly height rows.
  ExpectPlane(layer->undo_r, 1, 64);
  ExpectPlane(layer->undo_g, 1, 64);
  ExpectPlane(layer->undo_b, 1, 64);
  EXPECT_NE(layer->rgb_line, nullptr);
  EXPECT_EQ(layer->fdata_r, nullptr);
  // Scratch lines in the spare rows (height 1).
  EXPECT_EQ(layer->line_a_r, layer->data_r[1]);
  EXPECT_EQ(layer->line_a_g, layer->data_g[1]);
  EXPECT_EQ(layer->line_a_b, layer->data_b[1]);
  EXPECT_EQ(layer->line_b_r, layer->data_r[2]);
  EXPECT_EQ(layer->line_b_g, layer->data_g[2]);
  EXPECT_EQ(layer->line_b_b, layer->data_b[2]);
  EXPECT_EQ(layer->line_c, layer->data_r[3]);
  EXPECT_EQ(layer->line_d, layer->data_r[4]);
}

struct KindDepthCase {
  ULONG kind, depth, width, height;
  bool data_colour, undo;  // which planes are expected
};

TEST(ImageAlloc, PlaneSetsFollowKindAndDepth) {
  const KindDepthCase cases[] = {
      {QvImageKind_PaintLayer, 8, 100, 20, false, false},
      {QvImageKind_PaintLayer, 32, 100, 20, false, false},
      {QvImageKind_PaintLayer, 24, 70, 9, true, false},
      {QvImageKind_ImageLayer, 96, 17, 6, true, true},
      {QvImageKind_ImageLayer, 8, 17, 6, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " depth " << c.depth);
    BareRecord r(c.kind);
    ASSERT_NE(Qv_AllocImage(r.get(), c.width, c.height, c.depth, 0), nullptr);
    // Depths 32 and 96 keep 4-byte samples in the fdata planes, the other depths in this table
    // single bytes in the data planes.
    const bool is_float = c.depth == 32 || c.depth == 96;
    const ULONG bytes = is_float ? 4 : 1;
    // Rounds the row up to whole 64-byte units: 70 bytes give 133 / 64 = 2 units, so 128, and 17
    // floats (68 bytes) also give 128.
    const ULONG stride = (c.width * bytes + 63) / 64 * 64;
    // The cast gives both arms of the conditional a common type, as float and byte row tables have
    // none of their own.
    const void *red = is_float ? static_cast<void *>(r->fdata_r) : r->data_r;
    const void *single = is_float ? static_cast<void *>(r->fdata_single) : r->data_single;
    const void *undo_red = is_float ? static_cast<void *>(r->fundo_r) : r->undo_r;
    if (c.data_colour) {
      ExpectPlane(red, c.height + 4, stride);
      EXPECT_EQ(single, nullptr);
      EXPECT_NE(r->rgb_line, nullptr);
    } else {
      ExpectPlane(single, c.height + 4, stride);
      EXPECT_EQ(red, nullptr);
      EXPECT_EQ(r->rgb_line, nullptr);
    }
    if (c.undo) ExpectPlane(undo_red, c.height, stride);
    else EXPECT_EQ(undo_red, nullptr);
    // Layers get span tables, every row empty.
    ASSERT_NE(r->span_first, nullptr);
    for (ULONG y = 0; y < c.height; ++y) {
      // An empty row has its first column at the right edge and its last at 0, for example 99 and
      // 0 at width 100, so first lies beyond last.
      EXPECT_EQ(r->span_first[y], LONG(c.width) - 1);
      EXPECT_EQ(r->span_last[y], 0);
    }
  }
}

// Scratch lines follow the image rows, here from row 4. A single plane uses rows 4 and 5 for lines
// a and d, while a colour record places a, b, c and d in rows 4 to 7.
TEST(ImageAlloc, FloatSingleScratchLines) {
  BareRecord r(QvImageKind_PaintLayer);
  ASSERT_NE(Qv_AllocImage(r.get(), 10, 4, 32, 0), nullptr);
  EXPECT_EQ(r->fline_a_single, r->fdata_single[4]);
  EXPECT_EQ(r->fline_d, r->fdata_single[5]);
  BareRecord c(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(c.get(), 10, 4, 96, 0), nullptr);
  EXPECT_EQ(c->fline_a_r, c->fdata_r[4]);
  EXPECT_EQ(c->fline_b_b, c->fdata_b[5]);
  EXPECT_EQ(c->fline_c, c->fdata_r[6]);
  EXPECT_EQ(c->fline_d, c->fdata_r[7]);
}

TEST(ImageAlloc, StartValues) {
  BareRecord r(QvImageKind_PaintLayer);
  r->opacity[QvOpacity_Overall] = 100;  // kept: only a zero overall opacity is replaced
  r->opacity[QvOpacity_Red] = 5;
  ASSERT_NE(Qv_AllocImage(r.get(), 8, 8, 8, QvImageFlag_Spans), nullptr);
  EXPECT_EQ(r->opacity[QvOpacity_Overall], 100);
  // Slot 0 is the overall opacity checked above. The other slots are set to 256 whatever they
  // held, so the 5 put in red is lost.
  for (ULONG i = 1; i < QvOpacity_Count; ++i) EXPECT_EQ(r->opacity[i], 256);
  EXPECT_EQ(r->vignette_size, 30u);
  EXPECT_EQ(r->vignette_softness, 50u);
  EXPECT_EQ(r->flags, QvImageFlag_Spans | QvImageFlag_Allocated);
  EXPECT_FLOAT_EQ(r->dpi, 72.0f);
}

TEST(ImageAlloc, AddingUndoPlanesKeepsImageData) {
  BareRecord r(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(r.get(), 30, 10, 24, QvImageFlag_NoUndo), nullptr);
  EXPECT_EQ(r->undo_r, nullptr);
  UBYTE **red = r->data_r, **green = r->data_g;
  red[3][7] = 99;
  // Same size and depth, but without NoUndo: the call must add the missing undo planes and leave
  // the existing row tables and pixels in place, since callers may hold those pointers.
  ASSERT_NE(Qv_AllocImage(r.get(), 30, 10, 24, QvImageFlag_OwnData), nullptr);
  EXPECT_EQ(r->data_r, red);
  EXPECT_EQ(r->data_g, green);
  EXPECT_EQ(r->data_r[3][7], 99);
  ExpectPlane(r->undo_r, 10, 64);
}

TEST(ImageAlloc, SizesBeyondTheLimitsAllocateNothing) {
  // 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic, so a test of the product alone
  // could let it through.
  const ULONG sizes[][2] = {{0, 10}, {10, 0}, {65536, 65536}, {QV_IMAGE_MAX_SIDE + 1, 1}};
  for (const auto &s : sizes) {
    BareRecord r(QvImageKind_PaintLayer);
    EXPECT_EQ(Qv_AllocImage(r.get(), s[0], s[1], 96, 0), nullptr);
    EXPECT_EQ(r->fdata_r, nullptr);
    EXPECT_EQ(r->span_first, nullptr);
    EXPECT_EQ(r->flags, 0u);
  }
}

// A non-null result does not prove that planes exist: depth 16 returns the record with none, so
// the plane pointers must be checked before use.
TEST(ImageAlloc, OtherDepthAllocatesNothingAndSucceeds) {
  BareRecord r(QvImageKind_PaintLayer);
  EXPECT_NE(Qv_AllocImage(r.get(), 4, 4, 16, 0), nullptr);
  EXPECT_EQ(r->data_single, nullptr);
  EXPECT_EQ(r->fdata_single, nullptr);
}

TEST(ImageAlloc, DeallocFreesEverythingAndClearsFlags) {
  BareRecord r(QvImageKind_ImageLayer);
  ASSERT_NE(Qv_AllocImage(r.get(), 5, 5, 96, 0), nullptr);
  // Owned blocks go with the data (the sanitizer reports any left behind).
  r->iptc = static_cast<IPTCInfo *>(std::calloc(1, sizeof(IPTCInfo)));
  r->tone_buffer = static_cast<UBYTE *>(std::calloc(768, 1));
  r->texture_name = static_cast<char *>(std::calloc(260, 1));
  Qv_DeallocImage(r.get());
  EXPECT_EQ(r->fdata_r, nullptr);
  EXPECT_EQ(r->fundo_r, nullptr);
  EXPECT_EQ(r->rgb_line, nullptr);
  EXPECT_EQ(r->span_first, nullptr);
  // This pointed into a row of fdata_r and would dangle if it outlived the plane.
  EXPECT_EQ(r->fline_a_r, nullptr);
  EXPECT_EQ(r->iptc, nullptr);
  EXPECT_EQ(r->tone_buffer, nullptr);
  EXPECT_EQ(r->flags, 0u);
}

TEST(ImageAlloc, ResetAndMovePlacement) {
  BareRecord r(QvImageKind_PaintLayer);
  r->width = 40, r->height = 30;
  Qv_ImagePos pos{};
  pos.x = 10, pos.y = 20;
  pos.flags = QV_IMAGEPOS_PROJECTIVE;
  // Reset keeps x and y, takes the size from the record and clears the projective flag. Box and
  // corners restart at 0,0 rather than at x,y, and end on the last pixel: 40 x 30 gives 39,29.
  Qv_ResetImagePos(r.get(), &pos);
  EXPECT_EQ(pos.x, 10);
  EXPECT_EQ(pos.y, 20);
  EXPECT_EQ(pos.width, 40);
  EXPECT_EQ(pos.image_height, 30);
  EXPECT_EQ(pos.bbox[2], 39);
  EXPECT_EQ(pos.corners[6], 39);
  EXPECT_EQ(pos.corners[7], 29);
  EXPECT_EQ(pos.flags & QV_IMAGEPOS_PROJECTIVE, 0u);

  Qv_MoveImagePos(r.get(), &pos, 15, 18);  // moves by (5, -2)
  EXPECT_EQ(pos.x, 15);
  EXPECT_EQ(pos.y, 18);
  // The move shifts box and corners by the change in x and y: left 0 + 5 = 5, bottom 29 - 2 = 27,
  // far corner 39 + 5 = 44.
  EXPECT_EQ(pos.bbox[0], 5);
  EXPECT_EQ(pos.bbox[1], -2);
  EXPECT_EQ(pos.bbox[3], 27);
  EXPECT_EQ(pos.corners[0], 5);
  EXPECT_EQ(pos.corners[3], -2);
  EXPECT_EQ(pos.corners[6], 44);
}

}  // namespace
