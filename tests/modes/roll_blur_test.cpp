// The roll blur: its rasterised circles, the pixel map, and the band
// against a model that walks the circles' points as the arc is defined.
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "modes/RollBlurMode.h"
#include "modes/filter_bands.h"

namespace modetest {
namespace {

using namespace qv::modes;

TEST(RollCircles, PointCountsAndTheWalk) {
  // Octants ending on the diagonal (radius 3, 4, 6, 7) share their end
  // points: 8 (p - 1) + 1 points; the others (5, 8) list the right, bottom
  // and left axis points twice: 8 p. Every list starts at the top and ends
  // there again.
  const struct {
    LONG r, count;
  } cases[] = {{3, 17}, {4, 25}, {5, 32}, {6, 33}, {7, 41}, {8, 48}};
  for (bool wide : {false, true}) {
    RollCircles circles;
    ASSERT_TRUE(circles.Build(20, 20, 41, 41, wide));
    EXPECT_EQ(circles.Wide(), wide);
    EXPECT_EQ(circles.Reach(), LONG(std::hypot(20.0, 20.0) + 3.0));
    EXPECT_EQ(circles.Count(2), 0);
    for (const auto &c : cases) {
      ASSERT_EQ(circles.Count(c.r), c.count) << "radius " << c.r;
      LONG x0, y0, x, y;
      ASSERT_TRUE(circles.Point(c.r, 0, &x0, &y0));
      EXPECT_EQ(x0, 20);
      EXPECT_EQ(y0, 20 - c.r);
      ASSERT_TRUE(circles.Point(c.r, c.count - 1, &x, &y));
      EXPECT_EQ(x, x0);
      EXPECT_EQ(y, y0);
      // Clockwise on the screen: a quarter of the way round is the right
      // axis point, half the bottom one.
      double turned = 0;
      LONG px = x0, py = y0;
      for (LONG i = 1; i < c.count; ++i) {
        ASSERT_TRUE(circles.Point(c.r, i, &x, &y));
        EXPECT_NEAR(std::hypot(x - 20.0, y - 20.0), double(c.r), 0.75) << c.r << " point " << i;
        EXPECT_LE(std::max(std::labs(x - px), std::labs(y - py)), 1) << "neighbours";
        turned += std::remainder(std::atan2(x - 20.0, 20.0 - y) - std::atan2(px - 20.0, 20.0 - py),
                                 2 * M_PI);
        px = x, py = y;
      }
      EXPECT_NEAR(turned, 2 * M_PI, 1e-9) << "once round, clockwise";
    }
  }
}

// Every pixel that lies on a circle finds itself (or the point beside it)
// at its place in the circle's list.
void ExpectMapPointsHome(const RollCircles &circles, LONG w, LONG h) {
  LONG mapped = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      LONG r, i, px, py;
      circles.Cell(x, y, &r, &i);
      if (r == 0) continue;
      ++mapped;
      ASSERT_LT(i, circles.Count(r));
      ASSERT_TRUE(circles.Point(r, i, &px, &py)) << x << "," << y;
      EXPECT_EQ(py, y);
      EXPECT_LE(std::labs(px - x), 1) << x << "," << y;
    }
  EXPECT_GT(mapped, w * h / 2);
}

TEST(RollCircles, MapCellsFindTheirPointsAlsoBeyondSixteenBits) {
  RollCircles near;
  ASSERT_TRUE(near.Build(13, 9, 30, 20));
  EXPECT_FALSE(near.Wide());
  ExpectMapPointsHome(near, 30, 20);
  // A centre 20000 columns away: circles of more than 65536 points, whose
  // places need 32-bit cells.
  RollCircles far;
  ASSERT_TRUE(far.Build(20000, 3, 8, 6));
  EXPECT_TRUE(far.Wide());
  EXPECT_GT(far.Count(far.Reach() - 2), 65536);
  ExpectMapPointsHome(far, 8, 6);
}

// The model: the pixel and the arc's points as the arc is defined, found
// in the circles' lists.
double RollModel(const RollCircles &circles, const RefPicture &pic, int c, LONG x, LONG y,
                 LONG amount, LONG quality) {
  LONG r, i;
  circles.Cell(x, y, &r, &i);
  const double rad = amount * M_PI / 180.0;
  const LONG R = circles.Reach();
  const double a = std::trunc(R * rad) / R;
  const LONG m = circles.Count(r);
  const LONG half = LONG(r * a * 0.5);
  double sum = pic.At(c, x, y), n = 1;
  if (r == 0 || m == 0 || half < 1) return sum;
  LONG step = LONG((half - 1) * (100 - quality) / 99.0 + 1);
  step = std::clamp<LONG>(step, 1, half);
  std::vector<LONG> ks = {-half, half};
  for (LONG k = 1; k * step < half; ++k) ks.push_back(-k * step);
  for (LONG k = 1; k * step < half; ++k) ks.push_back(k * step);
  for (LONG k : ks) {
    LONG px, py;
    if (circles.Point(r, ((i + k) % m + m) % m, &px, &py)) sum += pic.At(c, px, py), ++n;
  }
  return sum / n;
}

class RollBlur : public ModeFixture {
 protected:
  template <class T>
  BandOut<T> Run(Qv_Image *image, const qv::modes::RollBlur &p, LONG x1, LONG y1, LONG x2,
                 LONG y2) {
    const LONG w = LONG(image->width), h = LONG(image->height);
    return RunBand<T>(image, Varied, x1, y1, x2, y2, {w, h},
                      [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
                        return RollBlurBand(m, rows, p);
                      });
  }
};

// Also arcs slid along circles of more than 65536 points (a centre far
// off), and arcs of hundreds of points at quality 95 (a step above one).
TEST_F(RollBlur, CachedArcsMatchTheModel) {
  const LONG w = 47, h = 35;
  const RefPicture pic{int(w), int(h), Varied};
  const struct {
    LONG cx, cy, amount, quality;
  } cases[] = {{23, 17, 10, 100}, {23, 17, 45, 1},   {5, 30, 100, 37},  {-10, 50, 30, 80},
               {23, 17, 0, 100},  {23, 17, 100, 99}, {-9000, 20, 10, 100}, {-9000, 20, 3, 95}};
  for (const auto &k : cases) {
    RollCircles circles;
    ASSERT_TRUE(circles.Build(k.cx, k.cy, w, h));
    const qv::modes::RollBlur p{&circles, k.cx, k.cy, k.amount, k.quality, circles.Reach()};
    for (ULONG depth : {8u, 24u, 96u}) {
      Qv_Image *image = Picture(depth, int(w), int(h), Varied);
      const int planes = depth == 8 ? 1 : 3;
      auto check = [&](const auto &out, bool fl) {
        for (int c = 0; c < planes; ++c)
          for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
              const double want = RollModel(circles, pic, c, x, y, k.amount, k.quality);
              const double got = OnByteScale(out.At(planes == 1 ? 3 : c, x, y));
              if (fl) {
                ASSERT_NEAR(got, want, 1e-3) << k.amount << " at " << x << "," << y;
              } else {
                ASSERT_EQ(got, std::floor(want + 1e-9)) << k.amount << " " << k.quality << " at "
                                                        << x << "," << y;
              }
              if (k.amount == 0) {
                ASSERT_NEAR(got, pic.At(c, x, y), 1e-3);
              }
            }
      };
      if (depth == 96)
        check(Run<float>(image, p, 0, 0, w - 1, h - 1), true);
      else
        check(Run<UBYTE>(image, p, 0, 0, w - 1, h - 1), false);
    }
  }
}

