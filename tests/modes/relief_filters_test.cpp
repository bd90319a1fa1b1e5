// Edge detect, emboss, bas relief and glowing edges: the light steps, and
// each band against a model written here from the filter's definition.
#include "modes/filter_bands.h"

#include "modes/reliefbands.h"

namespace modetest {
namespace {

using qv::modes::StepRounding;

// Emboss takes the ceiling and bas relief the floor, so the same angle can give the two filters
// different steps.
qv::modes::Step LightStep(LONG angle, bool ceiling) {
  return qv::modes::LightStep(angle, ceiling ? StepRounding::Ceiling : StepRounding::Floor);
}
using qv::modes::Relief;

class ReliefFilters : public ModeFixture {
 protected:
  // Runs a band of a w x h picture of the depth and compares every value of
  // every plane with model(c, x, y) on the byte scale.
  template <class T, class BandF>
  void Check(ULONG depth, int w, int h, const std::function<int(int, int, int)> &pixel, LONG x1,
             LONG y1, LONG x2, LONG y2, const qv::modes::Reach &reach, BandF band,
             const std::function<double(int, long, long)> &model, double tolerance = 0) {
    // ASSERT leaves only this function, so a caller goes on to its next case or depth after a
    // failure.
    Qv_Image *image = Picture(depth, w, h, pixel);
    ASSERT_NE(image, nullptr);
    const BandOut<T> out = RunBand<T>(image, pixel, x1, y1, x2, y2, reach, band);
    // Depths 8 and 32 have a single plane, which the output keeps at index 3. The model is still
    // asked for channel 0 there.
    const int planes = depth == 8 || depth == 32 ? 1 : 3;
    for (int c = 0; c < planes; ++c)
      for (LONG y = y1; y <= y2; ++y)
        for (LONG x = x1; x <= x2; ++x)
          ASSERT_NEAR(OnByteScale(out.At(planes == 1 ? 3 : c, x, y)), model(c, x, y), tolerance)
              << "depth " << depth << " plane " << c << " at " << x << "," << y;
  }

