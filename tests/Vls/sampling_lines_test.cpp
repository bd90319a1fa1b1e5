// Sampling lines and rub-through lines over small sources.
#include <gtest/gtest.h>

#include <cmath>

#include "Vls/lib/record/imagepos.h"
#include "Vls/lib/compose/sampling.h"
#include "blit_testplanes.h"

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Source of 4 x 3 pixels, s(x, y) = 10x + 40y + 20.
UBYTE Ramp(int x, int y) { return UBYTE(10 * x + 40 * y + 20); }

// Samples one row y of a 4 x 3 source through the identity over columns
// x1..x2 into an 8-bit and a float line.
struct SampledRow {
  std::vector<int> bytes;
  std::vector<float> floats;
};

SampledRow SampleRow(std::function<UBYTE(int, int)> source, int y, int x1, int x2,
                     const double *inverse = kIdentity) {
  TestPlane<UBYTE> src(4, 3, source);
  TestPlane<float> fsrc(4, 3, [&](int x, int yy) { return float(source(x, yy)) / 255.0f; });
  const int n = x2 - x1 + 1;
  TestPlane<UBYTE> out(n, 1, [](int, int) { return UBYTE(77); });
  TestPlane<float> fout(n, 1, [](int, int) { return 77.0f; });
  Qv__TransformLayerLinePlane(x1, y, x2, y, 4, 3, out.planes(), src.planes(), 0, 0, 0, inverse);
  Qv__TransformLayerLinePlane32f(x1, y, x2, y, 4, 3, fout.planes(), fsrc.planes(), 0, 0, 0,
                                 inverse);
  SampledRow row;
  for (int i = 0; i < n; ++i) row.bytes.push_back(out.at(i, 0)), row.floats.push_back(fout.at(i, 0));
  return row;
}

}  // namespace

// Through the identity each pixel samples at its centre: the mean of the
// 2 x 2 pixels at and after it; the outermost pixels fade to zero.
TEST(SamplingLines, IdentityAveragesAndFadesTheBorder) {
  struct Case {
    int y, x1, x2;
    std::vector<double> expect;  // in source units
  };
  const Case cases[] = {
      // Middle row (0 < y < 2): interior columns are 2 x 2 means; column 0
      // keeps a quarter of (0,1) + (0,2); column 3 a quarter of (3,1) + (3,2).
      {1, 0, 3, {(60.0 + 100.0) / 4, (70 + 80 + 110 + 120) / 4.0, (80 + 90 + 120 + 130) / 4.0,
                 (90.0 + 130.0) / 4}},
      // Top row: only the lower half of each pair counts; top-left corner
      // keeps a quarter of its own pixel.
      {0, 0, 1, {20.0 / 4, (30.0 + 40.0) / 4}},
      // Bottom row: the pixel and its right neighbour, halved (s(x, 2) = 10x + 100).
      {2, 1, 2, {(110.0 + 120.0) / 4, (120.0 + 130.0) / 4}},
      // Left of the source and right of it: zero.
      {1, -2, -1, {0, 0}},
      {1, 4, 5, {0, 0}},
  };
  for (const Case &c : cases) {
    const SampledRow row = SampleRow(Ramp, c.y, c.x1, c.x2);
    ASSERT_EQ(row.bytes.size(), c.expect.size());
    for (size_t i = 0; i < c.expect.size(); ++i) {
      EXPECT_EQ(row.bytes[i], int(c.expect[i])) << "row " << c.y << " column " << c.x1 + int(i);
      EXPECT_NEAR(row.floats[i], c.expect[i] / 255.0, 1e-5);
    }
  }
}

TEST(SamplingLines, ThreePlanesAndScaledMatrix) {
  // Destination twice the source size: inverse scale 1/2. Destination pixel
  // 3 (centre 3.5) samples at 1.75: ix 1, fx 0.75, interior.
  const double half[9] = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 1};
  TestPlane<UBYTE> r(4, 3, Ramp), g(4, 3, [](int x, int y) { return UBYTE(Ramp(x, y) + 5); }),
      b(4, 3, [](int, int) { return UBYTE(200); });
  TestPlane<UBYTE> orow(1, 1), og(1, 1), ob(1, 1);
  // Row 3 (centre 3.5) samples at y = 1.75: iy 1, fy 0.75, interior.
  Qv__TransformLayerLine(3, 3, 3, 3, 4, 3, orow.planes(), og.planes(), ob.planes(), r.planes(),
                         g.planes(), b.planes(), 0, 0, 0, half);
  // Bilinear at (1.75, 1.75) of 10x + 40y + 20 is exact: 17.5 + 70 + 20.
  EXPECT_EQ(orow.at(0, 0), 107);
  EXPECT_EQ(og.at(0, 0), 112);
  EXPECT_EQ(ob.at(0, 0), 200);
}