// The arc of pixel (x, y) summed point by point in double from the pixel
// (its ends, then the points between, nearer ones first): the sum and the
// number of values in it.
template <class T>
std::pair<double, LONG> RollPointSum(const RollCircles &circles, const Qv_PlaneSet<T> &in, int c,
                                     LONG x, LONG y, LONG amount, LONG quality) {
  T *const *plane[4] = {in.r, in.g, in.b, in.single};
  auto at = [&](LONG px, LONG py) { return double(plane[c][py][px]); };
  LONG r, i;
  circles.Cell(x, y, &r, &i);
  const LONG R = circles.Reach(), m = circles.Count(r);
  const LONG half = LONG(r * (std::trunc(R * amount * M_PI / 180.0) / R) * 0.5);
  double sum = at(x, y);
  LONG n = 1;
  if (r == 0 || m == 0 || half < 1) return {sum, n};
  const LONG step = std::clamp<LONG>(LONG((half - 1) * (100 - quality) / 99.0 + 1), 1, half);
  std::vector<LONG> ks = {-half, half};
  for (LONG k = step; k < half; k += step) ks.push_back(-k);
  for (LONG k = step; k < half; k += step) ks.push_back(k);
  for (LONG k : ks) {
    LONG px, py;
    if (circles.Point(r, ((i + k) % m + m) % m, &px, &py)) sum += at(px, py), ++n;
  }
  return {sum, n};
}