  // Builds the reference sum straight from the pixel function, so that it shares the light step
  // and the parameters with ReliefBand but none of its loops.
  template <class T>
  void CheckRelief(ULONG depth, const Relief &p, const std::function<int(int, int, int)> &pixel,
                   LONG x1, LONG y1, LONG x2, LONG y2) {
    const int w = 19, h = 14;
    const RefPicture pic{w, h, pixel};
    const bool fl = sizeof(T) == 4;
    // The percentage becomes 256ths, cut towards zero and kept in 16 bits: 100 -> 256, 37 -> 94,
    // -200 -> -512. The float depths use this rounded scale too, so 37 % acts as 94 / 256 there.
    const long scale = long(int16_t(p.amount * 256 / 100));
    auto model = [&](int c, long x, long y) {
      // Single-plane pictures take their base from the middle entry, index 1.
      const int bc = depth == 8 || depth == 32 ? 1 : c;
      long s = 0;
      for (long k = 1; k <= p.radius; ++k) {
        // The light step is in 1024ths. It is multiplied by k before the shift, so fractions build
        // up along the line, and the shift rounds down: a product of -1500 gives -2, where a
        // division would give -1.
        const long ox = (k * p.light.dx) >> 10, oy = (k * p.light.dy) >> 10;
        s += pic.At(c, x - ox, y - oy) - pic.At(c, x + ox, y + oy);
      }
      // Float output is neither rounded nor clamped, so the relief may leave 0..255 on the byte
      // scale.
      if (fl) {
        const double base = p.on_picture ? pic.At(c, x, y) : p.base_float[bc] * 255.0;
        return base + double(s) * double(scale) / 256.0;
      }
      const long base = p.on_picture ? pic.At(c, x, y) : p.base8[bc];
      // The shift rounds negative sums down: -3 x 94 = -282 gives -2. Only the finished value is
      // clamped; the sum itself may run far outside the byte range.
      return double(std::clamp<long>(base + ((s * scale) >> 8), 0, 255));
    };
    Check<T>(depth, w, h, pixel, x1, y1, x2, y2,
             qv::modes::ReliefReach(p),
             [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
               return qv::modes::ReliefBand(msg, src, p);
             },
             model, fl ? 1e-3 : 0);
  }
};

Relief EmbossOf(LONG angle, LONG radius, LONG amount) {
  return {radius, LightStep(angle, true), amount, false, {127, 127, 127}, {0.5f, 0.5f, 0.5f}};
}
// The picture itself is the base, so both base colours stay empty and the model doesn't read them.
Relief BasReliefOf(LONG angle, LONG radius, LONG amount) {
  return {radius, LightStep(angle, false), amount, true, {}, {}};
}

// The rectangles cover the whole picture, bands at its top and bottom, its last two columns and a
// single row. Radius 128 is far larger than the 19 x 14 picture, so most samples of that case fall
// outside it; amount 0 must leave the base alone.
TEST_F(ReliefFilters, EmbossAndBasReliefMatchTheModel) {
  const struct {
    Relief p;
    LONG x1, y1, x2, y2;
  } cases[] = {
      {EmbossOf(135, 1, 100), 0, 0, 18, 13},  {EmbossOf(0, 1, 100), 0, 0, 18, 2},
      {EmbossOf(315, 5, -200), 4, 6, 12, 7},  {EmbossOf(77, 128, 60), 0, 12, 18, 13},
      {EmbossOf(200, 3, 0), 0, 0, 18, 13},    {BasReliefOf(45, 2, 100), 0, 0, 18, 13},
      {BasReliefOf(180, 9, -100), 17, 0, 18, 13}, {BasReliefOf(270, 1, 37), 0, 5, 18, 5},
  };
  for (const auto &c : cases) {
    CheckRelief<UBYTE>(24, c.p, Varied, c.x1, c.y1, c.x2, c.y2);
    CheckRelief<UBYTE>(8, c.p, Varied, c.x1, c.y1, c.x2, c.y2);
    CheckRelief<float>(96, c.p, Varied, c.x1, c.y1, c.x2, c.y2);
    CheckRelief<float>(32, c.p, Varied, c.x1, c.y1, c.x2, c.y2);
  }
}

TEST_F(ReliefFilters, WorkedValuesOfEmbossAndBasRelief) {
  const int w = 8, h = 8;
  // Rows rise by 20, so row 3, the one row each run covers, is 60 with 40 above it and 80 below.
  auto rows = [](int, int, int y) { return y * 20; };
  Qv_Image *image = Picture(24, w, h, rows);
  auto run = [&](const Relief &p) {
    return RunBand<UBYTE>(
        image, rows, 0, 3, w - 1, 3,
        qv::modes::ReliefReach(p),
        [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
          return qv::modes::ReliefBand(msg, src, p);
        });
  };
  // Angle 0, radius 1: base + P(x, y - 1) - P(x, y + 1).
  EXPECT_EQ(run(EmbossOf(0, 1, 100)).At(0, 4, 3), 127 + 40 - 80);
  // A negative amount turns the relief over.
  EXPECT_EQ(run(EmbossOf(0, 1, -100)).At(0, 4, 3), 127 - 40 + 80);
  // The layer's colour as the base; amount 0 gives the base alone.
  Relief coloured = EmbossOf(0, 1, 0);
  // Three different bases show that each plane takes its own entry on a colour picture.
  coloured.base8[0] = 10, coloured.base8[1] = 20, coloured.base8[2] = 30;
  const BandOut<UBYTE> flat = run(coloured);
  EXPECT_EQ(flat.At(0, 0, 3), 10);
  EXPECT_EQ(flat.At(2, 7, 3), 30);
  // The default bas relief samples (-1, 1) and (-2, 2) away: on rows of
  // 20 y, S = P(y - 1) + P(y - 2) - P(y + 1) - P(y + 2) = -120, turned over
  // by a negative amount.
  EXPECT_EQ(run(BasReliefOf(45, 2, -100)).At(1, 4, 3), 60 + 120);
  // 60 - 120 = -60, held to 0.
  EXPECT_EQ(run(BasReliefOf(45, 2, 100)).At(1, 4, 3), 0);
  // Amount 0 keeps the picture.
  EXPECT_EQ(run(BasReliefOf(45, 2, 0)).At(1, 4, 3), 60);
}

TEST_F(ReliefFilters, EdgeDetectMatchesTheModel) {
  const int w = 15, h = 9;
  const RefPicture pic{w, h, Varied};
  const struct {
    LONG strength;
    bool invert;
    LONG x1, y1, x2, y2;
  } cases[] = {{32, false, 0, 0, 14, 8}, {255, true, 3, 7, 14, 8}, {0, false, 0, 0, 14, 8},
               {1, true, 0, 2, 13, 4},   {7, false, 14, 0, 14, 8}};
  for (const auto &e : cases)
    for (ULONG depth : {8u, 24u}) {
      const qv::modes::EdgeDetect p{e.strength, e.invert};
      auto model = [&](int c, long x, long y) {
        long v = 0;
        // The last column has no right neighbour and counts as no edge: 0, or 255 when inverted.
        // One case covers that column alone. Elsewhere the strength multiplies the difference
        // before the clamp, so at 32 a difference of 8 already gives 255, and negative differences
        // give 0. The inversion comes after the clamp.
        if (x < w - 1)
          v = std::clamp<long>(e.strength * (pic.At(c, x, y) - pic.At(c, x + 1, y) -
                                             pic.At(c, x, y + 1) + pic.At(c, x + 1, y + 1)),
                               0, 255);
        return double(e.invert ? 255 - v : v);
      };
      Check<UBYTE>(depth, w, h, Varied, e.x1, e.y1, e.x2, e.y2,
                   qv::modes::kEdgeDetectReach,
                   [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
                     return qv::modes::EdgeDetectBand(msg, src, p);
                   },
                   model);
    }
}

TEST_F(ReliefFilters, GlowEdgesMatchesTheModelAlsoAlongTheEdges) {
  const int w = 21, h = 16;
  auto checker = [](int, int x, int y) { return (x + y) % 2 ? 255 : 0; };
  const struct {
    qv::modes::GlowEdges p;
    std::function<int(int, int, int)> pixel;
    LONG x1, y1, x2, y2;
  } cases[] = {
      {{2, 255}, Varied, 0, 0, 20, 15},
      {{7, 40}, checker, 0, 5, 20, 9},
      {{1, 500}, Varied, 3, 14, 17, 15},
      {{3, 100}, [](int c, int, int) { return 40 + c * 50; }, 0, 0, 20, 1},
  };
  for (const auto &g : cases) {
    const RefPicture pic{w, h, g.pixel};
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const bool fl = depth == 32 || depth == 96;
      // The sum is the pixel plus its absolute differences from the square around it. In the
      // checker case, a black pixel whose 15 x 15 square lies inside the picture has 112 white
      // neighbours: 112 x 255 x 255 / (15 x 40) = 12138, which bytes hold to 255 and float keeps.
      auto model = [&](int c, long x, long y) {
        long s = pic.At(c, x, y);
        for (long dy = -g.p.width; dy <= g.p.width; ++dy)
          for (long dx = -g.p.width; dx <= g.p.width; ++dx)
            s += std::labs(pic.At(c, x + dx, y + dy) - pic.At(c, x, y));
        const double v = double(s) * 255.0 / double((2 * g.p.width + 1) * g.p.brightness);
        return fl ? v : std::min(255.0, std::trunc(v));
      };
      const qv::modes::Reach rect = qv::modes::GlowEdgesReach(g.p);
      auto band = [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
        return qv::modes::GlowEdgesBand(msg, src, g.p);
      };
      if (fl)
        Check<float>(depth, w, h, g.pixel, g.x1, g.y1, g.x2, g.y2, rect, band, model, 1e-2);
      else
        Check<UBYTE>(depth, w, h, g.pixel, g.x1, g.y1, g.x2, g.y2, rect, band, model);
    }
  }
  // A flat area of c gives c / 5 at the defaults, to the edges.
  auto flat = [](int, int, int) { return 200; };
  // The picture is 9 x 9 and the width 2, so the squares of the outer two rows and columns reach
  // past the edge. They must still give 200 x 255 / (5 x 255) = 40, which fails if samples outside
  // counted as black.
  Qv_Image *image = Picture(24, 9, 9, flat);
  const qv::modes::GlowEdges defaults{2, 255};
  const BandOut<UBYTE> out = RunBand<UBYTE>(
      image, flat, 0, 0, 8, 8,
      qv::modes::GlowEdgesReach(defaults),
      [&](const Qv_ModeBandMsg &msg, const Qv_ImageLock &src) {
        return qv::modes::GlowEdgesBand(msg, src, defaults);
      });
  for (LONG y = 0; y < 9; ++y)
    for (LONG x = 0; x < 9; ++x) ASSERT_EQ(out.At(2, x, y), 40) << x << "," << y;
}

}  // namespace
}  // namespace modetest
