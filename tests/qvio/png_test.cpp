// PNGQVIO: files of ImageMagick, netpbm, libvips and Pillow load with their
// exact pixels; what we save is read back exactly by pngtopam, libvips and
// Pillow (Debian packages netpbm, libvips-tools, python3-pil); the alpha
// option writes the image's real alpha from every buffer type; a damaged
// file answers an error, one damaged in its header that it is damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/record/image.h"
#include "qvio/PNGQVIO.h"
#include "qvio/webfmt_testutil.h"
#include "support/file_testutil.h"

namespace {

using namespace webtest;
using PNGTest = WebFixture;

// One pattern serves all four files, so interlaced and plain files must end in the same pixels at
// the same depth.
TEST_F(PNGTest, FilesOfOtherProgramsLoadExactly) {
  for (const char *name : {"im_rgb.png", "im_interlaced.png", "netpbm.png", "vips.png"}) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(name), &rc);
    ASSERT_NE(b, nullptr) << name << " " << rc;
    EXPECT_STREQ(b->header->loader_name, "PNG") << name;
    EXPECT_EQ(b->depth, 24u) << name;
    EXPECT_EQ(DifferenceFromPattern(FromBuffer(b)), 0) << name;
    QVIO_FreeBuffer(b);
  }
}

TEST_F(PNGTest, SixteenBitGreyAndTransparentPaletteBecomeRGB) {
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadQuiet(Fixture("pil_grey16.png"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  Picture p = FromBuffer(b);
  for (ULONG y = 0; y < kHeight; ++y)
    for (ULONG x = 0; x < kWidth; ++x) {
      // The expected byte is the high half of the 16-bit sample, cut and not rounded: at (1, 0)
      // the sample 4000 is 15.6 times 256 and must give 15.
      const UBYTE want = UBYTE((x * 4000 + y * 7) >> 8);
      ASSERT_EQ(p.At(x, y)[0], want) << x << "," << y;
      ASSERT_EQ(p.At(x, y)[1], want);
      ASSERT_EQ(p.At(x, y)[2], want);
    }
  QVIO_FreeBuffer(b);

  b = LoadQuiet(Fixture("pil_palette_trns.png"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(b->depth, 32u) << "a tRNS chunk counts as alpha";
  p = FromBuffer(b);
  // The fixture's index is (x + y) % 3, so pixel (1, 1) has index 2 and is green. Only the three
  // colour bytes are compared; alpha shows in the depth alone.
  const UBYTE palette[3][3] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}};
  for (ULONG y = 0; y < kHeight; ++y)
    for (ULONG x = 0; x < kWidth; ++x)
      ASSERT_EQ(std::memcmp(p.At(x, y), palette[(x + y) % 3], 3), 0) << x << "," << y;
  QVIO_FreeBuffer(b);
}

// Each file is read back by our own loader and then by outside decoders, so that a mistake shared
// by saver and loader cannot cancel itself out.
TEST_F(PNGTest, SavedFilesAreReadBackExactly) {
  struct Case {
    ULONG level, interlaced;
  } cases[] = {{6, 0}, {0, 0}, {9, 1}};
  for (const Case &c : cases) {
    const ULONG object = Qv_CreateObject("PNGQVIO");
    Qv_DoMethod(object, Qv_SetPNGQVIOCompression, c.level);
    Qv_DoMethod(object, Qv_SetPNGQVIOInterlaced, c.interlaced);
    QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR);
    const std::string path = Path("out.png");
    ASSERT_EQ(SaveWith(object, b, path), QVIO_OK);
    QVIO_FreeBuffer(b);
    Qv_DisposeObject(object);
    // Offset 28 follows from the PNG layout: 8 signature bytes, 4 of length, 4 of chunk type, 4
    // each of width and height, then depth, colour type, compression and filter.
    EXPECT_EQ(UBYTE(testfiles::ReadBytes(path)[28]), c.interlaced) << "the header's interlace method";
    ULONG rc = 0;
    b = LoadQuiet(path, &rc);
    ASSERT_NE(b, nullptr) << rc;
    EXPECT_EQ(DifferenceFromPattern(FromBuffer(b)), 0) << "level " << c.level;
    QVIO_FreeBuffer(b);
    for (const char *tool : {"pngtopam", "vips", "pillow"}) {
      // Missing tools are passed over, not failed. "pillow" is a label and no program, so the
      // interpreter is looked for instead; the std::string makes this compare text, not pointers.
      if (!HaveTool(tool == std::string("pillow") ? "/usr/bin/python3" : tool)) continue;
      EXPECT_EQ(DifferenceFromPattern(DecodeWith(tool, path)), 0) << tool << " level " << c.level;
    }
  }
}

TEST_F(PNGTest, CompressionAboveNineStoresNine) {
  const ULONG object = Qv_CreateObject("PNGQVIO");
  // The setter answers the value it stored, not the one it was given, and the getter must agree.
  EXPECT_EQ(Qv_DoMethod(object, Qv_SetPNGQVIOCompression, 12), 9);
  EXPECT_EQ(Qv_DoMethod(object, Qv_GetPNGQVIOCompression), 9);
  Qv_DoMethod(object, Qv_SetPNGQVIOCompression, 6);
  Qv_DisposeObject(object);
}

// The alpha byte pngtopam reads from our file, at every pixel.
std::string AlphaOf(const std::string &path) {
  int status = 0;
  // The quotes guard blanks in the path from the shell; a path with a single quote in it would
  // break the command.
  const std::string pgm = RunTool("pngtopam -alpha '" + path + "'", &status);
  // The pixels are counted from the end, one byte each, which spares parsing the head. With too
  // little output the subtraction wraps around, but the size test below then keeps start from
  // being used.
  const size_t start = pgm.size() - kWidth * kHeight;
  return status == 0 && pgm.size() > kWidth * kHeight ? pgm.substr(start) : std::string();
}

TEST_F(PNGTest, AlphaOptionWritesTheImagesAlphaFromEveryBufferType) {
  if (!HaveTool("pngtopam")) GTEST_SKIP() << "pngtopam (netpbm) is missing";
  // A source image whose current layer has an alpha image: alpha = 10 x + y
  // inside it, placed at (2, 1); 0 outside.
  auto make = [](ULONG w, ULONG h) {
    // EXPECT is used because ASSERT returns without a value, which a lambda returning a pointer
    // does not allow.
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    EXPECT_TRUE(image && Qv_AllocImage(image, w, h, 24, 0));
    return image;
  };
  Qv_Image *source = make(kWidth, kHeight), *layer = make(kWidth, kHeight), *alpha = make(8, 6);
  // With y below 6, 10 * x + y differs at every pixel, so a shifted or transposed alpha shows. The
  // largest value is 10 * 7 + 5 = 75.
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 8; ++x) alpha->data_g[y][x] = UBYTE(10 * x + y);
  layer->alpha_image = alpha;
  layer->alpha_pos.x = 2;
  layer->alpha_pos.y = 1;
  // The alpha hangs two links down, from source to its current layer to that layer's alpha image;
  // the save has to follow both.
  source->current_layer = layer;
  for (ULONG type : {QVIO_BUF_RGB8PLANAR, QVIO_BUF_GREY8, QVIO_BUF_RGBFLOAT}) {
    for (bool withSource : {false, true}) {
      const ULONG object = Qv_CreateObject("PNGQVIO");
      Qv_DoMethod(object, Qv_SetPNGQVIOAlpha, 1);
      QVIO_ImageBuffer *b = PatternBuffer(type);
      // The buffer only borrows the source image: later rounds use it again after this buffer is
      // freed.
      b->source_image = withSource ? source : nullptr;
      const std::string path = Path("alpha.png");
      ASSERT_EQ(SaveWith(object, b, path), QVIO_OK) << type;
      Qv_DoMethod(object, Qv_SetPNGQVIOAlpha, 0);
      QVIO_FreeBuffer(b);
      Qv_DisposeObject(object);
      const std::string a = AlphaOf(path);
      ASSERT_EQ(a.size(), size_t(kWidth * kHeight)) << "type " << type;
      for (ULONG y = 0; y < kHeight; ++y)
        for (ULONG x = 0; x < kWidth; ++x) {
          // With no source image the file must still have an alpha channel, opaque at every pixel.
          UBYTE want = 255;
          if (withSource) {
            // The 8 x 6 alpha image at (2, 1) covers x 2 to 9 and y 1 to 6; pixel (9, 6) expects
            // 75.
            const bool inside = x >= 2 && x < 10 && y >= 1 && y < 7;
            want = inside ? UBYTE(10 * (x - 2) + (y - 1)) : 0;
          }
          ASSERT_EQ(UBYTE(a[y * kWidth + x]), want) << "type " << type << " at " << x << "," << y;
        }
    }
  }
  // The links are cut before anything is disposed, since the alpha image goes first and the layer
  // would otherwise still point at it.
  source->current_layer = nullptr;
  layer->alpha_image = nullptr;
  Qv_DisposeImageObject(alpha);
  Qv_DisposeImageObject(layer);
  Qv_DisposeImageObject(source);
}

