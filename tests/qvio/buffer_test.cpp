// Image buffers: allocation under the size policy, layers, conversion and
// the pixel copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vls/lib/record/imageplanes.h"
#include "qvio/qvio.h"

namespace {

// Frees through the library, so a buffer goes away on every exit from a test, including the early
// return of a failed ASSERT.
struct BufferDeleter {
  void operator()(QVIO_ImageBuffer *b) const { QVIO_FreeBuffer(b); }
};
using BufferPtr = std::unique_ptr<QVIO_ImageBuffer, BufferDeleter>;

// Takes the stride last so that most callers can leave it out: 0 asks for the one the library
// works out. QVIO_AllocBuffer itself wants it before the type.
BufferPtr Alloc(ULONG w, ULONG h, ULONG depth, ULONG type, ULONG bpr = 0) {
  return BufferPtr(QVIO_AllocBuffer(w, h, depth, bpr, type, 0));
}

// The stride covers one row of one plane and is rounded up. A chunky row of 30 RGB pixels needs 90
// bytes and gets 128; 16 floats fill 64 bytes exactly and stay there, while 17 need 68 and get
// 128. Bitplanes round to 4 bytes instead: 17 bits take 4.
TEST(BufferAlloc, StrideAndRowsFollowTheType) {
  struct Case {
    ULONG width, type, depth, bpr;
  } cases[] = {
      {10, QVIO_BUF_RGB8PLANAR, 24, 64}, {30, QVIO_BUF_RGB8, 24, 128},  {17, QVIO_BUF_BITPLANES, 4, 4},
      {65, QVIO_BUF_GREY8, 8, 128},      {16, QVIO_BUF_RGBFLOAT, 96, 64}, {17, QVIO_BUF_FLOAT, 32, 128},
      {20, QVIO_BUF_RGBA8, 32, 128},     {5, QVIO_BUF_CLUT8, 8, 64},    {3, QVIO_BUF_RGBA8PLANAR, 32, 64},
  };
  for (const Case &c : cases) {
    BufferPtr b = Alloc(c.width, 7, c.depth, c.type);
    ASSERT_TRUE(b) << c.type;
    EXPECT_EQ(b->bytes_per_row, c.bpr) << c.type;
    EXPECT_TRUE(IsListEmpty(&b->layers));
  }
  BufferPtr planar = Alloc(10, 7, 24, QVIO_BUF_RGB8PLANAR);
  EXPECT_EQ(Qv_ImageDataRows(planar->plane_handles[0]), 11u);  // spare rows for the image core
  EXPECT_EQ(Qv_ImageDataRows(planar->plane_handles[1]), 9u);
  EXPECT_EQ(planar->green, planar->plane_handles[1][0]);
  BufferPtr bits = Alloc(17, 7, 3, QVIO_BUF_BITPLANES);
  // The bitplanes lie one after another in a single block. Each takes 7 rows of 4 bytes, 28 in
  // all, so plane 2 starts 56 bytes after plane 0.
  EXPECT_EQ(bits->planes[2] - bits->planes[0], 2 * 7 * 4);
}

TEST(BufferAlloc, SizePolicyRefusesWhatTheImageCoreRefuses) {
  const struct {
    ULONG w, h, depth, type, bpr;
  } refused[] = {
      {0, 10, 24, QVIO_BUF_RGB8PLANAR, 0},
      {10, 0, 24, QVIO_BUF_RGB8PLANAR, 0},
      {QV_IMAGE_MAX_SIDE + 1, 1, 24, QVIO_BUF_RGB8PLANAR, 0},
      {200000, 200000, 96, QVIO_BUF_RGBFLOAT, 0},          // each float plane past the plane limit
      {0xFFFFFFF0u, 0xFFFFFFF0u, 24, QVIO_BUF_RGB8, 0},   // products that wrap in 32 bits
      {100, 10, 24, QVIO_BUF_RGB8, 200},                  // a stride shorter than a row
      {10, 10, 33, QVIO_BUF_BITPLANES, 0},                // more planes than the record holds
      {10, 10, 8, 2, 0},                                  // no such type
  };
  // Each size goes both to the check and to the allocator, because a caller may fill in a record
  // by hand and never ask the check. In the stride case, 100 RGB pixels need 300 bytes and 200 are
  // offered.
  for (const auto &r : refused) {
    EXPECT_EQ(QVIO_CheckBufferSize(r.w, r.h, r.depth, r.type, r.bpr), 0u) << r.w << "x" << r.h;
    QVIO_ImageBuffer b{};
    b.width = r.w, b.height = r.h, b.depth = r.depth, b.type = r.type, b.bytes_per_row = r.bpr;
    // A refusal must leave the record without memory, neither a chunky block nor a first plane.
    EXPECT_EQ(QVIO_AllocBufferMem(&b), 0u);
    EXPECT_EQ(b.chunky, nullptr);
    EXPECT_EQ(b.plane_handles[0], nullptr);
  }
  // The limit itself is still allowed; the table above refuses one more.
  EXPECT_EQ(QVIO_CheckBufferSize(QV_IMAGE_MAX_SIDE, 1, 24, QVIO_BUF_RGB8PLANAR, 0), 1u);
}

TEST(BufferLayers, KindsAndMasks) {
  BufferPtr parent = Alloc(8, 8, 24, QVIO_BUF_RGB8PLANAR);
  // The kind decides about the mask: 1 gives a layer without one, 2 a layer with one, and 3 is
  // refused.
  QVIO_ImageBuffer *plain = QVIO_AddLayer(parent.get(), 4, 4, 8, QVIO_BUF_GREY8, 1, 0);
  QVIO_ImageBuffer *masked = QVIO_AddLayer(parent.get(), 4, 4, 96, QVIO_BUF_RGBFLOAT, 2, 0);
  ASSERT_TRUE(plain && masked);
  EXPECT_EQ(plain->mask, nullptr);
  ASSERT_NE(masked->mask, nullptr);
  // The mask follows the sample format of its layer, so a float layer gets a float mask.
  EXPECT_EQ(masked->mask->type, QVIO_BUF_FLOAT);
  EXPECT_EQ(masked->layer_kind, 2u);
  EXPECT_EQ(QVIO_AddLayer(parent.get(), 4, 4, 8, QVIO_BUF_GREY8, 3, 0), nullptr);
  // The casts hold only while the list node is the first member of the buffer record. Being made
  // after the refused layer, these two checks also show that it was not linked in: the list still
  // ends with the masked one.
  EXPECT_EQ(reinterpret_cast<QVIO_ImageBuffer *>(parent->layers.lh_Head), plain);
  EXPECT_EQ(reinterpret_cast<QVIO_ImageBuffer *>(parent->layers.lh_TailPred), masked);
  QVIO_FreeBuffer(nullptr);
  QVIO_FreeIPTC(nullptr);
}

TEST(BufferConvert, EverySourceBecomesPlanarRGB) {
  BufferPtr four = Alloc(3, 2, 32, QVIO_BUF_RGBA8PLANAR);
  // Pixel 1 gets four different values, so a swapped channel would show. The alpha of 40 has no
  // place in the result.
  four->red4[1] = 10, four->green4[1] = 20, four->blue4[1] = 30, four->alpha4[1] = 40;
  BufferPtr a(QVIO_ConvertBufferFormat(four.get(), QVIO_BUF_RGB8PLANAR));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->red[1], 10);
  EXPECT_EQ(a->green[1], 20);
  EXPECT_EQ(a->blue[1], 30);

