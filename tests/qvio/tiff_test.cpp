// TIFFQVIO: files of ImageMagick, netpbm, libvips and Pillow of every
// sample layout (in strips or tiles, RGB, grey or deep CMYK; integers of
// any width, signed or not; half, single and double floats) load with
// their true values, as 8-bit RGB or as floats;
// what we save is read back by tiffinfo, tifftopnm, libvips and Pillow; a
// file cut short of its directory is damaged; a save that cannot be done
// touches no file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/TIFFQVIO.h"
#include "qvio/webfmt_testutil.h"

namespace {

using namespace webtest;

class TIFFTest : public WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    ASSERT_NE(Qv_ImageBase, nullptr);
    floatLevel_ = Qv_ImageBase->FloatLevel;
  }
  void TearDown() override {
    Qv_ImageBase->FloatLevel = floatLevel_;
    WebFixture::TearDown();
  }
  ULONG floatLevel_ = 32;
};

TEST_F(TIFFTest, EveryLayoutLoadsItsTrueValuesAsEightBit) {
  Qv_ImageBase->FloatLevel = 8;  // the program works in 8 bits
  for (const char *name : {"im_rgb.tif", "vips_rgb.tif", "netpbm.tif", "im_planar16.tif", "im_rgba16.tif",
                           "im_uint32.tif", "im_tiled.tif", "im_cmyk16.tif"}) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(name), &rc);
    ASSERT_NE(b, nullptr) << name << " " << rc;
    EXPECT_STREQ(b->header->loader_name, "TIFF") << name;
    EXPECT_EQ(b->type, QVIO_BUF_RGB8PLANAR) << name;
    EXPECT_EQ(DifferenceFromPattern(FromBuffer(b)), 0) << name;
    QVIO_FreeBuffer(b);
  }
}

// Pixel (x, y) of channel c of a float buffer.
float At(const QVIO_ImageBuffer *b, int c, ULONG x, ULONG y) {
  const float *plane = c == 0 ? b->fred : c == 1 ? b->fgreen : b->fblue;
  return plane[y * (b->bytes_per_row / 4) + x];
}

// Signed integers (at their share of full scale), unsigned ones of 12 and
// 24 bits and a bilevel file without BitsPerSample load as the pattern;
// the grey ones hold (a function of) its green in every channel.
TEST_F(TIFFTest, IntegersOfEveryWidthLoadAsThePattern) {
  Qv_ImageBase->FloatLevel = 8;
  struct Row {
    const char *file;
    UBYTE (*grey)(UBYTE green);  // null: the pattern's colours
    int tolerance;
  } rows[] = {{"pil_int32.tif", [](UBYTE g) { return g; }, 0},
              {"pil_bilevel.tif", [](UBYTE g) { return UBYTE(g > 127 ? 255 : 0); }, 0},
              {"vips_int16.tif", nullptr, 0},
              {"im_uint12.tif", nullptr, 1},
              {"im_uint24.tif", nullptr, 0}};
  for (const Row &row : rows) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(row.file), &rc);
    ASSERT_NE(b, nullptr) << row.file << " " << rc;
    const Picture p = FromBuffer(b);
    QVIO_FreeBuffer(b);
    if (!row.grey) {
      EXPECT_LE(DifferenceFromPattern(p), row.tolerance) << row.file;
      continue;
    }
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x) {
        UBYTE want[3];
        Pattern(x, y, want);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(p.At(x, y)[c], row.grey(want[1])) << row.file << " " << x << "," << y;
      }
  }
}