// A float value the running sums leave out (not a number, infinite, too
// large), planted at (x, y) on the circles.
struct OddValue {
  LONG x, y;
  float v;
};
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A band's output over columns x1 .. x2 and rows y1 .. y2 of plane c
// against the point by point sum: 8-bit exactly; float to rounding, and
// exactly where the sum is NaN, infinite or too large for a running total.
template <class T>
void ExpectThePointSums(const RollCircles &circles, const Qv_PlaneSet<T> &in, const BandOut<T> &out,
                        int c, LONG x1, LONG y1, LONG x2, LONG y2, LONG amount, LONG quality) {
  for (LONG y = y1; y <= y2; ++y)
    for (LONG x = x1; x <= x2; ++x) {
      const auto [sum, n] = RollPointSum(circles, in, c, x, y, amount, quality);
      const T got = out.At(c, x, y);
      if constexpr (sizeof(T) == 1) {
        ASSERT_EQ(got, T(ULONG(sum) / ULONG(n))) << "plane " << c << " at " << x << "," << y;
      } else {
        const float want = float(sum / double(n));
        if (std::isnan(want))
          ASSERT_TRUE(std::isnan(got)) << got << " plane " << c << " at " << x << "," << y;
        else if (std::isinf(want) || std::fabs(want) > 65536.0f)
          ASSERT_EQ(got, want) << "plane " << c << " at " << x << "," << y;
        else
          ASSERT_NEAR(got, want, 4e-6 + 1e-6 * std::fabs(want)) << "plane " << c << " at " << x << "," << y;
      }
    }
}

// The band in parts of any height (single rows, a few, a tall band that is
// split among the workers) against the point by point sum: 8-bit exactly,
// float to rounding, and on float a pixel whose arc holds NaN, an infinity
// or a value too large for a running total exactly as that sum gives it.
TEST_F(RollBlur, BandsOfAnyHeightMatchThePointByPointSum) {
  const struct {
    LONG w, h, cx, cy, amount, quality, band_rows;
  } cases[] = {{61, 300, 30, 150, 10, 100, 300}, {61, 300, 30, 150, 45, 90, 64},
               {50, 40, -20, 60, 100, 1, 3},    {80, 60, 40, 30, 100, 100, 7},
               {30, 20, 15, 10, 60, 50, 1},     {64, 48, 70, -5, 30, 97, 48}};
  for (const auto &k : cases)
    for (ULONG depth : {24u, 8u, 96u}) {
      SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " centre " << k.cx << "," << k.cy
                                        << " amount " << k.amount << " quality " << k.quality
                                        << " bands " << k.band_rows << " depth " << depth);
      RollCircles circles;
      ASSERT_TRUE(circles.Build(k.cx, k.cy, k.w, k.h));
      const qv::modes::RollBlur p{&circles, k.cx, k.cy, k.amount, k.quality, circles.Reach()};
      Qv_Image *image = Picture(depth, int(k.w), int(k.h), Varied);
      const int planes = depth == 8 ? 1 : 3;
      auto check = [&](auto zero) {
        using T = decltype(zero);
        const Qv_PlaneSet<T> in = Qv_UndoPlanes<T>(*image);
        T *const *plane[4] = {in.r, in.g, in.b, in.single};
        if constexpr (sizeof(T) == 4) {
          const OddValue odd[] = {{k.w / 3, k.h / 2, kNaN},      {k.w / 2, k.h / 4, kInf},
                                  {k.w / 2 + 1, k.h / 4, -kInf}, {2 * k.w / 3, 3 * k.h / 4, 1e30f},
                                  {k.w / 2, k.h / 2 + 1, kInf},  {5, 5, -70000.0f}};
          for (const auto &o : odd) plane[o.x % 3][o.y][o.x] = o.v;
        }
        for (LONG y1 = 0; y1 < k.h; y1 += k.band_rows) {
          const LONG y2 = std::min(k.h - 1, y1 + k.band_rows - 1);
          BandOut<T> out(0, y1, k.w - 1, y2, T(3));
          BandMsg<T> msg(image, nullptr, out);
          Qv_ImageLock rows = msg.band;
          rows.y1 = 0, rows.y2 = k.h - 1;
          ASSERT_EQ(RollBlurBand(msg.msg, rows, p), BandResult::Done);
          for (int c = planes == 1 ? 3 : 0; c < (planes == 1 ? 4 : 3); ++c)
            ASSERT_NO_FATAL_FAILURE(ExpectThePointSums(circles, in, out, c, 0, y1, k.w - 1, y2, k.amount, k.quality));
        }
      };
      if (depth == 96)
        check(0.0f);
      else
        check(UBYTE(0));
    }
}

