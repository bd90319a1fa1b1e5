// Radiance and NEF RGBE pictures: files of libvips and ImageMagick
// (run-length and flat, top-down and bottom-up) load with the right floats,
// our files are read back by libvips, and hand-made files pin the header,
// the size line's orientations, packets and the float conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Vls/lib/record/imagebase.h"
#include "formats_testutil.h"

namespace {

using namespace formatstest;
using RgbeFiles = FormatFixture;

// Ends with the empty line that closes the header, so a size line can be appended directly.
const std::string kHead = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

// A run-length scanline of `width` pixels, each component one literal or
// run packet per 128 values as `packets` gives them.
std::string Scanline(int width, const std::string &packets) {
  // Two bytes of 2 mark the start, then the width follows, high byte first: 129 is written as 0,
  // 129.
  return std::string{2, 2, char(width >> 8), char(width & 255)} + packets;
}

// Four component blocks of `width` equal values each as runs.
std::string RunBlocks(int width, UBYTE r, UBYTE g, UBYTE b, UBYTE e) {
  // A run is the byte 128 + n and its value, with n at most 127 to fit the byte. Width 129
  // therefore takes two runs, 127 and 2, which is four bytes per component;
  // PacketsDecodeToTheirValues cuts at that length.
  std::string out;
  for (UBYTE v : {r, g, b, e})
    for (int left = width; left > 0; left -= 127) out += std::string{char(128 + std::min(left, 127)), char(v)};
  return out;
}

void ExpectNear(const std::array<float, 3> &got, const std::array<float, 3> &want, const std::string &what) {
  // Three mantissas share one exponent: each is within 1/128 of the largest.
  const float tolerance = std::max({want[0], want[1], want[2]}) / 128.0f + 1e-6f;
  // The small constant in the tolerance keeps a black pixel comparable. With a largest component
  // of 1.0 each component may be off by about 0.0078, even one that is itself much smaller.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " component " << c;
}

TEST_F(RgbeFiles, FilesOfOutsideToolsLoad) {
  // The run-length files are 12 wide and the flat ones 7, because run-length scanlines need a
  // width of at least 8.
  const struct {
    const char *file;
    int width;
  } kCases[] = {{"vips_rle.hdr", 12}, {"im_rle.hdr", 12}, {"vips_flat.hdr", 7}, {"vips_flat_up.hdr", 7}};
  for (const auto &c : kCases) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = Load(Fixture(c.file), &rc);
    ASSERT_NE(b, nullptr) << c.file << " result " << rc;
    EXPECT_STREQ(b->header->loader_name, "Radiance");
    ASSERT_EQ(b->type, QVIO_BUF_RGBFLOAT) << c.file;
    ASSERT_EQ(int(b->width), c.width) << c.file;
    ASSERT_EQ(b->height, 5u) << c.file;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < c.width; ++x)
        ExpectNear(FloatPixelOf(b, x, y), Hdr(x, y), std::string(c.file) + " " + std::to_string(x) + "," + std::to_string(y));
    QVIO_FreeBuffer(b);
  }
}

