// Palette building and error diffusion: the tree's entries for few colours,
// the rows read through the buffer's stride, a reduction to n colours, the
// nearest colour, and diffusion of 0 percent being plain mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "qvio/palette.h"
#include "qvio/qvio.h"

namespace {

ULONG Word(UBYTE r, UBYTE g, UBYTE b) { return ULONG(r) | ULONG(g) << 8 | ULONG(b) << 16; }

// A planar RGB buffer whose pixel (x, y) is colour(x, y).
template <class F>
QVIO_ImageBuffer *Filled(ULONG width, ULONG height, F colour) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(width, height, 24, 0, QVIO_BUF_RGB8PLANAR, 0);
  for (ULONG y = 0; y < height; ++y)
    for (ULONG x = 0; x < width; ++x) {
      const ULONG c = colour(x, y), i = y * b->bytes_per_row + x;
      b->red[i] = UBYTE(c), b->green[i] = UBYTE(c >> 8), b->blue[i] = UBYTE(c >> 16);
    }
  return b;
}

TEST(Palette, FewColoursGiveExactlyThoseEntries) {
  const ULONG colours[3] = {Word(255, 0, 0), Word(10, 200, 30), Word(7, 7, 250)};
  QVIO_ImageBuffer *b = Filled(30, 20, [&](ULONG x, ULONG y) { return colours[(x + y) % 3]; });
  qvio::ColourTree tree;
  ULONG palette[256] = {};
  ASSERT_EQ(tree.Build(b, 256, palette), 3u);
  EXPECT_EQ(std::set<ULONG>(palette, palette + 3), std::set<ULONG>(colours, colours + 3));
  for (ULONG c : colours) EXPECT_EQ(palette[tree.Nearest(UBYTE(c), UBYTE(c >> 8), UBYTE(c >> 16))], c);
  QVIO_FreeBuffer(b);
}

TEST(Palette, RowsAreReadThroughTheStride) {
  // 100 pixels wide: 128 bytes a row. Each row has its own colour.
  QVIO_ImageBuffer *b = Filled(100, 8, [](ULONG, ULONG y) { return Word(UBYTE(y * 30), UBYTE(255 - y * 30), 99); });
  ASSERT_EQ(b->bytes_per_row, 128u);
  ULONG palette[256] = {};
  qvio::ColourTree tree;
  ASSERT_EQ(tree.Build(b, 256, palette), 8u);
  std::set<ULONG> want;
  for (ULONG y = 0; y < 8; ++y) want.insert(Word(UBYTE(y * 30), UBYTE(255 - y * 30), 99));
  EXPECT_EQ(std::set<ULONG>(palette, palette + 8), want);
  QVIO_FreeBuffer(b);
}

TEST(Palette, ManyColoursReduceToTheLimitAndMapNearby) {
  QVIO_ImageBuffer *b = Filled(64, 64, [](ULONG x, ULONG y) { return Word(UBYTE(x * 4), UBYTE(y * 4), UBYTE((x + y) * 2)); });
  for (ULONG n : {2u, 16u, 64u, 256u}) {
    qvio::ColourTree tree;
    ULONG palette[256] = {};
    const ULONG entries = tree.Build(b, n, palette);
    EXPECT_GE(entries, 1u);
    EXPECT_LE(entries, n);
    if (n < 64) continue;
    // With enough entries every pixel finds one close by.
    const int limit = n >= 256 ? 40 : 72;
    for (ULONG y = 0; y < 64; y += 7)
      for (ULONG x = 0; x < 64; x += 5) {
        const ULONG e = palette[tree.Nearest(UBYTE(x * 4), UBYTE(y * 4), UBYTE((x + y) * 2))];
        const int d = std::abs(int(e & 0xFF) - int(x * 4)) + std::abs(int((e >> 8) & 0xFF) - int(y * 4));
        EXPECT_LE(d, limit) << n << " at " << x << "," << y;
      }
  }
  QVIO_FreeBuffer(b);
}

TEST(Palette, NoDitherIsNearestMappingAndDitherSpreadsTheError) {
  QVIO_ImageBuffer *b = Filled(40, 4, [](ULONG x, ULONG) { return Word(UBYTE(x * 6), UBYTE(x * 6), UBYTE(x * 6)); });
  qvio::ColourTree tree;
  ULONG palette[256] = {};
  ASSERT_GT(tree.Build(b, 4, palette), 1u);
  std::vector<UBYTE> rgb(40 * 3), plain(40), dithered(40);
  QVIO_GetBufferData(b, 0, 0, 40, 1, 120, QVIO_PIX_RGB24, rgb.data());
  qvio::Diffusion none;
  none.MapRow(tree, palette, rgb.data(), 40, 0, plain.data());
  for (ULONG x = 0; x < 40; ++x) EXPECT_EQ(plain[x], tree.Nearest(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2])) << x;
  // A second row with no dither (right to left) is still plain mapping:
  // the error stayed 0.
  none.MapRow(tree, palette, rgb.data(), 40, 0, dithered.data());
  EXPECT_EQ(dithered, plain);
  qvio::Diffusion full;
  full.MapRow(tree, palette, rgb.data(), 40, 100, dithered.data());
  EXPECT_NE(dithered, plain) << "four levels over a ramp: diffusion mixes neighbours";
  QVIO_FreeBuffer(b);
}

TEST(Palette, ExportedCallsUseTheBuffersPalette) {
  QVIO_ImageBuffer *b = Filled(16, 2, [](ULONG x, ULONG) { return x < 8 ? Word(0, 0, 0) : Word(250, 250, 250); });
  ASSERT_EQ(QVIO__ComputeBestColourmapA(b, 256, 0, nullptr), 1u);
  std::vector<UBYTE> row(16 * 3);
  ASSERT_EQ(QVIO__GetBufferData(b, 0, 1, 16, 1, 48, 0, row.data(), 0), 1u);
  for (ULONG x = 0; x < 16; ++x) EXPECT_EQ(b->palette[row[x]], x < 8 ? Word(0, 0, 0) : Word(250, 250, 250)) << x;
  QVIO_FreeBuffer(b);
}

}  // namespace