// One pass over a rectangle as a single band (a whole picture, a few tall
// rows, a stroke's small rectangle) against the point by point sum, with
// odd float values planted on the circles: 8-bit exactly, float to rounding,
// and exactly where an arc holds an odd value.
TEST_F(RollBlur, PassesOverAnyRectangleMatchThePointByPointSum) {
  const struct {
    LONG w, h, cx, cy, amount, quality, x1, y1, x2, y2;
  } cases[] = {{90, 70, 45, 35, 10, 100, 0, 0, 89, 69},  {90, 70, 45, 35, 60, 20, 0, 0, 89, 69},
               {80, 60, -40, 90, 30, 100, 0, 0, 79, 59}, {80, 60, 2, 57, 100, 5, 0, 0, 79, 59},
               {80, 60, 78, 1, 45, 100, 10, 5, 40, 20},  {120, 90, 60, 45, 20, 70, 0, 30, 119, 59},
               {50, 40, 25, -20000, 2, 90, 0, 0, 49, 39}, {64, 48, 30, 20, 100, 100, 31, 0, 31, 47},
               {260, 200, 130, 100, 10, 100, 0, 0, 259, 199}, {260, 200, 270, 90, 20, 100, 0, 0, 259, 199}};
  for (const auto &k : cases)
    for (ULONG depth : {8u, 24u, 96u}) {
      SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " centre " << k.cx << "," << k.cy
                                        << " amount " << k.amount << " quality " << k.quality
                                        << " rectangle " << k.x1 << "," << k.y1 << " " << k.x2
                                        << "," << k.y2 << " depth " << depth);
      RollCircles circles;
      ASSERT_TRUE(circles.Build(k.cx, k.cy, k.w, k.h));
      const qv::modes::RollBlur p{&circles, k.cx, k.cy, k.amount, k.quality, circles.Reach()};
      Qv_Image *image = Picture(depth, int(k.w), int(k.h), Varied);
      const int first = depth == 8 ? 3 : 0, end = depth == 8 ? 4 : 3;
      auto check = [&](auto zero) {
        using T = decltype(zero);
        const Qv_PlaneSet<T> in = Qv_UndoPlanes<T>(*image);
        T *const *plane[4] = {in.r, in.g, in.b, in.single};
        if constexpr (sizeof(T) == 4) {
          const OddValue odd[] = {{k.w / 4, k.h / 3, kNaN},
                                  {k.w / 2, k.h / 5, -kInf},
                                  {3 * k.w / 4, 2 * k.h / 3, 3e20f},
                                  {k.w - 1, k.h - 1, kInf}};
          for (const auto &o : odd)
            for (int c = first; c < end; ++c) plane[c][o.y][o.x] = c == first ? o.v : T(1);
        }
        BandOut<T> out(k.x1, k.y1, k.x2, k.y2, T(3));
        BandMsg<T> msg(image, nullptr, out);
        Qv_ImageLock rows = msg.band;
        rows.x1 = 0, rows.y1 = 0, rows.x2 = k.w - 1, rows.y2 = k.h - 1;
        ASSERT_EQ(RollBlurBand(msg.msg, rows, p), BandResult::Done);
        for (int c = first; c < end; ++c)
          ASSERT_NO_FATAL_FAILURE(
              ExpectThePointSums(circles, in, out, c, k.x1, k.y1, k.x2, k.y2, k.amount, k.quality));
      };
      if (depth == 96)
        check(0.0f);
      else
        check(UBYTE(0));
    }
}

