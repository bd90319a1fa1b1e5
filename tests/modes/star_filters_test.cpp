// Star blur and stellate: their steps, and the bands against a model of the
// eight rays written here.
#include <cmath>

#include "modes/filter_bands.h"
#include "modes/starbands.h"

namespace modetest {
namespace {

using namespace qv::modes;

TEST(StarSteps, StepsAlongTheRays) {
  const struct {
    Star star;
    LONG step, count, values;  // values: the pixel and 8 a step
  } cases[] = {
      {{10, 0, 60, false}, 1, 10, 81},  // the defaults
      {{10, 0, 10, false}, 10, 1, 9},   // one step of 10 pixels
      {{10, 0, 15, false}, 10, 1, 9},   // 6 does not divide 10: the whole length
      {{9, 0, 30, false}, 3, 3, 25},    // 3 divides 9
      {{16, 0, 12, false}, 16, 1, 9},   // 8 divides 16, but a step of 8 is too long
      {{14, 0, 14, false}, 7, 2, 17},
      {{9, 0, 30, true}, 3, 3, 25},
      {{10, 0, 30, true}, 10, 1, 9},    // 3 does not divide 10
      {{16, 0, 12, true}, 8, 2, 17},    // stellate takes any dividing step
      {{2, 0, 60, true}, 1, 2, 17},     // stellate's defaults
  };
  for (const auto &c : cases) {
    LONG step = 0, count = 0;
    StarSteps(c.star, &step, &count);
    EXPECT_EQ(step, c.step) << c.star.length << " " << c.star.quality << " " << c.star.stellate;
    EXPECT_EQ(count, c.count) << c.star.length << " " << c.star.quality;
    EXPECT_EQ(1 + 8 * count, c.values);
  }
  // Angle 0: the first cross on the picture's axes (straight down is
  // (0, 1025) turned by 90 degrees), the second on the diagonals.
  Step a, b;
  StarDirections(0, &a, &b);
  EXPECT_EQ(a.dx, 0);
  EXPECT_EQ(a.dy, 1025);
  EXPECT_EQ(b.dx, LONG(std::floor(1025 * std::cos(3 * M_PI / 4))));
  EXPECT_EQ(b.dy, LONG(std::floor(1025 * std::sin(3 * M_PI / 4))));
}

// The model: the samples of step j at the offsets of the fixed-point walk.
double StarModel(const RefPicture &pic, int c, long x, long y, const Star &s) {
  LONG step, n;
  StarSteps(s, &step, &n);
  Step a, b;
  StarDirections(s.angle, &a, &b);
  auto off = [&](long d, long j) {
    const long inc = long(std::floor(d * step / 4.0));
    return long(std::floor(double(j * inc) / 256.0));
  };
  const double pixel = pic.At(c, x, y);
  double sum = pixel, best = pixel;
  const long fade = std::max(255L / n, 1L);
  for (long j = 1; j <= n; ++j) {
    const long ox1 = off(a.dx, j), oy1 = off(a.dy, j), ox2 = off(b.dx, j), oy2 = off(b.dy, j);
    const long at[8][2] = {{x - ox1, y - oy1}, {x + ox1, y + oy1}, {x + oy1, y - ox1},
                           {x - oy1, y + ox1}, {x - ox2, y - oy2}, {x + ox2, y + oy2},
                           {x + oy2, y - ox2}, {x - oy2, y + ox2}};
    for (const auto &p : at) {
      const double v = pic.At(c, p[0], p[1]);
      sum += v;
      best = std::max(best, v - double((j - 1) * fade));
    }
  }
  return s.stellate ? best : sum / double(1 + 8 * n);
}

class StarFilters : public ModeFixture {
 protected:
  template <class T>
  BandOut<T> Run(Qv_Image *image, const std::function<int(int, int, int)> &pixel, const Star &s,
                 LONG x1, LONG y1, LONG x2, LONG y2) {
    return RunBand<T>(image, pixel, x1, y1, x2, y2, StarReach(s),
                      [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) { return StarBand(m, rows, s); });
  }
};

TEST_F(StarFilters, BothFiltersMatchTheModel) {
  const int w = 47, h = 33;
  const RefPicture pic{w, h, Varied};
  const Star stars[] = {{10, 0, 60, false}, {10, 33, 10, false}, {7, 200, 100, false},
                        {2, 0, 60, true},   {12, 45, 30, true},  {30, 300, 100, true}};
  const struct {
    LONG x1, y1, x2, y2;
  } bands[] = {{0, 0, 46, 32}, {20, 5, 30, 5}, {40, 30, 46, 32}};
  for (const Star &s : stars)
    for (const auto &b : bands)
      for (ULONG depth : {8u, 24u, 96u}) {
        Qv_Image *image = Picture(depth, w, h, Varied);
        const int planes = depth == 8 ? 1 : 3;
        auto check = [&](const auto &out, bool fl) {
          for (int c = 0; c < planes; ++c)
            for (LONG y = b.y1; y <= b.y2; ++y)
              for (LONG x = b.x1; x <= b.x2; ++x) {
                const double got = OnByteScale(out.At(planes == 1 ? 3 : c, x, y));
                double want = StarModel(pic, c, x, y, s);
                if (!fl) want = std::floor(want + 1e-9);  // the 8-bit mean is truncated
                ASSERT_NEAR(got, want, 1e-3) << (s.stellate ? "stellate " : "star ") << s.length
                                             << " depth " << depth << " at " << x << "," << y;
              }
        };
        if (depth == 96)
          check(Run<float>(image, Varied, s, b.x1, b.y1, b.x2, b.y2), true);
        else
          check(Run<UBYTE>(image, Varied, s, b.x1, b.y1, b.x2, b.y2), false);
      }
}

TEST_F(StarFilters, AWhitePointBecomesAFadingStarAndUniformAreasStay) {
  const int w = 41, h = 41;
  auto point = [](int, int x, int y) { return x == 20 && y == 20 ? 255 : 0; };
  // Four steps of one pixel: the fade is 255 / 4 = 63 a step.
  const Star s{4, 0, 100, true};
  const BandOut<UBYTE> out = Run<UBYTE>(Picture(24, w, h, point), point, s, 0, 0, w - 1, h - 1);
  EXPECT_EQ(out.At(0, 20, 20), 255);
  for (LONG j = 1; j <= 4; ++j) {
    EXPECT_EQ(out.At(1, 20, 20 + j), 255 - 63 * (j - 1)) << j;  // down the first ray
    EXPECT_EQ(out.At(1, 20 - j, 20), 255 - 63 * (j - 1)) << j;  // a quarter turn on
  }
  EXPECT_EQ(out.At(1, 20, 25), 0);
  EXPECT_EQ(out.At(1, 23, 21), 0);  // between the rays
  // A uniform area keeps its value under both (81 values of 255 are 255).
  auto light = [](int, int, int) { return 255; };
  for (bool stellate : {false, true}) {
    const BandOut<UBYTE> u =
        Run<UBYTE>(Picture(24, 20, 15, light), light, Star{10, 17, 60, stellate}, 0, 0, 19, 14);
    for (LONG y = 0; y < 15; ++y)
      for (LONG x = 0; x < 20; ++x) ASSERT_EQ(u.At(2, x, y), 255);
  }
}

}  // namespace
}  // namespace modetest