TEST_F(RgbeFiles, OurFilesAreExactAndReadByLibvips) {
  QVIO_ImageBuffer *b = HdrBuffer(9, 4);
  // These values survive the format exactly: with the shared exponent 129 the scale is 2^(129 -
  // 136) = 1/128, so 1.0, 0.5 and 0.25 become the mantissas 128, 64 and 32. Pixel 1 is made black
  // to pin the all-zero encoding.
  const float first[3] = {1.0f, 0.5f, 0.25f};
  b->fred[0] = first[0], b->fgreen[0] = first[1], b->fblue[0] = first[2];
  b->fred[1] = b->fgreen[1] = b->fblue[1] = 0.0f;
  ASSERT_EQ(Save(b, Path("ours.hdr"), "Radiance"), QVIO_OK);
  QVIO_FreeBuffer(b);
  const std::string file = ReadFile(Path("ours.hdr"));
  const std::string head = kHead + "-Y 4 +X 9\n";
  // Four bytes for each of 9 x 4 pixels: we write flat scanlines even at a width where run-length
  // ones are possible.
  ASSERT_EQ(file.size(), head.size() + 4 * 9 * 4);
  EXPECT_EQ(file.substr(0, head.size()), head);
  // The bytes are the mantissas 0x80, 0x40, 0x20 with exponent 0x81 (129), then four zeros for the
  // black pixel.
  EXPECT_EQ(file.substr(head.size(), 8), std::string("\x80\x40\x20\x81", 4) + std::string(4, '\0'));

  ULONG rc = 0;
  QVIO_ImageBuffer *back = Load(Path("ours.hdr"), &rc);
  ASSERT_NE(back, nullptr) << rc;
  const auto p = FloatPixelOf(back, 0, 0);
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p[1], 0.5f);
  EXPECT_EQ(p[2], 0.25f);
  EXPECT_EQ(FloatPixelOf(back, 1, 0), (std::array<float, 3>{0, 0, 0}));
  QVIO_FreeBuffer(back);

  if (!HaveTools("vips")) GTEST_SKIP() << "libvips missing";
  // The points avoid pixels 0 and 1 of the top row, which were overwritten above and no longer
  // match Hdr. (8, 3) is the last pixel of the file.
  for (const auto &[x, y] : {std::pair{3, 1}, std::pair{8, 3}, std::pair{5, 0}}) {
    int status = 0;
    const std::string out = RunTool("vips getpoint " + Path("ours.hdr") + " " + std::to_string(x) + " " +
                                    std::to_string(y), &status);
    ASSERT_EQ(status, 0);
    std::array<float, 3> v{};
    ASSERT_EQ(std::sscanf(out.c_str(), "%f %f %f", &v[0], &v[1], &v[2]), 3) << out;
    ExpectNear(v, Hdr(x, y), "vips " + std::to_string(x) + "," + std::to_string(y));
  }
}