TEST_F(RollBlur, DirectArcsKeepUniformAreasAndTheCentre) {
  const LONG w = 41, h = 31;
  auto grey = [](int, int, int) { return 201; };
  Qv_Image *image = Picture(24, int(w), int(h), grey);
  const qv::modes::RollBlur p{nullptr, 20, 15, 60, 50, RollReach(20, 15, w, h)};
  const BandOut<UBYTE> out = RunBand<UBYTE>(image, grey, 0, 0, w - 1, h - 1, {w, h},
                                            [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
                                              return RollBlurBand(m, rows, p);
                                            });
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) ASSERT_EQ(out.At(1, x, y), 201);
  // On a varied picture the pixels within one pixel of the centre keep
  // their values, and a pixel's samples lie on its circle: on a picture that
  // is a function of the distance from the centre alone the blur changes
  // nothing but rounding.
  auto rings = [](int, int x, int y) { return int(std::hypot(x - 20.0, y - 15.0) * 7) % 256; };
  const BandOut<UBYTE> ring = RunBand<UBYTE>(Picture(24, int(w), int(h), rings), rings, 0, 0, w - 1,
                                             h - 1, {w, h},
                                             [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
                                               return RollBlurBand(m, rows, p);
                                             });
  EXPECT_EQ(ring.At(0, 20, 15), rings(0, 20, 15));
  EXPECT_EQ(ring.At(0, 21, 15), rings(0, 21, 15));
  double diff = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) diff += std::fabs(ring.At(0, x, y) - rings(0, x, y));
  EXPECT_LT(diff / double(w * h), 8.0);
}

