// The box blur and its tinted variants, the Gaussian blur and the unsharp
// mask against values computed here in plain double arithmetic (edges
// repeated outward), and as filter layers over other layers.
#include <cstring>

#include "modes/BlurMode.h"
#include "modes/GaussianBlurMode.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using namespace qv::modes;

int BlurPattern(int c, int x, int y) {
  const int v = (c * 59 + x * 41 + y * 29 + (x ^ y) * 13) % 256;
  return v == FakeRows::kPoison ? v + 1 : v;
}

using Picture3 = std::function<int(int, int, int)>;

// The mean of the window, edges repeated, in double.
double BoxMean(const Picture3 &p, int c, int x, int y, int w, int h, int rx, int ry) {
  double s = 0;
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx)
      s += p(c, std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
  return s / double((2 * rx + 1) * (2 * ry + 1));
}

// The Gaussian of the picture in double: weights exp(-k^2 / s^2) with
// s = 0.600773260851233 r over k = -R..R, R = ceil(r), normalised.
std::vector<double> GaussRef(const Picture3 &p, int c, int w, int h, double r) {
  const int R = int(std::ceil(r));
  const double s = r * 0.600773260851233;
  std::vector<double> k(size_t(2 * R + 1));
  double sum = 0;
  for (int t = -R; t <= R; ++t) sum += k[size_t(t + R)] = std::exp(-double(t * t) / (s * s));
  for (double &v : k) v /= sum;
  std::vector<double> mid(size_t(w * h)), out(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = 0;
      for (int t = -R; t <= R; ++t) a += k[size_t(t + R)] * p(c, x, std::clamp(y + t, 0, h - 1));
      mid[size_t(y * w + x)] = a;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = 0;
      for (int t = -R; t <= R; ++t)
        a += k[size_t(t + R)] * mid[size_t(y * w + std::clamp(x + t, 0, w - 1))];
      out[size_t(y * w + x)] = a;
    }
  return out;
}

class BlurFilters : public ModeFixture {
 protected:
  ULONG Box(const char *name, LONG rx, LONG ry) {
    const ULONG mode = Mode(name);
    Qv_DoMethod(mode, Qv_SetModeXRadius, rx);
    Qv_DoMethod(mode, Qv_SetModeYRadius, ry);
    return mode;
  }
  ULONG Gauss(const char *name, float r) {
    const ULONG mode = Mode(name);
    Qv_DoMethod(mode, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(r));
    return mode;
  }
};

TEST(BoxMeans, RoundedMeanIsTheExactRoundedQuotient) {
  for (ULONG area : {1u, 3u, 9u, 25u, 49u, 441u, 3577u, 261121u}) {
    const RoundedMean mean(area);
    const ULONG top = 255 * area;
    const ULONG step = std::max<ULONG>(1, top / 20011);
    for (ULONG s = 0; s <= top; s += step)
      ASSERT_EQ(mean(s), (2 * uint64_t(s) + area) / (2 * uint64_t(area))) << area << " " << s;
    ASSERT_EQ(mean(top), 255u) << area;
  }
}

TEST_F(BlurFilters, BoxMeansAreExactAtEveryDepth) {
  const int w = 23, h = 17;
  const Picture3 uniform = [](int, int, int) { return 255; };
  const struct {
    LONG rx, ry;
    const Picture3 *picture;
  } cases[] = {{0, 0, nullptr}, {1, 1, &uniform}, {1, 0, nullptr}, {0, 2, nullptr},
               {3, 1, nullptr}, {5, 5, nullptr}, {30, 2, nullptr}};
  const Picture3 pattern = BlurPattern;
  for (const auto &c : cases) {
    const Picture3 &p = c.picture ? *c.picture : pattern;
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const std::vector<double> got = Filtered(Box("BlurMode", c.rx, c.ry), depth, w, h, p);
      const int planes = depth == 8 || depth == 32 ? 1 : 3;
      for (int pl = 0; pl < planes; ++pl)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const double mean = BoxMean(p, pl, x, y, w, h, c.rx, c.ry);
            const double v = got[size_t((pl * h + y) * w + x)];
            if (depth < 32)
              ASSERT_EQ(v, std::floor(mean + 0.5)) << c.rx << "x" << c.ry << " " << x << "," << y;
            else
              ASSERT_NEAR(v, mean, 2e-4) << c.rx << "x" << c.ry << " " << x << "," << y;
          }
    }
  }
}