  BufferPtr clut = Alloc(3, 2, 8, QVIO_BUF_CLUT8);
  // Palette entries keep red in the lowest byte: 0x030201 is red 1, green 2, blue 3.
  clut->palette[5] = 0x030201;
  // Row 1, column 2. Source and result are each indexed with their own stride.
  clut->clut[clut->bytes_per_row + 2] = 5;
  BufferPtr b(QVIO_ConvertBufferFormat(clut.get(), QVIO_BUF_RGB8PLANAR));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->red[b->bytes_per_row + 2], 1);
  EXPECT_EQ(b->blue[b->bytes_per_row + 2], 3);

  // Two bitplanes, 16 pixels: pixel 0 has both bits, pixel 1 only plane 1.
  BufferPtr bits = Alloc(16, 1, 2, QVIO_BUF_BITPLANES);
  // The highest bit is the leftmost pixel, and plane n supplies bit n of the palette index. With
  // 0x80 and 0xC0, pixel 0 has index 1 + 2 = 3, which is red, and pixel 1 has index 2, which is
  // green.
  bits->planes[0][0] = 0x80;
  bits->planes[1][0] = 0xC0;
  bits->palette[3] = 0x0000FF;
  bits->palette[2] = 0x00FF00;
  BufferPtr c(QVIO_ConvertBufferFormat(bits.get(), QVIO_BUF_RGB8PLANAR));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->red[0], 255);
  EXPECT_EQ(c->green[1], 255);

  // Sixteen planes cannot fill the blue third: refused, not read past.
  BufferPtr deep = Alloc(16, 1, 16, QVIO_BUF_BITPLANES);
  EXPECT_EQ(QVIO_ConvertBufferFormat(deep.get(), QVIO_BUF_RGB8PLANAR), nullptr);
  EXPECT_EQ(QVIO_ConvertBufferFormat(four.get(), QVIO_BUF_RGB8), nullptr);
}

