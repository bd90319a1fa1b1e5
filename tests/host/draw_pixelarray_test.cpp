// Pixel-array transfers in every format, scaling and display colour
// matching.
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "tests/host/draw_canvas.h"

namespace {

// A source of w x h pixels whose colour identifies its position.
UBYTE Red(LONG x, LONG y) { return static_cast<UBYTE>(10 + x * 7 + y); }
UBYTE Green(LONG x, LONG y) { return static_cast<UBYTE>(200 - y * 9 + x); }
UBYTE Blue(LONG x, LONG y) { return static_cast<UBYTE>(x * 31 + y * 17); }

std::vector<UBYTE> MakeSource(LONG w, LONG h, ULONG format, ULONG bytesPerRow) {
  std::vector<UBYTE> buffer(size_t(bytesPerRow) * h, 0xCD);
  for (LONG y = 0; y < h; ++y) {
    UBYTE *row = buffer.data() + size_t(y) * bytesPerRow;
    for (LONG x = 0; x < w; ++x) {
      if (format == QvPIXFMT_LUT8) {
        row[x] = static_cast<UBYTE>(x + 16 * y);
      } else {
        size_t size = format == QvPIXFMT_BGR24 ? 3 : 4;
        row[x * size] = Blue(x, y);
        row[x * size + 1] = Green(x, y);
        row[x * size + 2] = Red(x, y);
        if (size == 4) row[x * size + 3] = 0x77;  // never read
      }
    }
  }
  return buffer;
}

// The pixel the source gives at (x, y); palette entry i is 0x00BBGGRR of
// red i, green 255 - i, blue 3i.
ULONG Expected(LONG x, LONG y, ULONG format) {
  if (format == QvPIXFMT_LUT8) {
    ULONG i = static_cast<UBYTE>(x + 16 * y);
    return Rgb(i, 255 - i, (3 * i) & 0xFF);
  }
  return Rgb(Red(x, y), Green(x, y), Blue(x, y));
}

class DrawPixelArray : public ::testing::TestWithParam<ULONG> {
 protected:
  void SetUp() override {
    for (ULONG i = 0; i < 256; ++i) table[i] = ((3 * i) & 0xFF) << 16 | (255 - i) << 8 | i;
  }
  ULONG PixelSize() const { return GetParam() == QvPIXFMT_BGR24 ? 3 : GetParam() == QvPIXFMT_LUT8 ? 1 : 4; }
  ULONG table[256];
};

TEST_P(DrawPixelArray, CopiesASubRectangleOneToOne) {
  const ULONG format = GetParam();
  const LONG w = 12, h = 9;
  const ULONG bytesPerRow = w * PixelSize() + 5;  // padded rows
  auto source = MakeSource(w, h, format, bytesPerRow);
  Canvas c(20, 20, 0);
  c.rp()->ColorTable = table;
  WritePixelArray(source.data(), 3, 2, static_cast<UWORD>(bytesPerRow), c.rp(), 5, 6, 7, 4, format);
  for (LONG y = 0; y < 20; ++y) {
    for (LONG x = 0; x < 20; ++x) {
      bool inside = x >= 5 && x < 12 && y >= 6 && y < 10;
      ULONG expected = inside ? Expected(x - 5 + 3, y - 6 + 2, format) : 0u;
      ASSERT_EQ(c.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_P(DrawPixelArray, ClipsAtTheFrameBufferEdges) {
  const ULONG format = GetParam();
  const LONG w = 10, h = 10;
  const ULONG bytesPerRow = w * PixelSize();
  auto source = MakeSource(w, h, format, bytesPerRow);
  Canvas c(8, 8, 0);
  c.rp()->ColorTable = table;
  WritePixelArray(source.data(), 0, 0, static_cast<UWORD>(bytesPerRow), c.rp(), -3, 4, 10, 10, format);
  EXPECT_EQ(c.At(0, 4), Expected(3, 0, format));
  EXPECT_EQ(c.At(6, 7), Expected(9, 3, format));
  EXPECT_EQ(c.At(7, 7), 0u);  // the source ends at destination column 6
  EXPECT_EQ(c.At(0, 3), 0u);
}

TEST_P(DrawPixelArray, ScalesByNearestNeighbour) {
  const ULONG format = GetParam();
  const LONG w = 6, h = 4;
  const ULONG bytesPerRow = w * PixelSize();
  auto source = MakeSource(w, h, format, bytesPerRow);
  Canvas c(40, 40, 0);
  c.rp()->ColorTable = table;
  // Twice as large: each source pixel becomes a 2 x 2 block.
  ScalePixelArray(source.data(), w, h, static_cast<UWORD>(bytesPerRow), c.rp(), 1, 1, 12, 8, format);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 12; ++x) ASSERT_EQ(c.At(1 + x, 1 + y), Expected(x / 2, y / 2, format)) << x << "," << y;
  EXPECT_EQ(c.At(13, 1), 0u);
  EXPECT_EQ(c.At(1, 9), 0u);
  // Half as large: every second pixel.
  ScalePixelArray(source.data(), w, h, static_cast<UWORD>(bytesPerRow), c.rp(), 20, 20, 3, 2, format);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) EXPECT_EQ(c.At(20 + x, 20 + y), Expected(2 * x, 2 * y, format));
  // Three to one horizontally, one to two vertically.
  ScalePixelArray(source.data(), w, h, static_cast<UWORD>(bytesPerRow), c.rp(), 0, 30, 18, 2, format);
  for (LONG x = 0; x < 18; ++x) EXPECT_EQ(c.At(x, 31), Expected(x / 3, 2, format)) << x;
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawPixelArray,
                         ::testing::Values(QvPIXFMT_BGR24, QvPIXFMT_BGRX32, QvPIXFMT_BGRA32, QvPIXFMT_LUT8));

TEST(DrawPixelArrayEdges, NothingWithoutRastPortOrSize) {
  UBYTE pixels[16] = {};
  WritePixelArray(pixels, 0, 0, 4, nullptr, 0, 0, 1, 1, QvPIXFMT_BGRX32);
  ScalePixelArray(pixels, 1, 1, 4, nullptr, 0, 0, 2, 2, QvPIXFMT_BGRX32);
  Canvas c(4, 4, 0x123456);
  WritePixelArray(pixels, 0, 0, 4, c.rp(), 0, 0, 0, 4, QvPIXFMT_BGRX32);
  ScalePixelArray(pixels, 0, 1, 4, c.rp(), 0, 0, 2, 2, QvPIXFMT_BGRX32);
  WritePixelArray(pixels, 0, 0, 4, c.rp(), 0, 0, 1, 1, 9);  // unknown format
  EXPECT_EQ(c.CountNot(0x123456), 0);
}

// Direct writing: the box is clipped to the frame buffer and the clip
// rectangle, the words land where WritePixelArray would put the same row,
// and unlocking adds exactly the clipped box as damage.
TEST(DrawDirectPixels, ClipsWritesLikeAPixelArrayAndDamagesTheBox) {
  const LONG w = 29;  // several wide steps and a tail
  auto source = MakeSource(w, 3, QvPIXFMT_BGR24, 3 * w);
  Canvas viaArray(24, 8, 0), direct(24, 8, 0);
  for (Canvas *c : {&viaArray, &direct}) {
    c->rp()->Clipped = 1;
    c->rp()->ClipMinX = 0, c->rp()->ClipMinY = 2, c->rp()->ClipMaxX = 22, c->rp()->ClipMaxY = 8;
  }
  WritePixelArray(source.data(), 0, 0, UWORD(3 * w), viaArray.rp(), -4, 1, WORD(w), 3, QvPIXFMT_BGR24);

  Qv_DirectPixels px;
  ASSERT_TRUE(Qv_LockDirectPixels(direct.rp(), -4, 1, w, 3, &px));
  EXPECT_EQ(std::vector<LONG>({px.x0, px.y0, px.x1, px.y1}), std::vector<LONG>({0, 2, 22, 4}));
  for (LONG y = px.y0; y < px.y1; ++y)
    Qv_ImageRowToPixels(source.data() + size_t(y - 1) * 3 * w + 3 * size_t(px.x0 + 4),
                        reinterpret_cast<ULONG *>(px.base + size_t(y) * px.modulo) + px.x0, ULONG(px.x1 - px.x0));
  Qv_UnlockDirectPixels(&px);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 24; ++x) ASSERT_EQ(direct.At(x, y), viaArray.At(x, y)) << x << "," << y;
  Rectangle damage;
  ASSERT_TRUE(Qv_TakeDamage(direct.rp(), &damage));
  EXPECT_EQ(std::vector<LONG>({damage.MinX, damage.MinY, damage.MaxX, damage.MaxY}),
            std::vector<LONG>({0, 2, 21, 3}));

  // Nothing left of the box, or no frame buffer: nothing is held.
  EXPECT_FALSE(Qv_LockDirectPixels(direct.rp(), 30, 0, 4, 4, &px));
  RastPort bare;
  InitRastPort(&bare);
  EXPECT_FALSE(Qv_LockDirectPixels(&bare, 0, 0, 4, 4, &px));
  EXPECT_FALSE(Qv_TakeDamage(direct.rp(), &damage));
}

// A display profile with sRGB primaries and a linear tone curve: an sRGB
// grey of 128 is 21.6% linear light, 55 in 8 bits.
std::vector<UBYTE> LinearProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve *curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<UBYTE> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

TEST(DrawColorMatch, ImagePixelsPassThroughTheDisplayProfile) {
  const UBYTE grey[4] = {128, 128, 128, 0};
  Canvas c(4, 1, 0);
  EXPECT_FALSE(Qv_ColorMatchingActive());
  WritePixelArray(grey, 0, 0, 4, c.rp(), 0, 0, 1, 1, QvPIXFMT_BGRX32);
  EXPECT_EQ(c.At(0, 0), Rgb(128, 128, 128));  // sRGB display: untouched

  auto profile = LinearProfile();
  ASSERT_TRUE(Qv_SetDisplayProfile(profile.data(), static_cast<ULONG>(profile.size())));
  EXPECT_TRUE(Qv_ColorMatchingActive());
  WritePixelArray(grey, 0, 0, 4, c.rp(), 1, 0, 1, 1, QvPIXFMT_BGRX32);
  const double linear = std::pow((128 / 255.0 + 0.055) / 1.055, 2.4) * 255;
  for (int shift : {0, 8, 16}) EXPECT_NEAR(double((c.At(1, 0) >> shift) & 0xFF), linear, 2.0);
  EXPECT_EQ(c.At(1, 0) >> 24, 0u);
  // Widget colours are not matched.
  FillPixelArray(c.rp(), 2, 0, 1, 1, 0x808080);
  EXPECT_EQ(c.At(2, 0), Rgb(128, 128, 128));

  // Rows written directly are matched the same way.
  ULONG row[1];
  Qv_ImageRowToPixels(grey, row, 1);
  EXPECT_EQ(row[0], c.At(1, 0));

  Qv_SetColorMatching(FALSE);  // the shell's "disabled"
  WritePixelArray(grey, 0, 0, 4, c.rp(), 3, 0, 1, 1, QvPIXFMT_BGRX32);
  EXPECT_EQ(c.At(3, 0), Rgb(128, 128, 128));
  Qv_SetColorMatching(TRUE);
  Qv_ClearDisplayProfile();
  EXPECT_FALSE(Qv_ColorMatchingActive());

  const UBYTE junk[64] = {1, 2, 3};
  EXPECT_FALSE(Qv_SetDisplayProfile(junk, sizeof(junk)));
  EXPECT_FALSE(Qv_SetDisplayProfileFile("/nonexistent/display.icc"));
  EXPECT_FALSE(Qv_ColorMatchingActive());
}

}  // namespace