// Half and double floats hold the values of the single floats, as floats
// and as 8 bits.
TEST_F(TIFFTest, HalfAndDoubleFloatsLoadAsSingleFloats) {
  for (ULONG level : {8u, 32u}) {
    Qv_ImageBase->FloatLevel = level;
    ULONG rc = 0;
    QVIO_ImageBuffer *single = LoadQuiet(Fixture("im_float.tif"), &rc);
    ASSERT_NE(single, nullptr) << rc;
    for (const char *file : {"im_half.tif", "im_double.tif"}) {
      QVIO_ImageBuffer *b = LoadQuiet(Fixture(file), &rc);
      ASSERT_NE(b, nullptr) << file << " " << rc;
      ASSERT_EQ(b->type, single->type) << file;
      if (level == 8) {
        const Picture ours = FromBuffer(b), want = FromBuffer(single);
        ASSERT_EQ(ours.rgb.size(), want.rgb.size());
        for (size_t i = 0; i < ours.rgb.size(); ++i) ASSERT_NEAR(ours.rgb[i], want.rgb[i], 1) << file << " " << i;
      } else {
        for (ULONG y = 0; y < kHeight; ++y)
          for (ULONG x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(At(b, c, x, y), At(single, c, x, y), 1e-3) << file;
      }
      QVIO_FreeBuffer(b);
    }
    QVIO_FreeBuffer(single);
  }
}


TEST_F(TIFFTest, DeepSamplesLoadAsFloats) {
  const float gamma = Qv_ImageBase->Gamma16;
  struct Row {
    const char *file;
    double (*value)(ULONG x, ULONG y, int c, float gamma);
  } rows[] = {
      // 16 bits (8-bit values x 257) through the 16-bit gamma table
      {"im_planar16.tif",
       [](ULONG x, ULONG y, int c, float g) {
         UBYTE p[3];
         Pattern(x, y, p);
         return std::pow(p[c] / 255.0, double(g));
       }},
      {"im_cmyk16.tif",
       [](ULONG x, ULONG y, int c, float g) {
         UBYTE p[3];
         Pattern(x, y, p);
         return std::pow(p[c] / 255.0, double(g));
       }},
      {"im_rgba16.tif",
       [](ULONG x, ULONG y, int c, float g) {
         UBYTE p[3];
         Pattern(x, y, p);
         return std::pow(p[c] / 255.0, double(g));
       }},
      // 32-bit integers, linear
      {"im_uint32.tif",
       [](ULONG x, ULONG y, int c, float) {
         UBYTE p[3];
         Pattern(x, y, p);
         return p[c] / 255.0;
       }},
      // floats as they are, above 1.0 too; grey fills every channel
      {"pil_float.tif", [](ULONG x, ULONG y, int, float) { return x * 0.25 + y * 0.5; }},
      {"vips_tiled_float.tif", [](ULONG x, ULONG y, int, float) { return x * 0.25 + y * 0.5; }},
      {"pil_grey16.tif",
       [](ULONG x, ULONG y, int, float g) { return std::pow((x * 4000 + y * 7) / 65535.0, double(g)); }},
  };
  for (const Row &row : rows) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(row.file), &rc);
    ASSERT_NE(b, nullptr) << row.file << " " << rc;
    ASSERT_EQ(b->type, QVIO_BUF_RGBFLOAT) << row.file;
    EXPECT_EQ(b->depth, 96u);
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(At(b, c, x, y), row.value(x, y, c, gamma), 1e-5) << row.file << " " << x << "," << y;
    QVIO_FreeBuffer(b);
  }
}

// The pattern three times across and down in 16 x 16 tiles, the last row
// of tiles cut short: every tile lands in its place, as 8 bits and as floats.
TEST_F(TIFFTest, TiledPixelsLandInTheirPlaces) {
  const float gamma = Qv_ImageBase->Gamma16;
  for (ULONG level : {8u, 32u}) {
    Qv_ImageBase->FloatLevel = level;
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture("im_tiled_mosaic16.tif"), &rc);
    ASSERT_NE(b, nullptr) << rc;
    ASSERT_EQ(b->width, 3 * kWidth);
    ASSERT_EQ(b->height, 3 * kHeight);
    const bool deep = level == 32;
    ASSERT_EQ(b->type, deep ? QVIO_BUF_RGBFLOAT : QVIO_BUF_RGB8PLANAR);
    for (ULONG y = 0; y < b->height; ++y)
      for (ULONG x = 0; x < b->width; ++x) {
        UBYTE want[3];
        Pattern(x % kWidth, y % kHeight, want);
        const UBYTE *planes[3] = {b->red, b->green, b->blue};
        for (int c = 0; c < 3; ++c) {
          if (deep) {
            ASSERT_NEAR(At(b, c, x, y), std::pow(want[c] / 255.0, double(gamma)), 1e-5) << x << "," << y;
          } else {
            ASSERT_EQ(planes[c][y * b->bytes_per_row + x], want[c]) << x << "," << y;
          }
        }
      }
    QVIO_FreeBuffer(b);
  }
}