TEST(BufferData, StoreAndFetchRoundTrips) {
  BufferPtr rgb = Alloc(4, 3, 24, QVIO_BUF_RGB8PLANAR);
  const UBYTE px[4] = {1, 2, 3, 9};
  struct Case {
    ULONG format;
    std::vector<UBYTE> in;
    UBYTE r, g, b;
  } cases[] = {
      {QVIO_PIX_RGB24, {1, 2, 3}, 1, 2, 3},     {QVIO_PIX_BGR24, {1, 2, 3}, 3, 2, 1},
      {QVIO_PIX_RGBX32, {1, 2, 3, 9}, 1, 2, 3}, {QVIO_PIX_BGRX32, {1, 2, 3, 9}, 3, 2, 1},
      {QVIO_PIX_XBGR32, {9, 3, 2, 1}, 1, 2, 3}, {QVIO_PIX_GREY8, {7}, 7, 7, 7},
      {QVIO_PIX_RGB565, {0xE0, 0x07}, 0, 255, 0},
  };
  for (const Case &c : cases) {
    // Stores one pixel at column 1, row 2. The vectors hold just that pixel, so the stride of 8
    // must not make the call read further. The 5-6-5 bytes E0 07 are low byte first: 0x07E0 has
    // all six green bits set, which widen to 255.
    ASSERT_EQ(QVIO_SetBufferData(rgb.get(), 1, 2, 1, 1, 8, c.format, c.in.data()), 1u) << c.format;
    const ULONG at = 2 * rgb->bytes_per_row + 1;
    EXPECT_EQ(rgb->red[at], c.r) << c.format;
    EXPECT_EQ(rgb->green[at], c.g) << c.format;
    EXPECT_EQ(rgb->blue[at], c.b) << c.format;
  }
  UBYTE out[4] = {0, 0, 0, 0xAA};
  ASSERT_EQ(QVIO_SetBufferData(rgb.get(), 0, 0, 1, 1, 4, QVIO_PIX_RGB24, px), 1u);
  ASSERT_EQ(QVIO_GetBufferData(rgb.get(), 0, 0, 1, 1, 4, QVIO_PIX_RGBX32, out), 1u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[3], 0xAA);  // the fourth byte is not written
  ASSERT_EQ(QVIO_GetBufferData(rgb.get(), 0, 0, 1, 1, 4, QVIO_PIX_RGBA32, out), 1u);
  EXPECT_EQ(out[3], 255);  // no source image: opaque

  BufferPtr grey = Alloc(4, 3, 8, QVIO_BUF_GREY8);
  // A grey buffer does not take RGB pixels: the call answers 0 and the buffer keeps its zero.
  EXPECT_EQ(QVIO_SetBufferData(grey.get(), 0, 0, 1, 1, 4, QVIO_PIX_RGB24, px), 0u);
  EXPECT_EQ(grey->grey[0], 0);
}