TEST(SamplingLines, RowWithZeroWIsLeftAlone) {
  const double flat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  const SampledRow row = SampleRow(Ramp, 1, 0, 3, flat);
  for (int v : row.bytes) EXPECT_EQ(v, 77);
  for (float v : row.floats) EXPECT_EQ(v, 77.0f);
}

TEST(SamplingLines, PerspectiveDividesByW) {
  // w = 1 + 0.01 X: the source point is (u / w, v / w).
  const double persp[9] = {1, 0, 0, 0, 1, 0, 0.01, 0, 1};
  TestPlane<float> src(64, 64, [](int x, int) { return float(x); });
  TestPlane<float> out(10, 1);
  Qv__TransformLayerLinePlane32f(20, 30, 29, 30, 64, 64, out.planes(), src.planes(), 0, 0, 0,
                                 persp);
  for (int i = 0; i < 10; ++i) {
    const double X = 20 + i + 0.5, sx = X / (1 + 0.01 * X);
    // Interior: a ramp x sampled bilinearly is sx itself (rows all equal).
    EXPECT_NEAR(out.at(i, 0), sx, 2e-3) << i;
  }
}

namespace {

// A 4 x 3 rub-through setup: source, below and destination rows for y1..y2.
struct RubThru {
  TestPlane<UBYTE> sr, sg, sb;
  TestPlane<UBYTE> br, bg, bb;  // one row per destination row, absolute columns
  TestPlane<UBYTE> dr, dg, db;
  RubThru(std::function<UBYTE(int, int)> source, int below_width, int rows, int dest_width)
      : sr(4, 3, source), sg(4, 3, source), sb(4, 3, source),
        br(below_width, rows, [](int, int) { return UBYTE(100); }),
        bg(below_width, rows, [](int, int) { return UBYTE(100); }),
        bb(below_width, rows, [](int, int) { return UBYTE(100); }),
        dr(dest_width, rows), dg(dest_width, rows), db(dest_width, rows) {}
};

// Writes 255 - below into red, keeps green, and zero into blue.
LONG InvertBelowOp(void *r, void *, void *b, const void *below_r, const void *, const void *) {
  *static_cast<LONG *>(r) = 255 - *static_cast<const UBYTE *>(below_r);
  *static_cast<LONG *>(b) = 0;
  return 0;
}

}  // namespace

TEST(RubThruLines, CoverageFadesOverTheEdgeAndOutsideKeepsBelow) {
  RubThru t([](int, int) { return UBYTE(200); }, 8, 1, 7);
  // Row 1, columns -1..5 through the identity (centres at x + 0.5).
  Qv__RubThruLine(-1, 1, 5, 1, 4, 3, t.dr.planes(), t.dg.planes(), t.db.planes(), t.sr.planes(),
                  t.sg.planes(), t.sb.planes(),
                  // below rows are indexed by absolute column: shift by one for x = -1
                  std::vector<const UBYTE *>{t.br.rows[0] + 1}.data(),
                  std::vector<const UBYTE *>{t.bg.rows[0] + 1}.data(),
                  std::vector<const UBYTE *>{t.bb.rows[0] + 1}.data(), 0, nullptr, 0, kIdentity,
                  nullptr);
  // Column -1: outside -> below. Column 0: ix 0, c = 0.5 x 65535 = 32767.
  // Columns 1, 2: full coverage -> 200 exactly. Column 3 = width - 1:
  // c = (1 - 0.5) x 65535. Columns 4, 5: outside.
  const int edge = 100 + ((100 * 32767 + 257) >> 16);
  const int expect[7] = {100, edge, 200, 200, edge, 100, 100};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.dr.at(i, 0), expect[i]) << "column " << i - 1;
}

TEST(RubThruLines, OperatorResultIsWrittenExactlyAtFullCoverage) {
  RubThru t(Ramp, 4, 1, 2);
  t.br.at(1, 0) = 30;
  t.br.at(2, 0) = 0;
  Qv__RubThruLine(1, 1, 2, 1, 4, 3, t.dr.planes(), t.dg.planes(), t.db.planes(), t.sr.planes(),
                  t.sg.planes(), t.sb.planes(), t.br.planes(), t.bg.planes(), t.bb.planes(), 0,
                  nullptr, 0, kIdentity, InvertBelowOp);
  EXPECT_EQ(t.dr.at(0, 0), 225);
  EXPECT_EQ(t.dr.at(1, 0), 255);
  EXPECT_EQ(t.dg.at(0, 0), (70 + 80 + 110 + 120) / 4);  // the sampled value, untouched
  EXPECT_EQ(t.db.at(0, 0), 0);
}