// A roll blur layer over painted layers gives the filter applied to the
// composite below wherever its extent covers a row (an extent of its own
// on every row), exactly on 8-bit pictures, and the composite below
// elsewhere; so does a composite of part of the picture again.
TEST_F(RollBlur, ALayerGivesTheFilterOverTheCompositeBelow) {
  const int w = 53, h = 41;
  const std::pair<ULONG, LONG> settings[] = {{Qv_SetRollCentreX, 20},
                                             {Qv_SetRollCentreY, 17},
                                             {Qv_SetRollAmount, 60},
                                             {Qv_SetRollQuality, 90}};
  auto first = [](int y) { return (y * 7) % 19; };
  auto last = [](int y) { return w - 1 - (y * 5) % 11; };
  auto roll = [&] {
    const ULONG mode = Qv_CreateObject("RollBlurMode");
    for (const auto &s : settings) Qv_DoMethod(mode, s.first, s.second);
    return mode;
  };
  auto build = [&](ULONG depth, bool with_blur) {
    Qv_Image *image = Picture(depth, w, h, Varied);
    const UBYTE c1[3] = {250, 120, 40}, c2[3] = {0, 0, 0}, c3[3] = {90, 90, 90};
    Qv_Image *a = PaintLayer(image, [](int x, int y) { return (x * 9 + y * 5) % 256; }, c1);
    Qv_Image *b = PaintLayer(image, [](int x, int) { return x < 20 ? 255 : 0; }, c2);
    a->mode = Qv_CreateObject("MultiplyMode"), std::strcpy(a->mode_name, "Multiply");
    b->mode = Qv_CreateObject("NegativeMode"), std::strcpy(b->mode_name, "Negative");
    if (with_blur) {
      Qv_Image *top = PaintLayer(image, [](int, int) { return 255; }, c3);
      for (int y = 0; y < h; ++y) top->span_first[y] = first(y), top->span_last[y] = last(y);
      top->mode = roll();
      std::strcpy(top->mode_name, "RollBlur");
      Qv_DoMethod(top->mode, Qv_SetModeImage, top);
    }
    Qv_FullProcessImage(image);
    return image;
  };
  auto run = [&](auto zero) {
    using T = decltype(zero);
    const ULONG depth = sizeof(T) == 1 ? 24 : 96;
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    Qv_Image *layered = build(depth, true), *flat = build(depth, false);
    ASSERT_TRUE(layered && flat);
    auto plane = [](const Qv_PlaneSet<T> &p, int c) { return c == 0 ? p.r : c == 1 ? p.g : p.b; };
    const Qv_PlaneSet<T> out = Qv_DataPlanes<T>(*layered), filtered = Qv_DataPlanes<T>(*flat),
                         below = Qv_UndoPlanes<T>(*flat);
    // The composite below, kept, becomes what the filter applied reads.
    for (int c = 0; c < 3; ++c)
      for (int y = 0; y < h; ++y)
        std::memcpy(plane(below, c)[y], plane(filtered, c)[y], size_t(w) * sizeof(T));
    const ULONG applied = roll();
    modes_.push_back(applied);
    Qv_ProcessImageWithMode(flat, applied);
    auto check = [&](const char *what) {
      SCOPED_TRACE(what);
      LONG blurred = 0;
      for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const bool covered = x >= first(y) && x <= last(y);
            const T want = plane(covered ? filtered : below, c)[y][x], got = plane(out, c)[y][x];
            blurred += covered && want != plane(below, c)[y][x];
            if constexpr (sizeof(T) == 1) {
              ASSERT_EQ(got, want) << "plane " << c << " at " << x << "," << y;
            } else {
              ASSERT_NEAR(got, want, 1e-5) << "plane " << c << " at " << x << "," << y;
            }
          }
      EXPECT_GT(blurred, w * h);
    };
    check("whole picture");
    // Part of the picture again: its edges cut some rows' extents, not others.
    for (int c = 0; c < 3; ++c)
      for (int y = 9; y <= 30; ++y)
        for (int x = 12; x <= 47; ++x) plane(out, c)[y][x] = T(7);
    Qv_ProcessImage(layered, 13, 9, 47, 30);
    check("part of it again");
  };
  run(UBYTE(0));
  run(0.0f);
}

// A whole-picture pass of a mode, prepared as whole-image application
// prepares it; its bands are run one at a time, and it ends when it goes.
class OpenPass {
 public:
  OpenPass(ULONG mode, Qv_Image *image) {
    pass_.image = image, pass_.frame = image->frame, pass_.whole_image = 1;
    pass_.x2 = LONG(image->width) - 1, pass_.y2 = LONG(image->height) - 1;
    IPTR words[2] = {reinterpret_cast<IPTR>(&pass_), 0};
    EXPECT_EQ(Qv_DoMethodA(mode, Qv_GetModeBandCall, words), 1u);
  }
  ~OpenPass() { Qv_EndModePass(&pass_); }
  OpenPass(const OpenPass &) = delete;
  OpenPass &operator=(const OpenPass &) = delete;

  // Rows y1 .. y2 of every column.
  template <class T>
  BandOut<T> Band(LONG y1, LONG y2) {
    BandOut<T> out(0, y1, pass_.x2, y2, T(3));
    BandMsg<T> msg(pass_.image, nullptr, out);
    msg.msg.pass = &pass_;
    EXPECT_TRUE(pass_.func && pass_.func(pass_.part, &msg.msg) == 1);
    return out;
  }

 private:
  Qv_ModePass pass_{};
};