TEST_F(RgbeFiles, SizeLinesPlaceThePictureUpright) {
  // Twelve flat pixels whose red mantissa is their order in the file.
  std::string pixels;
  // Exponent 136 gives the scale 2^0 = 1, so the red float equals the mantissa: the first pixel of
  // the file reads 1.0 and the second 2.0, wherever they land.
  for (int i = 0; i < 12; ++i) pixels += std::string{char(i + 1), 0, 0, char(136)};
  // The axis named first is the slow one. With "-X 4 -Y 3" a scanline is a column: the file starts
  // at the right edge and its second pixel lies one row below, at (3, 1). "+Y" counts upwards, so
  // "+X 4 +Y 3" starts at the bottom left and moves up to (0, 1). Width and height stay 4 and 3 in
  // all five cases.
  const struct {
    const char *sizeLine;
    ULONG width, height;
    int firstX, firstY, secondX, secondY;  // where the first two pixels of the file land
  } kCases[] = {
      {"-Y 3 +X 4", 4, 3, 0, 0, 1, 0},
      {"+Y 3 +X 4", 4, 3, 0, 2, 1, 2},
      {"-Y 3 -X 4", 4, 3, 3, 0, 2, 0},
      {"+X 4 +Y 3", 4, 3, 0, 2, 0, 1},
      {"-X 4 -Y 3", 4, 3, 3, 0, 3, 1},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    ASSERT_EQ(LoadBytes(kHead + c.sizeLine + "\n" + pixels, &b), QVIO_OK) << c.sizeLine;
    EXPECT_EQ(b->width, c.width) << c.sizeLine;
    EXPECT_EQ(b->height, c.height) << c.sizeLine;
    EXPECT_EQ(FloatPixelOf(b, c.firstX, c.firstY)[0], 1.0f) << c.sizeLine;
    EXPECT_EQ(FloatPixelOf(b, c.secondX, c.secondY)[0], 2.0f) << c.sizeLine;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(RgbeFiles, HandMadeFiles) {
  // Seven pixels of four bytes make the 28; being below the run-length minimum, the same body
  // loads as Radiance but not as NEF.
  const std::string flat7 = "-Y 1 +X 7\n" + std::string(28, '\x40');
  // The expected code depends on where the fault lies. A bad packet in the first scanline means
  // the file is not recognised at all, as with count 0 or 0x89, a run of 137 - 128 = 9 values in a
  // scanline of 8. For Radiance a fault in a later scanline is a read error, while the NEF case
  // whose second scanline lacks its start is already unrecognised.
  const struct {
    const char *what;
    std::string file;
    ULONG rc;
    const char *loader;
  } kCases[] = {
      {"another line before the size line",
       "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1\n\n-Y 1 +X 1\n" + std::string(4, '\x40'), QVIO_OK, "Radiance"},
      {"a bottom-up size line behind another line",
       "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1\n\n+Y 1 +X 1\n" + std::string(4, '\x40'), QVIO_OK, "Radiance"},
      {"another magic", "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n" + std::string(4, '\x40'), QVIO_UNKNOWNFORMAT, ""},
      {"no format line", "#?RADIANCE\n\n-Y 1 +X 1\n" + std::string(4, '\x40'), QVIO_UNKNOWNFORMAT, ""},
      {"7 wide is read flat", kHead + flat7, QVIO_OK, "Radiance"},
      {"7 wide is no NEF", "#?NEF\nFORMAT=32-bit_rle_rgbe\n\n" + flat7, QVIO_UNKNOWNFORMAT, ""},
      {"NEF run-length scanlines", "#?NEF\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n" + Scanline(8, RunBlocks(8, 1, 2, 3, 130)) +
                                       Scanline(8, RunBlocks(8, 1, 2, 3, 130)), QVIO_OK, "NEF"},
      {"a NEF scanline without its start", "#?NEF\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n" +
                                               Scanline(8, RunBlocks(8, 1, 2, 3, 130)) + std::string(40, '\x01'),
       QVIO_UNKNOWNFORMAT, ""},
      {"count 0", kHead + "-Y 1 +X 8\n" + Scanline(8, std::string(1, '\0') + "\x05" + std::string(40, '\x01')),
       QVIO_UNKNOWNFORMAT, ""},
      {"a packet past the scanline", kHead + "-Y 1 +X 8\n" + Scanline(8, "\x89\x05" + std::string(40, '\x01')),
       QVIO_UNKNOWNFORMAT, ""},
      {"a scanline of another width", kHead + "-Y 2 +X 8\n" + Scanline(8, RunBlocks(8, 1, 2, 3, 130)) +
                                          Scanline(9, RunBlocks(9, 1, 2, 3, 130)), QVIO_READERROR, ""},
      {"scanlines cut short", kHead + "-Y 9 +X 8\n" + Scanline(8, RunBlocks(8, 1, 2, 3, 130)), QVIO_READERROR, ""},
  };
  for (const auto &c : kCases) {
    QVIO_ImageBuffer *b = nullptr;
    EXPECT_EQ(LoadBytes(c.file, &b), c.rc) << c.what;
    if (b) {
      // Both formats share their layout after the magic line, so the loader's name shows which
      // class took the file.
      EXPECT_STREQ(b->header->loader_name, c.loader) << c.what;
    }
    QVIO_FreeBuffer(b);
  }
}

TEST_F(RgbeFiles, PacketsDecodeToTheirValues) {
  // A count byte of 128 is still a literal packet, the longest one; 129 is the shortest run. The
  // red block holds both sides of that border: 0x81 0x05 is a single 5, and 128 opens the
  // literals.
  std::string literal128 = {char(128)};
  for (int i = 0; i < 128; ++i) literal128 += char(i + 1);
  // Dropping four bytes removes the red block from RunBlocks, since each block of 129 values is
  // two runs of two bytes. Green, blue and exponent remain.
  const std::string blocks = "\x81\x05" + literal128 + RunBlocks(129, 0, 0, 7, 137).substr(4);
  QVIO_ImageBuffer *b = nullptr;
  ASSERT_EQ(LoadBytes(kHead + "-Y 1 +X 129\n" + Scanline(129, blocks), &b), QVIO_OK);
  // Red: a run of one 5, then 128 literals 1 to 128; green runs of 0, blue
  // of 7, exponent 137 (values doubled).
  EXPECT_EQ(FloatPixelOf(b, 0, 0), (std::array<float, 3>{10.0f, 0.0f, 14.0f}));
  EXPECT_EQ(FloatPixelOf(b, 1, 0)[0], 2.0f);
  EXPECT_EQ(FloatPixelOf(b, 128, 0)[0], 256.0f);
  QVIO_FreeBuffer(b);
}

// Every exponent (0, the smallest ones whose scale is below the smallest
// normal float, the largest) and mantissa, over more scanlines than one
// piece of work and a width that ends between four-pixel steps: plain and
// run-length files give exactly mantissa x 2^(E - 136) for every pixel.
TEST_F(RgbeFiles, EveryPixelIsItsMantissaTimesItsScale) {
  const int width = 37, height = 41;
  // Red and green always differ by 85 modulo 256, so no plain row can begin with 2, 2 and be taken
  // for a run-length scanline, although the width of 37 would allow one.
  auto sample = [](int x, int y, int k) {
    return k == 3 ? UBYTE((x * 13 + y * 29) % 256) : UBYTE((x * 7 + y * 3 + k * 85) % 256);
  };
  std::string plain, runLength;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 4; ++k) plain += char(sample(x, y, k));
    std::string blocks;
    // Run-length scanlines store the components one after another, not pixel by pixel, so the
    // component loop is outside the pixel loop here and inside it for the plain data.
    for (int k = 0; k < 4; ++k)
      for (int x0 = 0; x0 < width; x0 += 20) {  // literal packets of 20 and 17
        const int n = std::min(20, width - x0);
        blocks += char(n);
        for (int x = x0; x < x0 + n; ++x) blocks += char(sample(x, y, k));
      }
    runLength += Scanline(width, blocks);
  }
  const std::string size = "-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
  for (const char *form : {"plain", "run-length"}) {
    const std::string &pixels = form[0] == 'p' ? plain : runLength;
    QVIO_ImageBuffer *b = nullptr;
    ASSERT_EQ(LoadBytes(kHead + size + pixels, &b), QVIO_OK);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int e = sample(x, y, 3);
        std::array<float, 3> want{};
        // Exponent 0 means black whatever the mantissas say. Otherwise the product fits a float
        // without rounding: the smallest step is 2^-135, which a subnormal float still holds, and
        // the largest value is 255 x 2^119. That is why equality is asked for, without a
        // tolerance.
        for (int k = 0; k < 3; ++k) want[k] = e ? float(std::ldexp(double(sample(x, y, k)), e - 136)) : 0.0f;
        ASSERT_EQ(FloatPixelOf(b, x, y), want) << x << "," << y << " " << form;
      }
    QVIO_FreeBuffer(b);
  }
}

TEST_F(RgbeFiles, NothingIsRecognisedWithFloatsOff) {
  Qv_ImageBaseData off{};
  off.FloatLevel = 0;
  // The global is pointed at a local object, so it has to be restored before the test can return;
  // the checks wait until after that. The same fixture loads in FilesOfOutsideToolsLoad, which
  // leaves the float level as the cause of the refusal.
  Qv_ImageBaseData *saved = Qv_ImageBase;
  Qv_ImageBase = &off;
  ULONG rc = 0;
  QVIO_ImageBuffer *b = Load(Fixture("vips_rle.hdr"), &rc);
  Qv_ImageBase = saved;
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT);
  QVIO_FreeBuffer(b);
}

TEST_F(RgbeFiles, OnlyFloatBuffersAreSaved) {
  QVIO_ImageBuffer *b = PatternBuffer(2, 2);
  EXPECT_EQ(Save(b, Path("eight.hdr"), "Radiance"), QVIO_NOSAVER);
  // Refusing must come before the file is created, so that no empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(Path("eight.hdr")));
  QVIO_FreeBuffer(b);
}

}  // namespace
