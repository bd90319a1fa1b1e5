// Bitmaps, frame buffers, bitmap headers, planar-to-chunky conversion and
// copying bitmaps into a rast port.
#include <cstring>

#include "tests/host/draw_canvas.h"

namespace {

TEST(DrawBitMap, PlanarLayout) {
  BitMap *bm = AllocBitMap(33, 2, 8, 1, nullptr);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->BytesPerRow, 8);
  EXPECT_EQ(bm->Rows, 2);
  EXPECT_EQ(bm->Depth, 8);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(bm->Planes[k] - bm->Planes[k - 1], 16);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(bm->Planes[0][i], 0) << i;
  EXPECT_EQ(GetBitMapAttr(bm, QvBMA_Width), 64u);
  EXPECT_EQ(GetBitMapAttr(bm, QvBMA_Height), 2u);
  EXPECT_EQ(GetBitMapAttr(bm, QvBMA_Depth), 8u);
  EXPECT_EQ(GetBitMapAttr(bm, QvBMA_Flags), 1u);
  EXPECT_EQ(GetBitMapAttr(bm, 16), 0u);
  FreeBitMap(bm);
  FreeBitMap(nullptr);
}

TEST(DrawBitMap, ChunkyDepthsAndRefusedSizes) {
  BitMap *bm = AllocBitMap(40, 3, 24, 1, nullptr);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->BytesPerRow, 8);
  EXPECT_EQ(bm->Modulo, 8u * 24);  // 64 pixels of 3 bytes
  EXPECT_EQ(bm->Planes[1], nullptr);
  std::memset(bm->Planes[0], 0xAB, size_t{bm->Modulo} * 3);  // all of it is writable
  FreeBitMap(bm);
  EXPECT_EQ(AllocBitMap(16, 16, 12, 0, nullptr), nullptr);
  EXPECT_EQ(AllocBitMap(70000, 1, 8, 0, nullptr), nullptr);
  EXPECT_EQ(Qv_AllocFrameBuffer(0, 10), nullptr);

  BitMap *fb = Qv_AllocFrameBuffer(1920, 1080);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->Depth, 32);
  EXPECT_EQ(fb->Width, 1920u);
  EXPECT_GE(fb->Modulo, 1920u * 4);
  EXPECT_EQ(Qv_FrameBufferRow(fb, 1079)[1919], 0u);
  FreeBitMap(fb);
}

TEST(DrawBitMap, ForeignFrameBufferIsDrawnIntoAndNotFreed) {
  std::vector<ULONG> pixels(10 * 4, 0);
  BitMap bm;
  Qv_InitFrameBuffer(&bm, pixels.data(), 8, 4, 10 * 4);  // rows of 10 words, 8 used
  RastPort rp;
  InitRastPort(&rp);
  rp.BitMap = &bm;
  SetAPen(&rp, 2);
  RectFill(&rp, 0, 0, 100, 100);
  EXPECT_EQ(pixels[7], 0x00FFFFFFu);
  EXPECT_EQ(pixels[8], 0u);  // beyond the width
  EXPECT_EQ(pixels[3 * 10 + 7], 0x00FFFFFFu);
  FreeBitMap(&bm);  // does nothing for foreign memory
}

TEST(DrawBitMap, BitMapInfoDescribesATopDownBitmap) {
  BitMap *bm = AllocBitMap(33, 5, 4, 0, nullptr);
  QvBitMapInfo *info = alloc_bitmapinfo(bm);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->bmiHeader.biWidth, 64);
  EXPECT_EQ(info->bmiHeader.biHeight, -5);
  EXPECT_EQ(info->bmiHeader.biPlanes, 1);
  EXPECT_EQ(info->bmiHeader.biBitCount, 4);
  EXPECT_EQ(info->bmiHeader.biCompression, 0u);
  EXPECT_EQ(info->bmiColors[255], 0u);
  free_bitmapinfo(info);
  FreeBitMap(bm);
}

TEST(DrawBitMap, PlanarToChunky) {
  // Two planes of one byte each: pixel i = bit of plane 0 + 2 x bit of plane 1.
  const UBYTE planes[2] = {0xF0, 0xCC};
  UBYTE chunky[8] = {};
  planar_to_chunky(planes, chunky, 1, 1, 2, 1, 8);
  const UBYTE expected[8] = {3, 3, 1, 1, 2, 2, 0, 0};
  EXPECT_EQ(std::memcmp(chunky, expected, 8), 0);

  // Eight planes, two rows, rows of two bytes in the planes and 20 in the
  // destination; only min(bytesPerRow, planeBytesPerRow) bytes convert.
  UBYTE source[8 * 2 * 2];
  for (int i = 0; i < 32; ++i) source[i] = static_cast<UBYTE>(i * 37 + 11);
  UBYTE out[40];
  std::memset(out, 0xEE, sizeof(out));
  planar_to_chunky(source, out, 3, 2, 8, 2, 20);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 16; ++x) {
      int value = 0;
      for (int k = 0; k < 8; ++k) {
        UBYTE byte = source[k * 4 + row * 2 + x / 8];
        value |= ((byte >> (7 - x % 8)) & 1) << k;
      }
      ASSERT_EQ(out[row * 20 + x], value) << row << "," << x;
    }
    EXPECT_EQ(out[row * 20 + 16], 0xEE);
  }
  UBYTE untouched = 0x5A;
  planar_to_chunky(planes, &untouched, 1, 1, 9, 1, 8);
  EXPECT_EQ(untouched, 0x5A);
}

TEST(DrawBitMap, BltBitMapRastPortThroughAPalette) {
  BitMap *bm = AllocBitMap(16, 2, 2, BMF_CLEAR, nullptr);
  bm->Planes[0][0] = 0xA0;  // pixels 0 and 2 of row 0 have bit 0
  bm->Planes[1][0] = 0x60;  // pixels 1 and 2 have bit 1
  ULONG palette[256] = {};
  palette[0] = 0x00FFFFFF;
  palette[1] = 0x000000FF;  // red
  palette[2] = 0x0000FF00;  // green
  palette[3] = 0x00FF0000;  // blue
  Canvas c(8, 8, 0);
  EXPECT_EQ(Qv_BltBitMapRastPort(bm, 0, 0, c.rp(), 2, 3, 4, 1, palette), 4u);
  EXPECT_EQ(c.At(2, 3), Rgb(255, 0, 0));
  EXPECT_EQ(c.At(3, 3), Rgb(0, 255, 0));
  EXPECT_EQ(c.At(4, 3), Rgb(0, 0, 255));
  EXPECT_EQ(c.At(5, 3), Rgb(255, 255, 255));
  EXPECT_EQ(c.At(6, 3), 0u);
  // A source rectangle beyond the bitmap is cut to it.
  EXPECT_EQ(Qv_BltBitMapRastPort(bm, 14, 1, c.rp(), 0, 0, 10, 10, palette), 2u);
  FreeBitMap(bm);
}

}  // namespace