TEST(RubThruLines, TiledWrapsAroundTheSource) {
  // Tiled lines sample pixel corners (no half pixel): inverse shifted by
  // -0.5 puts destination column 0 at -0.5: the last column (40) and its
  // neighbour column 0 (10), half each.
  const double shift[9] = {1, 0, -0.5, 0, 1, 0, 0, 0, 1};
  RubThru t([](int x, int) { return UBYTE(10 * (x + 1)); }, 10, 1, 6);
  Qv__RubThruLineTiled(0, 0, 5, 0, 4, 3, t.dr.planes(), t.dg.planes(), t.db.planes(),
                       t.sr.planes(), t.sg.planes(), t.sb.planes(), t.br.planes(), t.bg.planes(),
                       t.bb.planes(), 0, nullptr, 0, shift, nullptr);
  const int expect[6] = {25, 15, 25, 35, 25, 15};  // and round again from column 4
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.dr.at(i, 0), expect[i]) << i;
}

TEST(RubThruLines, MixedDepthConversions) {
  // Float source of 1.0 into 8 bits: the plain line looks up entry 4096,
  // the tiled one gives 255. Values above 1 give 255, below 0 give 0.
  std::vector<UBYTE> to_byte(4097);
  for (int i = 0; i <= 4096; ++i) to_byte[i] = UBYTE(i * 200 / 4096);
  struct Case {
    float value;
    int plain, tiled;
  };
  const Case cases[] = {{1.0f, 200, 255}, {1.5f, 255, 255}, {-0.25f, 0, 0}, {0.5f, 100, 100},
                        {NAN, 0, 0}};
  for (const Case &c : cases) {
    TestPlane<float> src(4, 3, [&](int, int) { return c.value; });
    TestPlane<UBYTE> below(4, 1, [](int, int) { return UBYTE(9); });
    TestPlane<UBYTE> out(1, 1), tiled(1, 1);
    Qv__RubThruLine32fTo8(1, 1, 1, 1, 4, 3, out.planes(), out.planes(), out.planes(),
                          src.planes(), src.planes(), src.planes(), below.planes(), below.planes(),
                          below.planes(), 0, to_byte.data(), 0, kIdentity, nullptr);
    Qv__RubThruLineTiled32fTo8(1, 1, 1, 1, 4, 3, tiled.planes(), tiled.planes(), tiled.planes(),
                               src.planes(), src.planes(), src.planes(), below.planes(),
                               below.planes(), below.planes(), 0, to_byte.data(), 0, kIdentity,
                               nullptr);
    EXPECT_EQ(out.at(0, 0), c.plain) << c.value;
    EXPECT_EQ(tiled.at(0, 0), c.tiled) << c.value;
  }

  // 8-bit source into float through the byte table, mixed over the below
  // float at the source's left edge (coverage fx = 0.5).
  std::vector<float> to_float(256);
  for (int i = 0; i < 256; ++i) to_float[i] = float(i) / 100.0f;
  TestPlane<UBYTE> src(4, 3, [](int, int) { return UBYTE(150); });
  TestPlane<float> below(4, 1, [](int, int) { return 0.5f; });
  TestPlane<float> out(2, 1);
  Qv__RubThruLine8To32f(0, 1, 1, 1, 4, 3, out.planes(), out.planes(), out.planes(), src.planes(),
                        src.planes(), src.planes(), below.planes(), below.planes(),
                        below.planes(), 0, to_float.data(), 0, kIdentity, nullptr);
  EXPECT_NEAR(out.at(0, 0), (1.5f - 0.5f) * 0.5f + 0.5f, 1e-6);
  EXPECT_NEAR(out.at(1, 0), 1.5f, 1e-6);
}

// A source placed by its corners: the sampling line through the placement's
// inverse fetches the source at the destination pixel centre mapped back.
TEST(SamplingLines, ThroughAPlacementInverse) {
  // An 8 x 8 source stretched onto (0,0)..(15,15): the matrix scales by 15/8,
  // so destination centre X + 0.5 samples at (X + 0.5) x 8 / 15.
  Qv_ImagePos pos;
  Qv_InitMatrixTransformSize(8, 8, 0, 0, 15, 0, 0, 15, 15, 15, pos.matrix, pos.inverse);
  TestPlane<float> src(8, 8, [](int x, int y) { return float(3 * x + 5 * y); });
  TestPlane<float> out(16, 1);
  Qv__TransformLayerLinePlane32f(0, 7, 15, 7, 8, 8, out.planes(), src.planes(), 0, 0, 0,
                                 pos.inverse);
  for (int X = 0; X < 16; ++X) {
    const double sx = (X + 0.5) * 8 / 15, sy = 7.5 * 8 / 15;
    const int ix = int(std::floor(sx));
    if (ix < 1 || ix > 6) continue;  // the border fade is covered above
    // A plane 3x + 5y sampled bilinearly inside the image is the plane itself.
    EXPECT_NEAR(out.at(X, 0), 3 * sx + 5 * sy, 1e-3) << X;
  }
}