TEST_F(BlurFilters, TintedVariantsReworkTheBoxMean) {
  const int w = 15, h = 11, rx = 2, ry = 1;
  const Picture3 p = BlurPattern;
  auto mean8 = [&](int c, int x, int y) {
    return int(std::floor(BoxMean(p, c, x, y, w, h, rx, ry) + 0.5));
  };
  // Fire tints by the layer's colour, channel by channel.
  Qv_Image layer{};
  const UBYTE colour[3] = {255, 140, 60};
  for (int c = 0; c < 3; ++c) layer.colour[c] = colour[c], layer.fcolour[c] = colour[c] / 255.0f;
  auto fire = [](LONG v, LONG cb) {
    const LONG t = (v * cb) >> 7, t2 = (t * t) >> 8;
    return std::min<LONG>(255, (t2 * t2) >> 8);
  };
  const std::vector<double> glow = Filtered(Box("GlowMode", rx, ry), 24, w, h, p);
  const std::vector<double> hsv = Filtered(Box("HSVBlurMode", rx, ry), 24, w, h, p);
  const std::vector<double> fired = Filtered(Box("FireBlurMode", rx, ry), 24, w, h, p, &layer);
  const std::vector<double> fired_grey = Filtered(Box("FireBlurMode", rx, ry), 8, w, h, p, &layer);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int value = 0;
      for (int c = 0; c < 3; ++c) {
        const int b = mean8(c, x, y), d = b - p(c, x, y);
        ASSERT_EQ(glow[size_t((c * h + y) * w + x)], std::min(255, b + ((d * d) >> 6)));
        ASSERT_EQ(fired[size_t((c * h + y) * w + x)], fire(b, colour[c]));
        value = std::max(value, b);
      }
      ASSERT_EQ(fired_grey[size_t(y * w + x)], fire(mean8(0, x, y), colour[1]));  // grey: G
      // HSV keeps the value of the blur: its largest channel.
      const double top = std::max({hsv[size_t(y * w + x)], hsv[size_t((h + y) * w + x)],
                                   hsv[size_t((2 * h + y) * w + x)]});
      ASSERT_NEAR(top, value, 1) << x << "," << y;
    }
  // A grey picture stays grey through the HSV blur, at the blur's value.
  const Picture3 grey = [](int, int x, int y) { return (x * 19 + y * 7) % 256; };
  const std::vector<double> g = Filtered(Box("HSVBlurMode", 1, 1), 24, w, h, grey);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = std::floor(BoxMean(grey, 0, x, y, w, h, 1, 1) + 0.5);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(g[size_t((c * h + y) * w + x)], v) << x << "," << y;
    }
  // Float pictures: glow and HSV give the plain blur.
  const std::vector<double> fglow = Filtered(Box("GlowMode", 1, 2), 96, w, h, p);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_NEAR(fglow[size_t((h + y) * w + x)], BoxMean(p, 1, x, y, w, h, 1, 2), 2e-4);
}

