// The camera plug-in's raw-file class on LibRaw: the name rule, a synthetic
// linear DNG (written here with libtiff) developed plain and linear, its
// embedded thumbnail as the preview, and plain TIFFs and other files left to
// the other classes.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qvio/RootQVIO.h"
#include "qvio/qvio.h"
#include "tests/qvio/format_testutil.h"

namespace formattest {
namespace {

// LibRaw takes no raw picture narrower or lower than 22 pixels.
constexpr int kWidth = 64, kHeight = 32, kBand = 16;

// A linear DNG of four vertical bands of neutral grey whose light doubles
// from one band to the next (16-bit samples 4096, 8192, 16384, 32768).
bool WriteLinearDNG(const std::string &path) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  const uint8_t version[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
  const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, neutral[3] = {1, 1, 1};
  const uint16_t illuminant = 21;  // D65
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892);  // linear raw
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
  TIFFSetField(tif, TIFFTAG_MAKE, "Vellichrome");
  TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Vellichrome Test Camera");
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, illuminant);
  std::vector<uint16_t> row(kWidth * 3);
  bool ok = true;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = uint16_t(4096 << (x / kBand));
    ok = ok && TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

// A plain RGB TIFF.
bool WritePlainTIFF(const std::string &path) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const uint8_t row[12] = {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90};
  bool ok = TIFFWriteScanline(tif, const_cast<uint8_t *>(row), 0, 0) == 1 &&
            TIFFWriteScanline(tif, const_cast<uint8_t *>(row), 1, 0) == 1;
  TIFFClose(tif);
  return ok;
}

// The mean green of the middle of a band.
float BandMean(QVIO_ImageBuffer *b, int band) {
  double sum = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = band * kBand + 4; x < band * kBand + 12; ++x) sum += FloatAt(b, x, y)[1];
  return float(sum / (kHeight * 8));
}

class CanonRawTest : public FormatFixture {
 protected:
  void SetUp() override {
    FormatFixture::SetUp();
    canon = Qv_CreateObject("CanonQVIO");
    ASSERT_NE(canon, 0u) << "the camera plug-in loads";
    ASSERT_TRUE(WriteLinearDNG(Path("scene.tif")));
  }
  void TearDown() override {
    Qv_DisposeObject(canon);
    FormatFixture::TearDown();
  }
  BufferPtr LoadRaw(const std::string &path, ULONG flags, ULONG *rc) {
    Qv_DoMethod(canon, Qv_SetQVIOLoadFlags, flags);
    return LoadWith(canon, path, rc);
  }
  ULONG canon = 0;
};

TEST_F(CanonRawTest, TheNameRuleAndLibRawBothDecide) {
  struct Case {
    const char *name;
    ULONG expected;
  };
  // The same raw file under several names; a plain TIFF under a raw name.
  const Case cases[] = {{"SCENE.CRW", QVIO_OK},          {"x.TiF", QVIO_OK},     {"x.crw", QVIO_OK},
                        {"scene.dng", QVIO_OK},          {"scene.NEF", QVIO_OK}, {"scene.Cr2", QVIO_OK},
                        {"scene.arw", QVIO_OK},          {"scene.tiff", QVIO_UNKNOWNFORMAT},
                        {"scene.dngx", QVIO_UNKNOWNFORMAT}};
  for (const Case &c : cases) {
    std::filesystem::copy_file(Path("scene.tif"), Path(c.name), std::filesystem::copy_options::overwrite_existing);
    ULONG rc = 0;
    LoadRaw(Path(c.name), 0, &rc);
    EXPECT_EQ(rc, c.expected) << c.name;
  }
  ASSERT_TRUE(WritePlainTIFF(Path("plain.tif")));
  ULONG rc = 0;
  LoadRaw(Path("plain.tif"), 0, &rc);
  EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT) << "a plain TIFF stays with the TIFF class";
}

