// The zoom blur and the star burst against models written here from their
// definitions.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "modes/filter_bands.h"
#include "modes/zoombands.h"

namespace modetest {
namespace {

using namespace qv::modes;

TEST(ZoomSteps, StepAndSampleCounts) {
  const struct {
    LONG length, quality, step, count;
  } cases[] = {
      {180, 7, 14, 13},    // the defaults: length 30, quality 7
      {180, 100, 1, 181},  // every step
      {180, 1, 100, 2},    // quality 1: s = min(100, N)
      {30, 1, 30, 2},      // ... held to the length
      {6, 50, 2, 4},       // 6 / 2 + 1
      {1, 7, 1, 2},        // a step below 2 is 1
      {1530, 3, 33, 47},   // the longest
  };
  for (const auto &c : cases) {
    LONG step = 0, count = 0;
    ZoomSteps(c.length, c.quality, &step, &count);
    EXPECT_EQ(step, c.step) << c.length << " " << c.quality;
    EXPECT_EQ(count, c.count) << c.length << " " << c.quality;
  }
}

int16_t W16(long v) { return int16_t(uint16_t(v)); }

// The zoom blur's walk from pixel (x, y): its n samples, each a move of
// (ix, iy) in 1/256 pixel (an arithmetic shift is a floor).
struct ZoomWalk {
  long n, ix, iy;
  ZoomWalk(long x, long y, const Zoom &z) {
    const long length = std::labs(z.length);
    long s = 100 / z.quality;
    if (s > length) s = length;
    if (s < 2) s = 1;
    n = length / s + 1;
    ix = long(std::floor(double(W16(z.cx - x)) * double(s) / 4.0));
    iy = long(std::floor(double(W16(z.cy - y)) * double(s) / 4.0));
  }
};

// The zoom blur of one pixel, walked sample by sample in 8.8 fixed point.
double ZoomModel(const RefPicture &pic, int c, long x, long y, const Zoom &z) {
  const auto [n, ix, iy] = ZoomWalk(x, y, z);
  long px = 256 * x, py = 256 * y;
  double sum = 0;
  for (long i = 0; i < n; ++i) {
    if (z.length > 0)
      px += ix, py += iy;
    else
      px -= ix, py -= iy;
    sum += pic.At(c, W16(long(std::floor(double(px) / 256.0))), W16(long(std::floor(double(py) / 256.0))));
  }
  return sum / double(n);
}

class ZoomFilters : public ModeFixture {
 protected:
  template <class T>
  BandOut<T> Run(Qv_Image *image, const std::function<int(int, int, int)> &pixel, const Zoom &z,
                 bool burst = false) {
    const LONG w = LONG(image->width), h = LONG(image->height);
    return RunBand<T>(image, pixel, 0, 0, w - 1, h - 1, {w, h},
                      [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
                        return burst ? SuperNovaBand(m, rows, z) : ZoomBlurBand(m, rows, z);
                      });
  }
};

TEST_F(ZoomFilters, ZoomBlurMatchesTheModel) {
  const int w = 53, h = 37;
  const RefPicture pic{w, h, Varied};
  const Zoom cases[] = {
      {180, 7, 26, 18},    // the defaults, centred
      {-180, 7, 26, 18},   // outward
      {60, 100, 5, 30},    // every step
      {1530, 1, 40, 3},    // so long that the samples run past the centre
      {-300, 20, -50, 90}, // a centre outside the picture
      {6, 50, 0, 0},
  };
  for (const Zoom &z : cases)
    for (ULONG depth : {8u, 24u, 96u}) {
      Qv_Image *image = Picture(depth, w, h, Varied);
      const int planes = depth == 8 ? 1 : 3;
      auto check = [&](const auto &out, bool fl) {
        for (int c = 0; c < planes; ++c)
          for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
              const double want = ZoomModel(pic, c, x, y, z);
              const double got = OnByteScale(out.At(planes == 1 ? 3 : c, x, y));
              if (fl) {
                ASSERT_NEAR(got, want, 1e-3) << z.length << " at " << x << "," << y;
              } else {
                ASSERT_EQ(got, std::floor(want)) << z.length << " depth " << depth << " at " << x
                                                 << "," << y;
              }
            }
      };
      if (depth == 96)
        check(Run<float>(image, Varied, z), true);
      else
        check(Run<UBYTE>(image, Varied, z), false);
    }
}

TEST_F(ZoomFilters, UniformAreasStayAndLengthZeroKeepsThePicture) {
  const int w = 31, h = 21;
  auto white = [](int, int, int) { return 255; };
  // Thirteen samples of 255 are 255 (a truncated reciprocal of 13 gives 254).
  for (const Zoom &z : {Zoom{180, 7, 15, 10}, Zoom{-42, 13, 3, 3}}) {
    const BandOut<UBYTE> out = Run<UBYTE>(Picture(24, w, h, white), white, z);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) ASSERT_EQ(out.At(0, x, y), 255) << x << "," << y;
    const BandOut<float> fout = Run<float>(Picture(96, w, h, white), white, z);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) ASSERT_EQ(fout.At(2, x, y), 1.0f) << x << "," << y;
  }
  // Length 0: the picture as it was, at every depth.
  for (ULONG depth : {8u, 24u, 32u, 96u}) {
    Qv_Image *image = Picture(depth, w, h, Varied);
    const LONG x1 = 0, y1 = 0, x2 = w - 1, y2 = h - 1;
    auto check = [&](auto tag) {
      using T = decltype(tag);
      BandOut<T> out(x1, y1, x2, y2, T(3));
      BandMsg<T> msg(image, nullptr, out);
      Qv_ImageLock none{};
      EXPECT_EQ(ZoomBlurBand(msg.msg, none, Zoom{0, 7, 4, 4}), BandResult::Unhandled);
      const int c = depth == 8 || depth == 32 ? 3 : 1;
      EXPECT_EQ(qv::modes::FinishBand(msg.msg, BandResult::Unhandled), 1u);
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
          ASSERT_NEAR(OnByteScale(out.At(c, x, y)), Varied(c == 3 ? 0 : c, x, y), 1e-3);
    };
    if (depth >= 32)
      check(float{});
    else
      check(UBYTE{});
  }
}

