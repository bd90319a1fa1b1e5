// The median, cracked paint and deinterlace filters against libvips, and
// the noise filters beside GEGL: a small picture and what those tools made
// of it (tests/data/noisefilters, made by its make.sh). Each filter is
// applied to the whole picture as the apply-mode command does.
#include <cmath>

#include "modes/AddNoiseMode.h"
#include "modes/DeinterlaceMode.h"
#include "modes/DespeckleMode.h"
#include "modes/RandomizeMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

constexpr const char *kFolder = "noisefilters";

class NoiseFiltersTools : public ModeFixture {
 protected:
  // The picture of the file with the mode applied to all of it.
  Qv_Image *Applied(const Ppm &in, const char *mode_name,
                    std::initializer_list<std::pair<ULONG, LONG>> settings) {
    Qv_Image *image = Picture(24, in.w, in.h, [&](int c, int x, int y) { return in.At(c, x, y); });
    const ULONG mode = Mode(mode_name);
    if (!image || !mode) return nullptr;
    for (const auto &[setter, value] : settings) Qv_DoMethod(mode, setter, qv::ToWord(value));
    Qv_ProcessImageWithMode(image, mode);
    return image;
  }
};

int Value(const Qv_Image *image, int c, int x, int y) {
  UBYTE **const planes[3] = {image->data_r, image->data_g, image->data_b};
  return planes[c][y][x];
}

TEST_F(NoiseFiltersTools, MediansCracksAndFieldsEqualLibvips) {
  struct Case {
    const char *mode;
    std::initializer_list<std::pair<ULONG, LONG>> settings;
    const char *file;
    int tolerance;
  };
  const Case cases[] = {
      {"DespeckleMode", {}, "despeckle_r1.ppm", 0},
      {"DespeckleMode", {{Qv_SetDespeckleRadius, 3}}, "despeckle_r3.ppm", 0},
      {"DespeckleMode", {{Qv_SetDespeckleRadius, 2}, {Qv_SetDespeckleThreshold, 20}},
       "despeckle_r2_t20.ppm", 0},
      {"DespeckleMode", {{Qv_SetDespeckleRadius, 2}, {Qv_SetDespeckleHighQuality, 0}},
       "despeckle_low_r2.ppm", 0},
      {"RemoveNoiseMode", {}, "removenoise_t10.ppm", 0},
      {"CrackedPaintMode", {}, "cracked.ppm", 1},
      {"DeinterlaceMode", {{Qv_SetDeinterlaceMethod, 1}}, "deinterlace_odd.ppm", 0},
      {"DeinterlaceMode", {{Qv_SetDeinterlaceMethod, 2}}, "deinterlace_even.ppm", 0},
  };
  const Ppm src = ReadPpm(kFolder, "src.ppm");
  ASSERT_EQ(src.rgb.size(), size_t(48 * 32 * 3));
  for (const Case &k : cases) {
    const Ppm want = ReadPpm(kFolder, k.file);
    ASSERT_EQ(want.w, src.w) << k.file;
    ASSERT_EQ(want.h, src.h) << k.file;
    const Qv_Image *out = Applied(src, k.mode, k.settings);
    ASSERT_NE(out, nullptr) << k.mode;
    int worst = 0, changed = 0;
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
          const int d = std::abs(Value(out, c, x, y) - want.At(c, x, y));
          worst = std::max(worst, d);
          changed += want.At(c, x, y) != src.At(c, x, y);
          ASSERT_LE(d, k.tolerance) << k.file << " plane " << c << " at " << x << "," << y;
        }
    EXPECT_GT(changed, 0) << k.file << " shows the filter at work";
    RecordProperty(k.file, worst);
  }
}

struct Spread {
  double mean = 0, sd = 0;
  int lo = 0, hi = 0;
};
Spread Measure(const std::vector<int> &v) {
  Spread s{0, 0, *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
  for (int d : v) s.mean += d;
  s.mean /= double(v.size());
  for (int d : v) s.sd += (d - s.mean) * (d - s.mean);
  s.sd = std::sqrt(s.sd / double(v.size()));
  std::printf("mean %.3f sd %.3f range %d..%d\n", s.mean, s.sd, s.lo, s.hi);
  return s;
}

// Uniform noise of +-13 on a flat grey: the changes spread alike.
TEST_F(NoiseFiltersTools, AddNoiseSpreadsLikeGeglsUniformNoise) {
  const Ppm grey = ReadPpm(kFolder, "grey.ppm"), gegl = ReadPpm(kFolder, "noise_gegl.ppm");
  ASSERT_EQ(grey.rgb.size(), gegl.rgb.size());
  ASSERT_FALSE(grey.rgb.empty());
  const Qv_Image *out = Applied(grey, "AddNoiseMode",
                                {{Qv_SetModeAmount, 13}, {Qv_SetAddNoiseSpacing, 0}});
  ASSERT_NE(out, nullptr);
  std::vector<int> ours, theirs;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < grey.h; ++y)
      for (int x = 0; x < grey.w; ++x) {
        ours.push_back(Value(out, c, x, y) - grey.At(c, x, y));
        theirs.push_back(gegl.At(c, x, y) - grey.At(c, x, y));
      }
  const Spread a = Measure(ours), b = Measure(theirs);
  EXPECT_NEAR(a.mean, b.mean, 0.6);
  EXPECT_NEAR(a.sd / b.sd, 1.0, 0.08);
  EXPECT_NEAR(a.lo, b.lo, 1);
  EXPECT_NEAR(a.hi, b.hi, 1);
}

// Sources from a 10 x 6 rectangle around each pixel, read off a ramp (red
// 4x, green 4y) away from the edges. GEGL's spread favours the middle of
// the rectangle (ours is even across it), so its spread is somewhat less.
TEST_F(NoiseFiltersTools, RandomizeReachesLikeGeglsNoiseSpread) {
  const Ppm ramp = ReadPpm(kFolder, "ramp.ppm"), gegl = ReadPpm(kFolder, "spread_gegl.ppm");
  ASSERT_EQ(ramp.rgb.size(), gegl.rgb.size());
  ASSERT_FALSE(ramp.rgb.empty());
  const Qv_Image *out = Applied(ramp, "RandomizeMode",
                                {{Qv_SetRandomizeXRange, 10}, {Qv_SetRandomizeYRange, 6}});
  ASSERT_NE(out, nullptr);
  std::vector<int> ox, oy, tx, ty;
  for (int y = 8; y < ramp.h - 8; ++y)
    for (int x = 8; x < ramp.w - 8; ++x) {
      ox.push_back(Value(out, 0, x, y) / 4 - x), oy.push_back(Value(out, 1, x, y) / 4 - y);
      tx.push_back(gegl.At(0, x, y) / 4 - x), ty.push_back(gegl.At(1, x, y) / 4 - y);
    }
  for (const auto &[ours, theirs] : {std::pair{&ox, &tx}, std::pair{&oy, &ty}}) {
    const Spread a = Measure(*ours), b = Measure(*theirs);
    EXPECT_EQ(a.lo, b.lo);
    EXPECT_EQ(a.hi, b.hi);
    EXPECT_NEAR(a.mean, b.mean, 0.3);
    EXPECT_GT(a.sd / b.sd, 0.9);
    EXPECT_LT(a.sd / b.sd, 1.5);
  }
}

}  // namespace
}  // namespace modetest
