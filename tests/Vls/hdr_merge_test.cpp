// The weighted merge of HDR assembly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/hdr.h"
#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

double Weight(double v) { return 0.7278967263847732 * std::exp(-11.082527089448334 * (0.5 - v) * (0.5 - v)); }

TEST(HdrWeight, PeakEdgesAndThreshold) {
  EXPECT_NEAR(Qv__HDRWeight(0.5, 0.0f), 0.7279, 1e-4);
  EXPECT_NEAR(Qv__HDRWeight(0.0, 0.0f), 0.0456, 1e-4);
  EXPECT_NEAR(Qv__HDRWeight(1.0, 0.0f), 0.0456, 1e-4);
  // 0.05 with threshold 0.1 gets half the weight it would otherwise have.
  EXPECT_NEAR(Qv__HDRWeight(0.05, 0.1f), Weight(0.05) * 0.05 / double(0.1f), 1e-12);
  EXPECT_DOUBLE_EQ(Qv__HDRWeight(0.0, 0.1f), 0.0);
  EXPECT_DOUBLE_EQ(Qv__HDRWeight(-0.2, 0.1f), 0.0);
  EXPECT_DOUBLE_EQ(Qv__HDRWeight(0.3, 0.1f), Weight(0.3));
  // The weight follows the formula closely over and beyond the usable range.
  for (double v = -3.0; v < 9.0; v += 0.0137)
    ASSERT_NEAR(Qv__HDRWeight(v, 0.0f), Weight(v), 1e-15 + 1e-13 * Weight(v)) << v;
  EXPECT_EQ(Qv__HDRWeight(1000.0, 0.0f), 0.0);
}

TEST(HdrLine, BlendAndScale) {
  std::vector<float> acc = {0.2f, 0.5f, 0.9f, 0.0f};
  const std::vector<float> same = acc;
  // Identical values at equal exposure change nothing.
  Qv__MergeHDRLine32f(acc.data(), same.data(), 4, 1.0, 0.05f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(acc[i], same[i]);
  // Twice the reference's exposure value scales the values by 2 before the blend.
  std::vector<float> v = {0.3f, 0.1f, 0.6f, 0.45f};
  Qv__MergeHDRLine32f(acc.data(), v.data(), 4, 2.0, 0.05f);
  for (int i = 0; i < 4; ++i) {
    double w = Weight(v[i]);
    EXPECT_FLOAT_EQ(acc[i], float((1 - w) * same[i] + w * (v[i] * 2.0))) << i;
  }
  // The byte form through a table equals the float form on the table's values.
  float lut[QV_DEPTH_LUT8_ENTRIES];
  Qv__FillDepthLUT8(lut, 1.0f / 2.2f);
  std::vector<UBYTE> bytes = {0, 3, 64, 128, 200, 255};
  std::vector<float> asFloat(bytes.size()), a(bytes.size(), 0.4f), b(bytes.size(), 0.4f);
  for (size_t i = 0; i < bytes.size(); ++i) asFloat[i] = lut[bytes[i]];
  Qv__MergeHDRLine8(a.data(), bytes.data(), ULONG(bytes.size()), 0.5, 0.1f, lut);
  Qv__MergeHDRLine32f(b.data(), asFloat.data(), ULONG(bytes.size()), 0.5, 0.1f);
  EXPECT_EQ(a, b);
}

class HdrMerge : public ImageClassFixture {
 protected:
  // The scene: radiance at the reference exposure, per pixel and channel.
  static float Radiance(ULONG x, ULONG y, int c) { return 0.04f + 0.02f * x + 0.015f * y + 0.05f * c; }
};

TEST_F(HdrMerge, ThreeExposuresRecoverTheRadiance) {
  const ULONG w = 12, h = 8;
  // Exposure values are proportional to 1 / exposure time: the reference,
  // one stop shorter (2) and one stop longer (0.5).
  const double values[3] = {1.0, 2.0, 0.5};
  Qv_Image *ref = NewImage(QvImageKind_Image, w, h, 96, QvImageFlag_NoUndo);
  Qv_Image *shots[2] = {NewImage(QvImageKind_PaintLayer, w, h, 96), NewImage(QvImageKind_PaintLayer, w, h, 96)};
  ASSERT_TRUE(ref && shots[0] && shots[1]);
  float **planes[3] = {ref->fdata_r, ref->fdata_g, ref->fdata_b};
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Each shot records radiance x time, clipped at white.
        planes[c][y][x] = std::min(Radiance(x, y, c), 1.0f);
        for (int s = 0; s < 2; ++s) {
          float **p[3] = {shots[s]->fdata_r, shots[s]->fdata_g, shots[s]->fdata_b};
          p[c][y][x] = std::min(Radiance(x, y, c) * float(values[0] / values[s + 1]), 1.0f);
        }
      }
  for (int s = 0; s < 2; ++s)
    ASSERT_TRUE(Qv__MergeHDRExposure(ref, shots[s], values[s + 1] / values[0], 0.02f));
  // Nothing clipped (the brightest pixel is 0.66 in the longest shot), so
  // every exposure brought to the reference agrees and the merge keeps it.
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(planes[c][y][x], Radiance(x, y, c), 1e-6) << x << "," << y;
  for (Qv_Image *s : shots) Qv_DisposeImageObject(s);
  Qv_DisposeImageObject(ref);
}