TEST(SuperNova, RingFromSeedSeven) {
  // The generator x = x 214013 + 2531011, numbers (x >> 16) & 0x7FFF, from 7.
  uint32_t x = 7;
  auto next = [&x] {
    x = x * 214013u + 2531011u;
    return (x >> 16) & 0x7FFF;
  };
  double ring[81];
  SuperNovaRing(7, ring);
  for (int i = 0; i < 81; ++i) {
    const double g1 = next(), g2 = next();
    ASSERT_DOUBLE_EQ(ring[i], (g1 + g2) / (2 * 32767.0)) << i;
    ASSERT_GE(ring[i], 0.0);
    ASSERT_LE(ring[i], 1.0);
  }
  // The first two numbers from 7 are 61 (7 x 214013 + 2531011 = 4029102,
  // >> 16 = 61) and 17422.
  EXPECT_DOUBLE_EQ(ring[0], (61 + 17422) / (2 * 32767.0));
}

TEST_F(ZoomFilters, SuperNovaBurstIsGreyAndFollowsTheRing) {
  const int w = 45, h = 33;
  const Zoom z{180, 7, 20, 15};
  double ring[81];
  SuperNovaRing(7, ring);
  const BandOut<UBYTE> out = Run<UBYTE>(Picture(24, w, h, Varied), Varied, z, true);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      ASSERT_EQ(out.At(0, x, y), out.At(1, x, y));
      ASSERT_EQ(out.At(0, x, y), out.At(2, x, y));
      const double dx = x - z.cx, dy = y - z.cy;
      // The ray: the direction's place on a ring of 80 sectors over half a
      // turn, measured from straight down (dy > 0) towards the right.
      double want = 255;
      if (dx != 0 || dy != 0) {
        const double theta = dy == 0 ? (dx > 0 ? M_PI / 2 : -M_PI / 2) : std::atan(dx / dy);
        const double a = (0.51 - theta / M_PI) * 80;
        const int i = int(std::floor(a));
        const double f = a - i, ray = (1 - f) * ring[i % 80] + f * ring[(i + 1) % 80];
        const double core = 0.9 / (0.001 + std::hypot(dx, dy) / 180.0);
        want = std::min(255.0, std::floor((core + ray * ray) * 255));
      }
      ASSERT_EQ(out.At(0, x, y), want) << x << "," << y;
    }
  // The centre is white; far away only the rays are left.
  EXPECT_EQ(out.At(0, z.cx, z.cy), 255);
  // With a length of 0 or below it is the outward zoom blur.
  const Zoom blur{-60, 10, 20, 15};
  const BandOut<UBYTE> b = Run<UBYTE>(Picture(24, w, h, Varied), Varied, blur, true);
  const RefPicture pic{w, h, Varied};
  for (LONG y = 0; y < h; y += 4)
    for (LONG x = 0; x < w; x += 3) ASSERT_EQ(b.At(1, x, y), std::floor(ZoomModel(pic, 1, x, y, blur)));
}