// The interleaved hand-overs decoders and encoders use, over widths that
// end inside and after the wide steps and rectangles that start mid-row:
// every pixel lands in its plane, nothing beside the rectangle changes,
// and fetching gives the pixels back.
TEST(BufferData, InterleavedRowsSplitAndMergeAtEveryWidth) {
  for (ULONG width : {1u, 3u, 4u, 15u, 16u, 17u, 33u, 50u}) {
    for (LONG x : {0, 3}) {
      BufferPtr bytes = Alloc(60, 2, 24, QVIO_BUF_RGB8PLANAR);
      BufferPtr floats = Alloc(60, 2, 96, QVIO_BUF_RGBFLOAT);
      std::vector<UBYTE> in(3 * width * 2);
      std::vector<float> fin(3 * width * 2);
      // Neighbouring samples differ, so a mixed-up channel or column shows. The floats are
      // multiples of a quarter, held exactly, and can be compared for equality.
      for (size_t i = 0; i < in.size(); ++i) in[i] = UBYTE(i * 7 + 1), fin[i] = float(i) * 0.5f + 0.25f;
      ASSERT_EQ(QVIO_SetBufferData(bytes.get(), x, 0, LONG(width), 2, 3 * width, QVIO_PIX_RGB24, in.data()), 1u);
      ASSERT_EQ(QVIO_SetBufferData(floats.get(), x, 0, LONG(width), 2, 12 * width, QVIO_PIX_RGBFLOAT, fin.data()),
                1u);
      // The stride is in bytes, but the float planes are indexed in floats.
      const size_t fstride = floats->bytes_per_row / 4;
      for (ULONG y = 0; y < 2; ++y)
        for (ULONG col = 0; col < 60; ++col) {
          const bool inside = LONG(col) >= x && LONG(col) < x + LONG(width);
          const size_t at = y * bytes->bytes_per_row + col, fat = y * fstride + col;
          // Left of the rectangle col - x wraps around, so src may be used only when inside is
          // true. With width 4, x 3, column 5 and row 1 it is 3 * (4 + 2) = 18.
          const size_t src = 3 * (y * width + (col - x));
          EXPECT_EQ(bytes->red[at], inside ? in[src] : 0) << width << " " << col;
          EXPECT_EQ(bytes->green[at], inside ? in[src + 1] : 0) << width << " " << col;
          EXPECT_EQ(bytes->blue[at], inside ? in[src + 2] : 0) << width << " " << col;
          EXPECT_EQ(floats->fred[fat], inside ? fin[src] : 0.0f) << width << " " << col;
          EXPECT_EQ(floats->fgreen[fat], inside ? fin[src + 1] : 0.0f) << width << " " << col;
          EXPECT_EQ(floats->fblue[fat], inside ? fin[src + 2] : 0.0f) << width << " " << col;
        }
      // One element more than the pixels need, as a guard against writing past the end.
      std::vector<UBYTE> out(in.size() + 1, 0xEE);
      std::vector<float> fout(fin.size() + 1, -1.0f);
      ASSERT_EQ(QVIO_GetBufferData(bytes.get(), x, 0, LONG(width), 2, 3 * width, QVIO_PIX_RGB24, out.data()), 1u);
      ASSERT_EQ(QVIO_GetBufferData(floats.get(), x, 0, LONG(width), 2, 12 * width, QVIO_PIX_RGBFLOAT, fout.data()),
                1u);
      EXPECT_EQ(std::vector<UBYTE>(out.begin(), out.end() - 1), in) << width;
      EXPECT_EQ(out.back(), 0xEE) << width;
      EXPECT_EQ(std::vector<float>(fout.begin(), fout.end() - 1), fin) << width;
      EXPECT_EQ(fout.back(), -1.0f) << width;
    }
  }
}

TEST(BufferData, FloatStridesAreBytesBothWays) {
  BufferPtr f = Alloc(8, 4, 96, QVIO_BUF_RGBFLOAT);
  // A stride of 100 bytes is 25 floats, far more than the 16 bytes of the one pixel in each row.
  // Counted in floats, row 1 would start at byte 400, outside these 200-byte vectors.
  std::vector<float> in(100 / 4 * 2, 0.0f), out(100 / 4 * 2, -1.0f);
  const float row1[4] = {0.25f, 0.5f, 0.75f, 7.0f};
  std::memcpy(reinterpret_cast<UBYTE *>(in.data()) + 100, row1, sizeof row1);
  ASSERT_EQ(QVIO_SetBufferData(f.get(), 0, 0, 1, 2, 100, QVIO_PIX_FLOAT4, in.data()), 1u);
  EXPECT_EQ(f->fblue[f->bytes_per_row / 4], 0.75f);
  ASSERT_EQ(QVIO_GetBufferData(f.get(), 0, 0, 1, 2, 100, QVIO_PIX_FLOAT4, out.data()), 1u);
  float got[4];
  std::memcpy(got, reinterpret_cast<UBYTE *>(out.data()) + 100, sizeof got);
  EXPECT_EQ(got[0], 0.25f);
  EXPECT_EQ(got[2], 0.75f);
  // The buffer has only three planes, so the 7.0 stored as fourth value is lost and the fetch
  // supplies 1.0.
  EXPECT_EQ(got[3], 1.0f);
}