TEST_F(BlurFilters, GaussianFollowsTheKernelAtEveryDepth) {
  const int w = 29, h = 21;
  const Picture3 p = BlurPattern;
  for (float r : {0.6f, 1.5f, 3.5f, 7.2f}) {
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const std::vector<double> got = Filtered(Gauss("GaussianBlurMode", r), depth, w, h, p);
      const int planes = depth == 8 || depth == 32 ? 1 : 3;
      double worst = 0;
      for (int pl = 0; pl < planes; ++pl) {
        const std::vector<double> ref = GaussRef(p, pl, w, h, r);
        for (int i = 0; i < w * h; ++i)
          worst = std::max(worst, std::fabs(got[size_t(pl * w * h + i)] -
                                            (depth < 32 ? std::floor(ref[size_t(i)] + 0.5) : ref[size_t(i)])));
      }
      EXPECT_LE(worst, depth < 32 ? 1.0 : 1e-3) << "radius " << r << " depth " << depth;
    }
  }
  // The kernel: radius 3.5 has nine taps, 0.01 three with all the weight in
  // the middle; the weights sum to one exactly.
  GaussKernel k;
  BuildGaussKernel(3.5f, &k);
  EXPECT_EQ(k.R, 4);
  BuildGaussKernel(0.01f, &k);
  EXPECT_EQ(k.R, 1);
  EXPECT_EQ(k.fixed[1], 1u << 18);
  EXPECT_EQ(k.real[1], 1.0);
  for (float r : {0.7f, 3.5f, 40.0f, 255.0f}) {
    BuildGaussKernel(r, &k);
    ULONG fixed = 0;
    double real = 0;
    for (LONG t = 0; t <= 2 * k.R; ++t) fixed += k.fixed[t], real += k.real[t];
    EXPECT_EQ(fixed, 1u << 18) << r;
    EXPECT_NEAR(real, 1.0, 1e-15) << r;
  }
}

// The 8-bit passes reach as far as the kernel: an impulse of 255 at
// radius 3.5 (nine taps) leaves a trace at distance 4 along a row or a
// column, and nothing at distance 5. By hand: the outer weight is
// n(4) = e^-3.619 / 3.7194 = 0.00721 of 2^18 (1890) and the centre's
// n(0) = 0.26886 (70479); the centre column keeps trunc(255 x 70479 x 64
// / 2^18) = 4387, the pixel at distance 4 trunc(4387 x 1890 / 2^18) = 31,
// which (31 + 63) >> 6 makes 1 (today's rounding to nearest gave 0).
TEST_F(BlurFilters, TheEightBitGaussianReachesItsOuterTaps) {
  const int w = 13, h = 13, c = 6;
  const Picture3 impulse = [](int, int x, int y) { return x == c && y == c ? 255 : 0; };
  for (ULONG depth : {8u, 24u}) {
    SCOPED_TRACE(depth);
    const std::vector<double> got = Filtered(Gauss("GaussianBlurMode", 3.5f), depth, w, h, impulse);
    auto at = [&](int x, int y) { return got[size_t(y * w + x)]; };
    EXPECT_EQ(at(c + 4, c), 1);
    EXPECT_EQ(at(c - 4, c), 1);
    EXPECT_EQ(at(c, c + 4), 1);
    EXPECT_EQ(at(c, c - 4), 1);
    EXPECT_EQ(at(c + 5, c), 0);
    EXPECT_EQ(at(c, c - 5), 0);
    EXPECT_EQ(at(c + 4, c + 4), 0) << "0.00721^2 of 255 is below what rounds up";
  }
}

TEST_F(BlurFilters, UniformAreasKeepTheirValue) {
  const int w = 12, h = 9;
  for (int v : {0, 1, 77, 254, 255}) {
    const Picture3 p = [v](int, int, int) { return v; };
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      for (ULONG mode : {Gauss("GaussianBlurMode", 5.3f), Box("BlurMode", 4, 3),
                         Gauss("UnsharpMaskMode", 2.0f)}) {
        for (double got : Filtered(mode, depth, w, h, p)) {
          if (depth < 32)
            ASSERT_EQ(got, v) << depth;
          else
            ASSERT_EQ(float(got / 255.0), float(v) / 255.0f) << depth;
        }
      }
    }
  }
}