// The zoom blur of one pixel in its channel type, from the same walk as
// ZoomModel: the samples summed in walking order in 32 bits (bytes) or in
// double (floats), over their count.
template <class T>
T ZoomExact(const RefPicture &pic, int c, long x, long y, const Zoom &z) {
  const auto [n, ix, iy] = ZoomWalk(x, y, z);
  const long sign = z.length > 0 ? 1 : -1;
  long isum = 0;
  double fsum = 0;
  for (long i = 1; i <= n; ++i) {
    const long sx = W16(long(std::floor(double(256 * x + sign * i * ix) / 256.0)));
    const long sy = W16(long(std::floor(double(256 * y + sign * i * iy) / 256.0)));
    const int v = pic.At(c, sx, sy);
    isum += v;
    fsum += double(float(v) / 255.0f);
  }
  if constexpr (sizeof(T) == 1)
    return T(isum / n);
  else
    return T(fsum / double(n));
}

// The burst at (x, y) on the byte scale, from its definition.
int BurstModel(const double ring[81], const Zoom &z, long x, long y) {
  const double dx = double(x - z.cx), dy = double(y - z.cy);
  if (dx == 0 && dy == 0) return 255;
  const double theta = dy == 0 ? (dx > 0 ? M_PI / 2 : -M_PI / 2) : std::atan(dx / dy);
  const double a = (0.51 - theta / M_PI) * 80;
  const int i = int(std::floor(a));
  const double f = a - i, ray = (1 - f) * ring[((i % 80) + 80) % 80] + f * ring[((i + 1) % 80 + 80) % 80];
  const double core = 0.9 / (0.001 + std::sqrt(dx * dx + dy * dy) / double(z.length));
  const double v = (core + ray * ray) * 255;
  return v >= 255 ? 255 : v <= 0 ? 0 : int(v);
}