TEST_F(TIFFTest, CanonFilesAreLeftToTheCameraPlugIn) {
  const ULONG object = Qv_CreateObject("TIFFQVIO");
  ULONG identified = 0, loaded = 0;
  EXPECT_EQ(ReadThrough(object, Fixture("pil_canon.tif"), &identified, &loaded), nullptr);
  EXPECT_EQ(identified, QVIO_UNKNOWNFORMAT);
  QVIO_FreeBuffer(ReadThrough(object, Fixture("im_rgb.tif"), &identified, &loaded));
  EXPECT_EQ(identified, QVIO_OK);
  Qv_DisposeObject(object);
}

TEST_F(TIFFTest, SavedFilesAreReadBackByOtherPrograms) {
  struct Case {
    ULONG compression, predictor;
    bool lossless;
    int tiffCode;  // the Compression tag written
  } cases[] = {{QVIO_TIFF_COMPRESS_NONE, 0, true, 1},
               {QVIO_TIFF_COMPRESS_PACKBITS, 0, true, 32773},
               {QVIO_TIFF_COMPRESS_DEFLATE, 1, true, 32946},
               {QVIO_TIFF_COMPRESS_JPEG, 0, false, 7}};
  for (const Case &c : cases) {
    const ULONG object = Qv_CreateObject("TIFFQVIO");
    Qv_DoMethod(object, Qv_SetQVIOFlags, c.compression);
    Qv_DoMethod(object, Qv_SetTIFFQVIOPredictor, c.predictor);
    Qv_DoMethod(object, Qv_SetTIFFQVIOJPEGQuality, 95);
    QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR);
    const std::string path = Path("out.tif");
    ASSERT_EQ(SaveWith(object, b, path), QVIO_OK) << c.compression;
    QVIO_FreeBuffer(b);
    Qv_DoMethod(object, Qv_SetQVIOFlags, QVIO_TIFF_COMPRESS_NONE);
    Qv_DoMethod(object, Qv_SetTIFFQVIOPredictor, 0);
    Qv_DisposeObject(object);
    int status = 0;
    RunTool("tiffinfo -D '" + path + "'", &status);
    EXPECT_EQ(status, 0) << "tiffinfo, compression " << c.compression;
    const std::string tags = RunTool("tiffdump '" + path + "'", &status);
    EXPECT_NE(tags.find("Compression (259) SHORT (3) 1<" + std::to_string(c.tiffCode) + ">"), std::string::npos)
        << tags;
    ULONG rc = 0;
    b = LoadQuiet(path, &rc);
    ASSERT_NE(b, nullptr) << rc;
    for (const Picture &p : {FromBuffer(b), DecodeWith("tifftopnm", path), DecodeWith("vips", path),
                             DecodeWith("pillow", path)}) {
      if (c.lossless) {
        EXPECT_EQ(DifferenceFromPattern(p), 0) << "compression " << c.compression;
      } else {
        EXPECT_LE(MeanDifferenceFromPattern(p), 24) << "compression " << c.compression;
      }
    }
    QVIO_FreeBuffer(b);
  }
}

TEST_F(TIFFTest, FloatsKeepTheirValuesAndSixteenBitsAreScaled) {
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGBFLOAT);
  for (ULONG x = 0; x < kWidth; ++x) b->fred[x] = 2.5f + x;  // above 1.0
  const ULONG object = Qv_CreateObject("TIFFQVIO");
  Qv_DoMethod(object, Qv_SetQVIOBuffer, b);
  EXPECT_EQ(Qv_DoMethod(object, Qv_GetTIFFQVIOChannelDepth), 2) << "a float buffer picks 32-bit float";
  const std::string floats = Path("float.tif"), words = Path("words.tif");
  ASSERT_EQ(SaveWith(object, b, floats), QVIO_OK);
  Qv_DoMethod(object, Qv_SetTIFFQVIOChannelDepth, 1);
  ASSERT_EQ(SaveWith(object, b, words), QVIO_OK);
  Qv_DisposeObject(object);

  ULONG rc = 0;
  QVIO_ImageBuffer *back = LoadQuiet(floats, &rc);
  ASSERT_NE(back, nullptr) << rc;
  for (ULONG y = 0; y < kHeight; ++y)
    for (ULONG x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(At(back, c, x, y), At(b, c, x, y)) << x << "," << y;
  QVIO_FreeBuffer(back);

  int status = 0;
  const std::string info = RunTool("tiffinfo '" + words + "'", &status);
  EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
  EXPECT_EQ(info.find("floating"), std::string::npos) << "SampleFormat is unsigned integer";
  // pow(v, 1 / gamma) x 65535 (the buffer has no source image).
  Qv_ImageBase->FloatLevel = 8;
  back = LoadQuiet(words, &rc);
  ASSERT_NE(back, nullptr);
  const Picture p = FromBuffer(back);
  for (ULONG x = 1; x < kWidth; ++x) {
    const double v = std::min(1.0, std::pow(double(At(b, 1, x, 3)), 1.0 / Qv_ImageBase->Gamma16)) * 65535;
    EXPECT_EQ(p.At(x, 3)[1], UBYTE(ULONG(v) >> 8)) << x;
  }
  QVIO_FreeBuffer(back);
  QVIO_FreeBuffer(b);
}