TEST_F(BlurFilters, TheGaussianRadiusIsAFloatSetting) {
  const ULONG mode = Mode("GaussianBlurMode");
  auto radius = [&] { return Qv_ULONGToFloat(Qv_DoMethod(mode, Qv_GetGaussianBlurRadius)); };
  EXPECT_EQ(radius(), 3.5f);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetModeRadius), 4u);  // rounded
  // An integer radius from another object sets it, unless it is the radius
  // rounded already (as stored text of the integer setting brings back).
  Qv_DoMethod(mode, Qv_SetModeRadius, 4);
  EXPECT_EQ(radius(), 3.5f);
  Qv_DoMethod(mode, Qv_SetModeRadius, 9);
  EXPECT_EQ(radius(), 9.0f);
  EXPECT_EQ(Qv_ULONGToFloat(Qv_DoMethod(mode, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(2.25f))),
            2.25f);
  // The unsharp mask's radius is its Gaussian part's.
  const ULONG unsharp = Mode("UnsharpMaskMode");
  EXPECT_EQ(Qv_ULONGToFloat(Qv_DoMethod(unsharp, Qv_GetGaussianBlurRadius)), 1.5f);
  EXPECT_EQ(Qv_DoMethod(unsharp, Qv_GetModeAmount), 100u);
  EXPECT_EQ(Qv_DoMethod(unsharp, Qv_GetModeThreshold), 0u);
}

TEST_F(BlurFilters, UnsharpMaskMovesByTheScaledDifference) {
  // k = amount 256 / 100; e = ((o - b) k) >> 8 (toward minus infinity);
  // the pixel moves where |2 e| exceeds the threshold.
  const struct {
    LONG o, b, amount, threshold, want;
  } cases[] = {
      {100, 90, 1, 0, 100},   // brighter by less than 128: e = 0
      {90, 100, 1, 0, 89},    // darker by 1..128: e = -1
      {90, 91, 1, 0, 89},
      {100, 95, 100, 10, 100},  // within the threshold
      {100, 106, 100, 10, 94},  // 2o - b
      {250, 200, 100, 10, 255}, // clamped
      {10, 60, 100, 10, 0},
      {100, 80, 250, 0, 150},   // k = 640: (20 640) >> 8 = 50
  };
  for (const auto &c : cases)
    EXPECT_EQ(Unsharp8(c.o, c.b, c.amount * 256 / 100, c.threshold), c.want)
        << c.o << " " << c.b << " " << c.amount << " " << c.threshold;
  EXPECT_FLOAT_EQ(UnsharpFloat(0.5f, 0.25f, 256, 0), 0.75f);  // amount 100: the whole difference
  EXPECT_EQ(UnsharpFloat(0.5f, 0.49f, 256, 10), 0.5f);
  // Through the mode: the unsharp mask of the Gaussian of the same radius.
  const int w = 19, h = 13;
  const Picture3 p = BlurPattern;
  const ULONG unsharp = Gauss("UnsharpMaskMode", 2.5f);
  Qv_DoMethod(unsharp, Qv_SetModeAmount, 80);
  Qv_DoMethod(unsharp, Qv_SetModeThreshold, 6);
  const std::vector<double> sharp = Filtered(unsharp, 24, w, h, p);
  const std::vector<double> blur = Filtered(Gauss("GaussianBlurMode", 2.5f), 24, w, h, p);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t((c * h + y) * w + x);
        ASSERT_EQ(sharp[i], Unsharp8(p(c, x, y), LONG(blur[i]), 80 * 256 / 100, 6));
      }
}