TEST_F(HdrMerge, EightBitExposuresAndAClippedReference) {
  const ULONG w = 4, h = 1;
  Qv_Image *ref = NewImage(QvImageKind_Image, w, h, 96, QvImageFlag_NoUndo);
  Qv_Image *shot = NewImage(QvImageKind_PaintLayer, w, h, 24);
  ASSERT_TRUE(ref && shot);
  shot->inv_gamma = 1.0f;  // linear bytes: v = b / 255
  // Radiance 1.6 clips the reference; a shot a quarter as long (value 4)
  // records 0.4, which brought to the reference is 1.6.
  const float radiance[w] = {1.6f, 0.2f, 0.9f, 3.0f};
  for (ULONG x = 0; x < w; ++x) {
    for (float **p : {ref->fdata_r, ref->fdata_g, ref->fdata_b}) p[0][x] = std::min(radiance[x], 1.0f);
    UBYTE b = UBYTE(std::min(radiance[x] / 4.0f, 1.0f) * 255.0f);
    shot->data_r[0][x] = shot->data_g[0][x] = shot->data_b[0][x] = b;
  }
  ASSERT_TRUE(Qv__MergeHDRExposure(ref, shot, 4.0, 0.1f));
  for (ULONG x = 0; x < w; ++x) {
    double v = UBYTE(std::min(radiance[x] / 4.0f, 1.0f) * 255.0f) / 255.0;
    double wgt = Weight(v) * (v < 0.1 ? v / 0.1 : 1.0);
    float a = std::min(radiance[x], 1.0f);
    EXPECT_NEAR(ref->fdata_g[0][x], (1 - wgt) * a + wgt * v * 4.0, 1e-6) << x;
  }
  // The clipped pixel moved towards its radiance; within one 8-bit step of
  // the shot where the reference was not clipped.
  EXPECT_GT(ref->fdata_r[0][0], 1.3f);
  EXPECT_NEAR(ref->fdata_r[0][2], 0.9f, 4.0f / 255.0f);
  Qv_DisposeImageObject(shot);
  Qv_DisposeImageObject(ref);
}

TEST_F(HdrMerge, OnlyTheCommonAreaAndOnlyFloatReferences) {
  Qv_Image *ref = NewImage(QvImageKind_Image, 3, 2, 96, QvImageFlag_NoUndo);
  Qv_Image *shot = NewImage(QvImageKind_PaintLayer, 2, 3, 96);
  ASSERT_TRUE(ref && shot);
  for (ULONG y = 0; y < 3; ++y)
    for (ULONG x = 0; x < 2; ++x) shot->fdata_r[y][x] = shot->fdata_g[y][x] = shot->fdata_b[y][x] = 0.5f;
  ASSERT_TRUE(Qv__MergeHDRExposure(ref, shot, 1.0, 0.0f));
  EXPECT_NEAR(ref->fdata_r[1][1], 0.7278967 * 0.5, 1e-6);
  EXPECT_FLOAT_EQ(ref->fdata_r[1][2], 0.0f);  // outside the shot
  Qv_Image *eight = NewImage(QvImageKind_PaintLayer, 2, 2, 24);
  ASSERT_NE(eight, nullptr);
  EXPECT_FALSE(Qv__MergeHDRExposure(eight, shot, 1.0, 0.0f));  // the reference must be float
  EXPECT_FALSE(Qv__MergeHDRExposure(ref, nullptr, 1.0, 0.0f));
  Qv_DisposeImageObject(eight);
  Qv_DisposeImageObject(shot);
  Qv_DisposeImageObject(ref);
}

// Every form of the float line (eight, four, two values at a time where the
// processor runs them, and the plain loop) gives the plain formula's bits
// at every length and position, from below black to far above white (where
// the weight's exponential underflows).
TEST(HdrLine, WideBlocksGiveThePlainBits) {
  for (ULONG width : {8u, 4u, 2u, 1u}) {
    const ULONG chosen = Qv__SetHDRMergeWidth(width);
    for (float threshold : {0.05f, 0.0f}) {
      for (ULONG n = 1; n <= 41; ++n) {
        std::vector<float> values(n), acc(n), want(n);
        for (ULONG i = 0; i < n; ++i) {
          values[i] = i % 11 == 7 ? float(i) * 1.5f : float(int(i * 37 % 29) - 2) / 19.0f;  // -0.1 ... 1.4, and 10.5 ...
          acc[i] = want[i] = float(i % 5) / 3.0f;
        }
        for (ULONG i = 0; i < n; ++i) {
          const double v = values[i], w = Qv__HDRWeight(v, threshold);
          want[i] = static_cast<float>((1.0 - w) * want[i] + w * (v * 1.75));
        }
        Qv__MergeHDRLine32f(acc.data(), values.data(), n, 1.75, threshold);
        ASSERT_EQ(std::memcmp(acc.data(), want.data(), n * sizeof(float)), 0) << "width " << chosen << ", " << n;
      }
    }
  }
  Qv__SetHDRMergeWidth(0);
}

}  // namespace