// A TIFF cut short before its directory is told as damaged, not as a file
// of a format the program does not know.
TEST_F(TIFFTest, AFileCutShortOfItsDirectoryIsDamaged) {
  std::ifstream in(Fixture("im_rgb.tif"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(whole.size(), 840u) << "the fixture's directory starts at byte 584";
  for (size_t kept : {size_t(12), size_t(300), size_t(584)}) {
    const std::string cut = Path("cut.tif");
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(kept));
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(cut, &rc);
    EXPECT_EQ(b, nullptr) << kept;
    EXPECT_EQ(rc, ULONG(QVIO_BADDATA)) << "cut to " << kept << " bytes";
    QVIO_FreeBuffer(b);
  }
}

std::vector<std::string> gShown;
ULONG Record(CONST_STRPTR, CONST_STRPTR text) {
  gShown.emplace_back(text ? text : "");
  return 1;
}

// Complex samples are of a kind not read: the user is told so under the
// file's name, and not that the file is damaged.
TEST_F(TIFFTest, ComplexSamplesAreUnsupportedNotDamaged) {
  ULONG rc = 0;
  EXPECT_EQ(LoadQuiet(Fixture("vips_complex.tif"), &rc), nullptr);
  EXPECT_EQ(rc, ULONG(QVIO_UNSUPPORTED));
  static const QVIO_UserInterface ui{Record, nullptr};
  QVIO_SetUserInterface(&ui);
  gShown.clear();
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Fixture("vips_complex.tif").c_str(), 0, &rc, nullptr);
  QVIO_SetUserInterface(nullptr);
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_NE(gShown[0].find("vips_complex.tif"), std::string::npos) << gShown[0];
  EXPECT_NE(gShown[0].find("not damaged"), std::string::npos) << gShown[0];
  EXPECT_NE(gShown[0].find("complex numbers"), std::string::npos) << gShown[0];
}

TEST_F(TIFFTest, SavesThatCannotBeDoneTouchNoFile) {
  struct Case {
    ULONG type, depth, compression;
  } cases[] = {{QVIO_BUF_RGB8PLANAR, 1, QVIO_TIFF_COMPRESS_NONE},
               {QVIO_BUF_RGB8PLANAR, 2, QVIO_TIFF_COMPRESS_DEFLATE},
               {QVIO_BUF_RGBFLOAT, 1, QVIO_TIFF_COMPRESS_JPEG},
               {QVIO_BUF_RGBFLOAT, 2, QVIO_TIFF_COMPRESS_JPEG}};
  for (const Case &c : cases) {
    const ULONG object = Qv_CreateObject("TIFFQVIO");
    Qv_DoMethod(object, Qv_SetQVIOFlags, c.compression);
    Qv_DoMethod(object, Qv_SetTIFFQVIOChannelDepth, c.depth);
    QVIO_ImageBuffer *b = PatternBuffer(c.type);
    const std::string path = Path("refused.tif");
    EXPECT_EQ(SaveWith(object, b, path), QVIO_BADDATA) << c.type << " " << c.depth;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0) << "no file left beside it";
    Qv_DoMethod(object, Qv_SetQVIOFlags, QVIO_TIFF_COMPRESS_NONE);
    QVIO_FreeBuffer(b);
    Qv_DisposeObject(object);
  }
}

}  // namespace