TEST(BufferData, SixteenBitsNeedTheirTable) {
  BufferPtr f = Alloc(2, 1, 96, QVIO_BUF_RGBFLOAT);
  const UWORD px[3] = {65535, 0, 65535};
  // No header, so no table: a failure, and nothing stored.
  EXPECT_EQ(QVIO_SetBufferData(f.get(), 0, 0, 1, 1, 6, QVIO_PIX_RGB48, px), 0u);
  EXPECT_EQ(f->fred[0], 0.0f);
  QVIO_Header header{};
  f->header = &header;
  EXPECT_EQ(QVIO_SetBufferData(f.get(), 0, 0, 1, 1, 6, QVIO_PIX_RGB48, px), 1u);
  // The full 16-bit range maps to 0.0 through 1.0.
  EXPECT_EQ(f->fred[0], 1.0f);
  EXPECT_EQ(f->fgreen[0], 0.0f);
  std::free(header.table16);
  // The header is a local declared after the buffer and so dies before it. The pointer is cleared
  // so that freeing the buffer never meets a dead header.
  f->header = nullptr;
}

TEST(BufferData, RectanglesAreClippedToTheBuffer) {
  BufferPtr grey = Alloc(4, 4, 8, QVIO_BUF_GREY8);
  std::vector<UBYTE> src(10 * 10);
  for (size_t i = 0; i < src.size(); ++i) src[i] = UBYTE(i);
  // A 10x10 rectangle at (-2, -3): caller pixel (2, 3) lands on (0, 0).
  ASSERT_EQ(QVIO_SetBufferData(grey.get(), -2, -3, 10, 10, 10, QVIO_PIX_GREY8, src.data()), 1u);
  // Source values are 10 * row + column: (2, 3) holds 32, and buffer pixel (3, 3) comes from (5,
  // 6), which holds 65.
  EXPECT_EQ(grey->grey[0], 32);
  EXPECT_EQ(grey->grey[3 * grey->bytes_per_row + 3], 65);
  std::vector<UBYTE> out(10 * 10, 0xEE);
  // Only 2 x 2 pixels of this rectangle lie in the buffer. Output index 2 is the first column
  // outside, index 20 the first row outside.
  ASSERT_EQ(QVIO_GetBufferData(grey.get(), 2, 2, 10, 10, 10, QVIO_PIX_GREY8, out.data()), 1u);
  EXPECT_EQ(out[0], grey->grey[2 * grey->bytes_per_row + 2]);
  EXPECT_EQ(out[2], 0xEE);   // outside the buffer: untouched
  EXPECT_EQ(out[20], 0xEE);
  // Wholly outside: nothing to copy, still a supported pair.
  EXPECT_EQ(QVIO_SetBufferData(grey.get(), 100, 100, 5, 5, 5, QVIO_PIX_GREY8, src.data()), 1u);
  // Four-bit indices: the odd last pixel writes nothing behind the row.
  BufferPtr rgb = Alloc(3, 1, 24, QVIO_BUF_RGB8PLANAR);
  rgb->palette[1] = 0x0000FF;
  rgb->palette[2] = 0x00FF00;
  // The high four bits come first: 0x12 gives indices 1 and 2, and 0x10 gives 1 with its low half
  // unused. The pixels are red, green, red.
  const UBYTE nibbles[2] = {0x12, 0x10};
  ASSERT_EQ(QVIO_SetBufferData(rgb.get(), 0, 0, 3, 1, 2, QVIO_PIX_CLUT4, nibbles), 1u);
  EXPECT_EQ(rgb->red[0], 255);
  EXPECT_EQ(rgb->green[1], 255);
  EXPECT_EQ(rgb->red[2], 255);
  EXPECT_EQ(rgb->red[3], 0);
}

}  // namespace
