// BMPQVIO and the shared bitmap reader: files of ImageMagick, netpbm and
// Pillow in every depth and header form load; what we save is read back
// by ImageMagick; run-length codes and damaged headers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "format_testutil.h"

namespace {

using namespace formattest;

class Bitmap : public FormatFixture {};

TEST_F(Bitmap, FilesOfOtherToolsLoadWithTheirPixels) {
  const struct {
    const char *name;
    RGB (*pixel)(int, int);
    ULONG type, depth;
    int tolerance;  // 5-6-5 keeps 5 or 6 bits a channel (ImageMagick truncates)
  } files[] = {
      {"bits1.bmp", TwoColour, QVIO_BUF_BITPLANES, 1, 0},
      {"bits4.bmp", FourColour, QVIO_BUF_RGB8PLANAR, 8, 0},
      {"bits8.bmp", Source, QVIO_BUF_RGB8PLANAR, 8, 0},
      {"bits8_rle.bmp", Source, QVIO_BUF_RGB8PLANAR, 8, 0},
      {"bits16_565.bmp", Source, QVIO_BUF_RGB8PLANAR, 24, 8},
      {"bits24.bmp", Source, QVIO_BUF_RGB8PLANAR, 24, 0},
      {"bits32_v5.bmp", Source, QVIO_BUF_RGB8PLANAR, 24, 0},
      {"bits32_pil.bmp", Source, QVIO_BUF_RGB8PLANAR, 24, 0},
      {"os2.bmp", Source, QVIO_BUF_RGB8PLANAR, 8, 0},
  };
  for (const auto &f : files) {
    ULONG rc = 0;
    BufferPtr b = Load(Fixture(f.name), &rc);
    ASSERT_NE(b, nullptr) << f.name << " result " << rc;
    EXPECT_STREQ(b->header->loader_name, "BMP") << f.name;
    EXPECT_EQ(b->type, f.type) << f.name;
    EXPECT_EQ(b->depth, f.depth) << f.name;
    ExpectPixels(b.get(), kWidth, kHeight, f.pixel, f.tolerance, f.name);
  }
}

TEST_F(Bitmap, SavedFilesReadBackWithPaddedRows) {
  for (int width : {1, 6}) {
    BufferPtr image = MakeImage(width, 3, Source);
    const std::string path = Path("saved.bmp");
    ASSERT_EQ(Save(image.get(), path, "BMP"), QVIO_OK);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const long rowBytes = (width * 3 + 3) / 4 * 4;
    EXPECT_EQ(long(in.tellg()), 54 + 3 * rowBytes) << width;
    const Picture seen = ReadWithTool("convert-im6.q16 " + path + " ppm:-");
    ASSERT_EQ(seen.width, width);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(seen.At(x, y), Source(x, y)) << x << "," << y;
    ULONG rc = 0;
    BufferPtr back = Load(path, &rc);
    ExpectPixels(back.get(), width, 3, Source, 0, "reloaded");
  }
}

// A bottom-up 8-bit file of w x h with a grey palette (index i = grey i).
// height overrides the stored height (-1: keep h).
std::string Bmp8(int w, int h, ULONG compression, const std::string &pixels, int height = -1) {
  std::string f(54, '\0');
  auto put32 = [&](size_t at, long v) {
    for (int i = 0; i < 4; ++i) f[at + i] = char((v >> (8 * i)) & 255);
  };
  f[0] = 'B', f[1] = 'M';
  put32(10, 54 + 1024);
  put32(14, 40);
  put32(18, w);
  put32(22, height >= 0 ? height : h);
  f[26] = 1, f[28] = 8;
  put32(30, long(compression));
  for (int i = 0; i < 256; ++i) f += std::string{char(i), char(i), char(i), 0};
  f += pixels;
  put32(2, long(f.size()));
  return f;
}

TEST_F(Bitmap, RunLengthCodesPlacePixels) {
  // 4 x 3, bottom row first: 2 x 9, a delta (1, 1) to column 3 of the next
  // row, 1 x 4, end of line, an absolute run 5 6 7 (padded), end of bitmap.
  const std::string codes = std::string{2, 9, 0, 2, 1, 1, 1, 4, 0, 0, 0, 3, 5, 6, 7, 0, 0, 1};
  std::ofstream(Path("rle.bmp"), std::ios::binary) << Bmp8(4, 3, 1, codes);
  ULONG rc = 0;
  BufferPtr b = Load(Path("rle.bmp"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  const int want[3][4] = {{5, 6, 7, 0}, {0, 0, 0, 4}, {9, 9, 0, 0}};  // top row first
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(b.get(), x, y)[0], want[y][x]) << x << "," << y;
}

TEST_F(Bitmap, DamagedFilesAnswerTheirCode) {
  const struct {
    const char *what;
    std::string bytes;
    ULONG rc;
  } cases[] = {
      // A header the class knows as its own but finds damaged: the file is
      // called damaged, not of an unknown format.
      {"more rows than the file holds", Bmp8(8, 8, 0, std::string(20, 'x')), QVIO_BADDATA},
      {"a zero height", Bmp8(4, 2, 0, std::string(8, 'x'), 0), QVIO_BADDATA},
      {"run-length with 24 bits", [] { std::string f = Bmp8(2, 2, 1, std::string(16, 'x')); f[28] = 24; return f; }(),
       QVIO_UNKNOWNFORMAT},
      {"a header size of 2000", [] { std::string f = Bmp8(2, 2, 0, std::string(8, 'x')); f[15] = 7; return f; }(),
       QVIO_UNKNOWNFORMAT},
  };
  for (const auto &c : cases) ExpectRefused(Path("bad.bmp"), c.bytes, c.rc, c.what);
  // Run-length data that ends before its end code has been read in part:
  // the rows it gave are kept, and the file is called damaged.
  std::ofstream(Path("cut.bmp"), std::ios::binary) << Bmp8(4, 2, 1, std::string{4, 1});
  ULONG rc = 0;
  EXPECT_NE(Load(Path("cut.bmp"), &rc), nullptr);
  EXPECT_EQ(rc, ULONG(QVIO_DAMAGED));
}

}  // namespace