TEST_F(BlurFilters, AFilterLayerFiltersTheFlattenedLayersBelow) {
  // Two painted layers (a partly covering multiply, a half negative) under
  // a fully covering filter layer: the same as the filter applied to the
  // picture flattened without it, and a whole-image application of the
  // filter to that flattened picture.
  const int w = 31, h = 23;
  const struct {
    const char *name;
    std::vector<std::pair<ULONG, IPTR>> settings;
  } filters[] = {
      {"BlurMode", {{Qv_SetModeXRadius, 3}, {Qv_SetModeYRadius, 2}}},
      {"GaussianBlurMode", {{Qv_SetGaussianBlurRadius, Qv_FloatToULONG(2.5f)}}},
      {"UnsharpMaskMode", {{Qv_SetGaussianBlurRadius, Qv_FloatToULONG(1.8f)}, {Qv_SetModeAmount, 120}}},
      {"HSVBlurMode", {}},
      {"GlowMode", {{Qv_SetModeXRadius, 1}}},
  };
  auto make = [](const char *name, const std::vector<std::pair<ULONG, IPTR>> &settings) {
    const ULONG mode = Qv_CreateObject(name);
    for (const auto &s : settings) Qv_DoMethod(mode, s.first, s.second);
    return mode;
  };
  for (ULONG depth : {24u, 96u}) {
    for (const auto &f : filters) {
      auto build = [&](bool with_filter) {
        Qv_Image *image = Picture(depth, w, h, BlurPattern);
        const UBYTE c1[3] = {250, 120, 40}, c2[3] = {0, 0, 0}, c3[3] = {90, 90, 90};
        Qv_Image *a = PaintLayer(image, [](int x, int y) { return (x * 9 + y * 5) % 256; }, c1);
        Qv_Image *b = PaintLayer(image, [](int x, int) { return x < 15 ? 255 : 0; }, c2);
        a->mode = Qv_CreateObject("MultiplyMode"), std::strcpy(a->mode_name, "Multiply");
        b->mode = Qv_CreateObject("NegativeMode"), std::strcpy(b->mode_name, "Negative");
        if (with_filter) {
          Qv_Image *top = PaintLayer(image, [](int, int) { return 255; }, c3);
          top->mode = make(f.name, f.settings);
          std::snprintf(top->mode_name, sizeof top->mode_name, "%s", f.name);
          Qv_DoMethod(top->mode, Qv_SetModeImage, top);
        }
        Qv_FullProcessImage(image);
        return image;
      };
      Qv_Image *layered = build(true);
      Qv_Image *flat = build(false);
      ASSERT_TRUE(layered && flat);
      // The flattened picture becomes the picture a whole-image application reads.
      for (int y = 0; y < h; ++y) {
        if (depth == 24) {
          std::memcpy(flat->undo_r[y], flat->data_r[y], size_t(w));
          std::memcpy(flat->undo_g[y], flat->data_g[y], size_t(w));
          std::memcpy(flat->undo_b[y], flat->data_b[y], size_t(w));
        } else {
          std::memcpy(flat->fundo_r[y], flat->fdata_r[y], size_t(w) * 4);
          std::memcpy(flat->fundo_g[y], flat->fdata_g[y], size_t(w) * 4);
          std::memcpy(flat->fundo_b[y], flat->fdata_b[y], size_t(w) * 4);
        }
      }
      const ULONG applied = make(f.name, f.settings);
      modes_.push_back(applied);
      Qv_ProcessImageWithMode(flat, applied);
      int changed = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          changed += depth == 24 ? layered->data_g[y][x] != flat->undo_g[y][x]
                                 : layered->fdata_g[y][x] != flat->fundo_g[y][x];
          if (depth == 24) {
            ASSERT_EQ(layered->data_r[y][x], flat->data_r[y][x]) << f.name << " " << x << "," << y;
            ASSERT_EQ(layered->data_g[y][x], flat->data_g[y][x]) << f.name << " " << x << "," << y;
            ASSERT_EQ(layered->data_b[y][x], flat->data_b[y][x]) << f.name << " " << x << "," << y;
          } else {
            ASSERT_NEAR(layered->fdata_r[y][x], flat->fdata_r[y][x], 1e-5) << f.name << " " << x << "," << y;
            ASSERT_NEAR(layered->fdata_b[y][x], flat->fdata_b[y][x], 1e-5) << f.name << " " << x << "," << y;
          }
        }
      EXPECT_GT(changed, w * h / 3) << f.name << " depth " << depth;
    }
  }
}

}  // namespace
}  // namespace modetest