TEST_F(CanonRawTest, LinearDevelopmentKeepsLightProportionalAndPlainDevelopmentIsCurved) {
  ULONG rc = 0;
  BufferPtr linear = LoadRaw(Path("scene.tif"), QVIO_LOAD_LINEAR, &rc);
  ASSERT_EQ(rc, QVIO_OK);
  ASSERT_EQ(linear->width, ULONG(kWidth));
  ASSERT_EQ(linear->height, ULONG(kHeight));
  EXPECT_EQ(linear->type, ULONG(QVIO_BUF_RGBFLOAT));
  // The samples come back as they were written, over 65535.
  for (int band = 0; band < 4; ++band)
    EXPECT_NEAR(BandMean(linear.get(), band), float((4096 << band) / 65535.0), 2.0f / 65535) << "band " << band;
  // Neutral stays neutral.
  const auto px = FloatAt(linear.get(), 20, 3);
  EXPECT_NEAR(px[0], px[1], 0.02f);
  EXPECT_NEAR(px[2], px[1], 0.02f);

  BufferPtr plain = LoadRaw(Path("scene.tif"), 0, &rc);
  ASSERT_EQ(rc, QVIO_OK);
  for (int band = 1; band < 4; ++band)
    EXPECT_GT(BandMean(plain.get(), band), BandMean(plain.get(), band - 1)) << "band " << band;
  // The display curve lifts the darkest band relative to the brightest.
  const float plainSpread = BandMean(plain.get(), 3) / BandMean(plain.get(), 0);
  const float linearSpread = BandMean(linear.get(), 3) / BandMean(linear.get(), 0);
  EXPECT_NE(plainSpread, linearSpread);
}

// A raw file behind a colour filter (tests/data/qvio/raw/make_cfa_dng.py):
// whatever raw name it has, the load goes to LibRaw and comes back as the
// bands' colours, never as the TIFF class's grey mosaic; the TIFF class on
// its own gives way to it, and to a DNG of linear data.
TEST_F(CanonRawTest, ATIFFBasedRawFileIsDevelopedNotReadAsAGreyMosaic) {
  const std::string fixture = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/raw/cfa.dng";
  // The bands' values over the white level, as the script writes them.
  const float bands[4][3] = {{2800, 700, 700}, {700, 2800, 700}, {700, 700, 2800}, {1400, 1400, 1400}};
  for (const char *name : {"cfa.dng", "CFA.NEF", "cfa.arw", "cfa.cr2"}) {
    std::filesystem::copy_file(fixture, Path(name), std::filesystem::copy_options::overwrite_existing);
    ULONG rc = 0;
    BufferPtr b(QVIO_AutoLoadBufferA(Path(name).c_str(), QVIO_LOAD_QUIET | QVIO_LOAD_LINEAR, &rc, nullptr));
    ASSERT_EQ(rc, QVIO_OK) << name;
    ASSERT_TRUE(b) << name;
    EXPECT_STREQ(b->header->loader_name, "Canon") << name;
    ASSERT_EQ(b->type, ULONG(QVIO_BUF_RGBFLOAT)) << name;
    ASSERT_EQ(b->width, 64u);
    ASSERT_EQ(b->height, 32u);
    for (int band = 0; band < 4; ++band) {
      const auto px = FloatAt(b.get(), band * 16 + 8, 16);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(px[c], bands[band][c] / 4095.0f, 0.01f) << name << " band " << band << " channel " << c;
    }
  }
  const ULONG tiff = Qv_CreateObject("TIFFQVIO");
  ASSERT_NE(tiff, 0u);
  for (const std::string &path : {Path("cfa.dng"), Path("scene.tif")}) {
    ULONG rc = 0;
    LoadWith(tiff, path, &rc);
    EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT) << path << ": the TIFF class gives way";
  }
  Qv_DisposeObject(tiff);
}

}  // namespace
}  // namespace formattest