// The first loop accepts any error code, as the damage may lie anywhere in the file; the second,
// for damage in the header, insists on QVIO_BADDATA.
TEST_F(PNGTest, DamagedFilesAnswerAnError) {
  const std::string good = testfiles::ReadBytes(Fixture("im_rgb.png"));
  std::string badCrc = good;
  badCrc[40] ^= 0x55;  // inside the image data
  const std::string cases[] = {good.substr(0, 60), good.substr(0, good.size() / 2), badCrc, good.substr(0, 8)};
  for (const std::string &bytes : cases) {
    const std::string path = Path("bad.png");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary) << bytes;
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
    EXPECT_EQ(b, nullptr) << bytes.size();
    EXPECT_NE(rc, QVIO_OK);
    QVIO_FreeBuffer(b);
  }
  // A PNG whose header cannot be read past its signature is damaged, not a
  // file of a format the program does not know.
  std::string badHeader = good;
  // The width fills bytes 16 to 19, high byte first. Changing one without renewing the chunk's CRC
  // makes the two disagree.
  badHeader[17] ^= 0x7F;  // the width, under the header's CRC
  // Eight bytes are the bare signature; twenty end right behind the width, before the height.
  for (const std::string &bytes : {good.substr(0, 8), good.substr(0, 20), badHeader}) {
    const std::string path = Path("bad.png");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
    EXPECT_EQ(b, nullptr) << bytes.size();
    EXPECT_EQ(rc, ULONG(QVIO_BADDATA)) << bytes.size() << " bytes";
    QVIO_FreeBuffer(b);
  }
}

}  // namespace