// Bands anywhere in the picture, at every depth, give exactly the models'
// values: the blur's sums and means, the burst's grey.
TEST_F(ZoomFilters, BandsMatchTheModelsExactly) {
  const int w = 57, h = 41;
  const RefPicture pic{w, h, Varied};
  const struct {
    Zoom z;
    bool burst;
    LONG x1, y1, x2, y2;
  } cases[] = {
      {{180, 7, 28, 20}, false, 0, 0, 56, 40},       // the defaults, centred
      {{180, 7, 28, 20}, false, 5, 7, 50, 18},       // a band inside
      {{-180, 7, 10, 35}, false, 0, 30, 56, 40},     // outward, the centre low
      {{1530, 1, 40, 3}, false, 3, 0, 29, 40},       // samples past the centre
      {{-300, 20, -50, 90}, false, 20, 2, 56, 12},   // a centre outside
      {{60, 100, 5, 30}, false, 1, 25, 55, 39},      // every step
      {{6, 50, 0, 0}, false, 0, 0, 56, 40},          // short, in the corner
      {{180, 7, 28, 20}, true, 0, 0, 56, 40},        // the burst, centred
      {{30, 3, -5, 50}, true, 9, 3, 40, 37},         // a centre outside
      {{90, 5, 70, 10}, true, 0, 0, 56, 40},         // ... right of the band
      {{1530, 100, 56, 0}, true, 0, 0, 56, 40},      // the core over most
  };
  for (const auto &k : cases) {
    double ring[81];
    SuperNovaRing(ULONG(k.z.quality), ring);
    for (ULONG depth : {8u, 24u, 96u}) {
      const int planes = depth == 8 ? 1 : 3;
      auto check = [&](const auto &out) {
        using T = std::decay_t<decltype(out.At(0, 0, 0))>;
        for (int c = 0; c < planes; ++c)
          for (LONG y = k.y1; y <= k.y2; ++y)
            for (LONG x = k.x1; x <= k.x2; ++x) {
              T want;
              if (!k.burst)
                want = ZoomExact<T>(pic, c, x, y, k.z);
              else if constexpr (sizeof(T) == 1)
                want = T(BurstModel(ring, k.z, x, y));
              else
                want = float(BurstModel(ring, k.z, x, y)) / 255.0f;
              ASSERT_EQ(out.At(planes == 1 ? 3 : c, x, y), want)
                  << k.z.length << (k.burst ? " burst" : " blur") << " depth " << depth << " at "
                  << x << "," << y << " plane " << c;
            }
      };
      Qv_Image *image = Picture(depth, w, h, Varied);
      const Reach reach = k.burst ? Reach{0, 0} : Reach{w, h};
      auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
        return k.burst ? SuperNovaBand(m, rows, k.z) : ZoomBlurBand(m, rows, k.z);
      };
      if (depth == 96)
        check(RunBand<float>(image, Varied, k.x1, k.y1, k.x2, k.y2, reach, band));
      else
        check(RunBand<UBYTE>(image, Varied, k.x1, k.y1, k.x2, k.y2, reach, band));
    }
  }
}

TEST_F(ZoomFilters, BindingCentresUnlessTheCentreWasChosen) {
  Qv_Image *image = Picture(24, 45, 32, Varied);
  const struct {
    const char *name;
    ULONG set_x, get_x, get_y, centre;
  } classes[] = {
      {"RadialBlurMode", Qv_SetModeXPosition, Qv_GetModeXPosition, Qv_GetModeYPosition,
       Qv_CentreRadialBlur},
      {"SuperNovaMode", Qv_SetSuperNovaCentreX, Qv_GetSuperNovaCentreX, Qv_GetSuperNovaCentreY,
       Qv_CentreSuperNova},
  };
  for (const auto &k : classes) {
    const ULONG mode = Mode(k.name);
    Qv_DoMethod(mode, Qv_SetModeImage, image);
    EXPECT_EQ(LONG(Qv_DoMethod(mode, k.get_x)), 22) << k.name;
    EXPECT_EQ(LONG(Qv_DoMethod(mode, k.get_y)), 16) << k.name;
    Qv_DoMethod(mode, k.set_x, 3);
    Qv_DoMethod(mode, Qv_SetModeImage, image);
    EXPECT_EQ(LONG(Qv_DoMethod(mode, k.get_x)), 3) << k.name << ": a chosen centre stays";
    Qv_DoMethod(mode, k.centre);
    EXPECT_EQ(LONG(Qv_DoMethod(mode, k.get_x)), 22) << k.name;
  }
}

}  // namespace
}  // namespace modetest