// Two passes of one object at once, the picture changed between their
// beginnings (their bands taking turns), give the picture as it stood as
// each began; passes in turn over pictures of the same size and depth, and
// of another size (the centre following it), give their own pictures.
TEST_F(RollBlur, PassesOfOneObjectAtOnceOrInTurnEachGiveTheirOwnPicture) {
  const LONG amount = 40, quality = 100, w = 61, h = 43;
  auto other = [](int c, int x, int y) { return (c * 29 + x * 11 + y * 53 + x * y * 3) % 256; };
  for (ULONG depth : {24u, 8u, 96u}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    const ULONG mode = Mode("RollBlurMode");
    Qv_DoMethod(mode, Qv_SetRollAmount, amount);
    Qv_DoMethod(mode, Qv_SetRollQuality, quality);
    Qv_DoMethod(mode, Qv_SetRollCentreX, 25);
    Qv_DoMethod(mode, Qv_SetRollCentreY, 20);
    Qv_Image *a = Picture(depth, w, h, Varied), *was = Picture(depth, w, h, Varied);
    Qv_Image *b = Picture(depth, w, h, other), *wide = Picture(depth, 90, h, other);
    const int first = depth == 8 ? 3 : 0, end = depth == 8 ? 4 : 3;
    // A band against the point sums over the picture `like`.
    auto check = [&](auto zero, Qv_Image *like, const auto &out, LONG y1, LONG y2) {
      using T = decltype(zero);
      // The centre as the pass began.
      const LONG cx = LONG(Qv_DoMethod(mode, Qv_GetRollCentreX));
      const LONG cy = LONG(Qv_DoMethod(mode, Qv_GetRollCentreY));
      RollCircles circles;
      ASSERT_TRUE(circles.Build(cx, cy, LONG(like->width), h));
      for (int c = first; c < end; ++c)
        ASSERT_NO_FATAL_FAILURE(ExpectThePointSums(circles, Qv_UndoPlanes<T>(*like), out, c, 0,
                                                   y1, LONG(like->width) - 1, y2, amount, quality));
    };
    auto run = [&](auto zero) {
      using T = decltype(zero);
      {
        OpenPass before(mode, a);
        const Qv_PlaneSet<T> to = Qv_UndoPlanes<T>(*a), from = Qv_UndoPlanes<T>(*b);
        for (int c = first; c < end; ++c) {
          T *const *const target[4] = {to.r, to.g, to.b, to.single};
          T *const *const source[4] = {from.r, from.g, from.b, from.single};
          for (LONG y = 0; y < h; ++y) std::memcpy(target[c][y], source[c][y], size_t(w) * sizeof(T));
        }
        OpenPass after(mode, a);
        for (LONG y = 0; y < h; y += 10) {
          const LONG y2 = std::min(h - 1, y + 9);
          ASSERT_NO_FATAL_FAILURE(check(zero, b, after.Band<T>(y, y2), y, y2));
          ASSERT_NO_FATAL_FAILURE(check(zero, was, before.Band<T>(y, y2), y, y2));
        }
      }
      for (Qv_Image *image : {was, b, wide, b}) {
        OpenPass pass(mode, image);
        ASSERT_NO_FATAL_FAILURE(check(zero, image, pass.Band<T>(0, h - 1), 0, h - 1));
      }
    };
    if (depth == 96)
      run(0.0f);
    else
      run(UBYTE(0));
  }
}

TEST_F(RollBlur, TheCentreFollowsAResizedPicture) {
  const ULONG mode = Mode("RollBlurMode");
  Qv_Image *small = Picture(24, 40, 30, Varied);
  Qv_DoMethod(mode, Qv_SetModeImage, small);
  EXPECT_EQ(LONG(Qv_DoMethod(mode, Qv_GetRollCentreX)), 20);
  Qv_DoMethod(mode, Qv_SetRollCentreY, 10);
  FakeRows fake_small(40, 30, false, Varied);
  FilterPass<UBYTE>(mode, small, fake_small, 0, 39, 30, false);
  // The picture grows to 100 x 45: the centre keeps its place (x 2.5, y 1.5).
  Qv_Image *large = Picture(24, 100, 45, Varied);
  FakeRows fake_large(100, 45, false, Varied);
  FilterPass<UBYTE>(mode, large, fake_large, 0, 99, 45, false);
  EXPECT_EQ(LONG(Qv_DoMethod(mode, Qv_GetRollCentreX)), 50);
  EXPECT_EQ(LONG(Qv_DoMethod(mode, Qv_GetRollCentreY)), 15);
  EXPECT_TRUE(fake_large.AllInside());
}

}  // namespace
}  // namespace modetest
