// 3 x 3 matrices and placements: building the matrices from corner points,
// mapping points and boxes, and composing a placement with its layer's.
#include <gtest/gtest.h>

#include <cmath>

#include "Vls/lib/record/imagepos.h"

namespace {

struct Point {
  double x, y;
};

// (X, Y) through m, divided by w: written out here, not taken from the code.
Point Apply(const double *m, double X, double Y) {
  const double u = m[0] * X + m[1] * Y + m[2];
  const double v = m[3] * X + m[4] * Y + m[5];
  const double w = m[6] * X + m[7] * Y + m[8];
  return {u / w, v / w};
}

Qv_ImagePos PlainPos(LONG x, LONG y, LONG w, LONG h) {
  Qv_ImagePos p;
  p.x = x, p.y = y, p.width = p.image_width = w, p.height = p.image_height = h;
  p.bbox[0] = x, p.bbox[1] = y, p.bbox[2] = x + w - 1, p.bbox[3] = y + h - 1;
  const LONG c[8] = {x, y, x + w - 1, y, x, y + h - 1, x + w - 1, y + h - 1};
  for (int i = 0; i < 8; ++i) p.corners[i] = c[i];
  return p;
}

Qv_ImagePos ProjectivePos(LONG w, LONG h, const LONG (&c)[8]) {
  Qv_ImagePos p = PlainPos(0, 0, w, h);
  for (int i = 0; i < 8; ++i) p.corners[i] = c[i];
  Qv_InitMatrixTransformSize(w, h, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], p.matrix,
                             p.inverse);
  p.flags = QV_IMAGEPOS_PROJECTIVE;
  return p;
}

}  // namespace

TEST(Matrix, ProductScaleDeterminantAndInverse) {
  // m = [[2,0,1],[0,4,2],[0,0,1]]: det 8, inverse [[.5,0,-.5],[0,.25,-.5],[0,0,1]].
  double m[9] = {2, 0, 1, 0, 4, 2, 0, 0, 1};
  EXPECT_DOUBLE_EQ(Qv__MatrixDeterminant(m), 8.0);
  double inv[9];
  ASSERT_TRUE(Qv__MatrixInvert(m, inv));
  const double expect_inv[9] = {0.5, 0, -0.5, 0, 0.25, -0.5, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(inv[i], expect_inv[i]) << i;

  // Adjugate of a general matrix: [[1,2,3],[0,1,4],[5,6,0]] -> [[-24,18,5],[20,-15,-4],[-5,4,1]].
  const double g[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  double adj[9];
  Qv__MatrixAdjugate(g, adj);
  const double expect_adj[9] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(adj[i], expect_adj[i]) << i;
  EXPECT_DOUBLE_EQ(Qv__MatrixDeterminant(g), 1.0);

  // b := a x b with b read while written: m x m = [[4,0,3],[0,16,10],[0,0,1]].
  Qv__MatrixMultiply(m, m);
  const double squared[9] = {4, 0, 3, 0, 16, 10, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], squared[i]) << i;

  // Scale multiplies the first two rows.
  Qv__MatrixScale(m, 0.5, 2.0);
  const double scaled[9] = {2, 0, 1.5, 0, 32, 20, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], scaled[i]) << i;

  // A singular matrix leaves the output unchanged.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(Qv__MatrixInvert(singular, untouched));
  for (double v : untouched) EXPECT_EQ(v, 7.0);
}

// Unit-square corners land on the quadrilateral; parallelograms are affine.
TEST(Matrix, SquareToQuadrilateral) {
  struct Case {
    LONG c[8];
    bool affine;
  };
  const Case cases[] = {
      {{0, 0, 99, 0, 0, 49, 99, 49}, true},         // upright rectangle
      {{10, 5, 60, 15, 0, 45, 50, 55}, true},       // parallelogram
      {{0, 0, 100, 10, 5, 80, 120, 120}, false},    // general quadrilateral
      {{-20, -10, 30, 0, -25, 40, 40, 70}, false},  // negative corners
  };
  for (const Case &c : cases) {
    double m[9];
    Qv__SquareToQuadMatrix(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7], m);
    const double unit[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      const Point p = Apply(m, unit[k][0], unit[k][1]);
      EXPECT_NEAR(p.x, c.c[2 * k], 1e-9) << "corner " << k;
      EXPECT_NEAR(p.y, c.c[2 * k + 1], 1e-9) << "corner " << k;
    }
    if (c.affine) {
      EXPECT_EQ(m[6], 0.0);
      EXPECT_EQ(m[7], 0.0);
    } else {
      EXPECT_TRUE(m[6] != 0.0 || m[7] != 0.0);
    }
    EXPECT_EQ(m[8], 1.0);
  }
}

// Placement -> matrix -> inverse -> placement: the image rectangle (its
// continuous corners) goes onto the corner points and back.
TEST(Matrix, PlacementRoundTrip) {
  const LONG quads[][8] = {
      {0, 0, 99, 0, 0, 49, 99, 49},
      {30, 10, 130, 40, 0, 90, 100, 150},
      {5, 5, 200, 0, 40, 180, 150, 120},
  };
  for (const auto &q : quads) {
    const LONG w = 100, h = 50;
    const Qv_ImagePos pos = ProjectivePos(w, h, q);
    const double rect[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
    for (int k = 0; k < 4; ++k) {
      const Point out = Apply(pos.matrix, rect[k][0], rect[k][1]);
      EXPECT_NEAR(out.x, q[2 * k], 1e-9);
      EXPECT_NEAR(out.y, q[2 * k + 1], 1e-9);
      const Point back = Apply(pos.inverse, out.x, out.y);
      EXPECT_NEAR(back.x, rect[k][0], 1e-9);
      EXPECT_NEAR(back.y, rect[k][1], 1e-9);
    }
    // An interior point too.
    const Point mid = Apply(pos.inverse, Apply(pos.matrix, 37.25, 11.5).x,
                            Apply(pos.matrix, 37.25, 11.5).y);
    EXPECT_NEAR(mid.x, 37.25, 1e-9);
    EXPECT_NEAR(mid.y, 11.5, 1e-9);
  }
}

TEST(Matrix, ResetCornersGiveTheShrinkingScale) {
  const LONG c[8] = {0, 0, 99, 0, 0, 49, 99, 49};
  const Qv_ImagePos pos = ProjectivePos(100, 50, c);
  EXPECT_DOUBLE_EQ(pos.matrix[0], 99.0 / 100.0);
  EXPECT_DOUBLE_EQ(pos.matrix[4], 49.0 / 50.0);
  EXPECT_EQ(pos.matrix[6], 0.0);
  EXPECT_EQ(pos.matrix[7], 0.0);
  LONG x = 99, y = 49;  // centre (99.5, 49.5) -> (98.505, 48.51), truncated
  Qv_TransformPoint(&pos, &x, &y);
  EXPECT_EQ(x, 98);
  EXPECT_EQ(y, 48);
}

TEST(Matrix, PointMappingPlainAndProjective) {
  const Qv_ImagePos plain = PlainPos(10, 20, 5, 5);
  LONG x = 0, y = 0;
  Qv_TransformPoint(&plain, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  Qv_UnTransformPoint(&plain, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Negative results truncate toward zero: -0.7 becomes 0, -1.7 becomes -1.
  Qv_ImagePos shifted = PlainPos(0, 0, 10, 10);
  Qv__MatrixIdentity(shifted.matrix);
  Qv__MatrixIdentity(shifted.inverse);
  shifted.matrix[2] = -1.2;  // pixel 0 -> 0.5 - 1.2 = -0.7
  shifted.matrix[5] = -2.2;  // -1.7
  shifted.inverse[2] = 3.0;
  shifted.flags = QV_IMAGEPOS_PROJECTIVE;
  x = 0, y = 0;
  Qv_TransformPoint(&shifted, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1);
  x = 1, y = 1;  // through the inverse: (1.5 + 3, 1.5)
  Qv_UnTransformPoint(&shifted, &x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 1);

  // A perspective placement divides by w.
  const LONG quad[8] = {0, 0, 100, 10, 5, 80, 120, 120};
  const Qv_ImagePos persp = ProjectivePos(50, 40, quad);
  ASSERT_NE(persp.matrix[6] * 10.5 + persp.matrix[7] * 20.5 + persp.matrix[8], 1.0);
  const Point expect = Apply(persp.matrix, 10.5, 20.5);
  x = 10, y = 20;
  Qv_TransformPoint(&persp, &x, &y);
  EXPECT_EQ(x, LONG(std::trunc(expect.x)));
  EXPECT_EQ(y, LONG(std::trunc(expect.y)));
}

TEST(Matrix, BoundingBox) {
  const Qv_ImagePos plain = PlainPos(-5, 7, 10, 10);
  LONG x1 = 0, y1 = 0, x2 = 9, y2 = 9;
  Qv_TransformBoundingBox(&plain, &x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, -5);
  EXPECT_EQ(y1, 7);
  EXPECT_EQ(x2, 4);
  EXPECT_EQ(y2, 16);

  // A quarter turn: top-left (99,0), top-right (99,99), bottom-left (0,0),
  // bottom-right (0,99) on a 100 x 100 image.
  const LONG turn[8] = {99, 0, 99, 99, 0, 0, 0, 99};
  const Qv_ImagePos pos = ProjectivePos(100, 100, turn);
  x1 = 0, y1 = 0, x2 = 99, y2 = 49;
  Qv_TransformBoundingBox(&pos, &x1, &y1, &x2, &y2);
  // Each of the four box corners as a pixel centre, expected independently.
  double lx = 1e9, ly = 1e9, hx = -1e9, hy = -1e9;
  for (double px : {0.5, 99.5})
    for (double py : {0.5, 49.5}) {
      const Point p = Apply(pos.matrix, px, py);
      lx = std::min(lx, std::trunc(p.x)), hx = std::max(hx, std::trunc(p.x));
      ly = std::min(ly, std::trunc(p.y)), hy = std::max(hy, std::trunc(p.y));
    }
  EXPECT_EQ(x1, LONG(lx));
  EXPECT_EQ(y1, LONG(ly));
  EXPECT_EQ(x2, LONG(hx));
  EXPECT_EQ(y2, LONG(hy));
  EXPECT_LT(x2 - x1, 60);  // the wide box became tall
  EXPECT_GT(y2 - y1, 90);
}

TEST(Matrix, CompositionWithTheLayerPlacement) {
  // Plain with plain: unchanged even though the layer has an offset.
  const Qv_ImagePos layer_plain = PlainPos(30, 40, 200, 200);
  const Qv_ImagePos source = PlainPos(3, 4, 20, 10);
  Qv_ImagePos result;
  Qv_ComposeImagePos(&layer_plain, 20, 10, &source, &result);
  EXPECT_EQ(0, std::memcmp(&result, &source, sizeof source));

  // A layer moved by a pure translation through a projective placement: a
  // secondary image in the layer's first half keeps its size and comes out
  // plain at the box corner.
  const LONG moved[8] = {10, 20, 1009, 20, 10, 1019, 1009, 1019};
  const Qv_ImagePos layer_moved = ProjectivePos(1000, 1000, moved);
  const Qv_ImagePos image = PlainPos(0, 0, 100, 50);
  Qv_ComposeImagePos(&layer_moved, 100, 50, &image, &result);
  EXPECT_EQ(result.flags & QV_IMAGEPOS_PROJECTIVE, 0u);
  EXPECT_EQ(result.x, 10);
  EXPECT_EQ(result.y, 20);
  EXPECT_EQ(result.width, 100);
  EXPECT_EQ(result.height, 50);
  const LONG expect_box[4] = {10, 20, 109, 69};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result.bbox[i], expect_box[i]);

  // A turned layer makes the composition projective; the other flag bits stay.
  const LONG turn[8] = {99, 0, 99, 99, 0, 0, 0, 99};
  const Qv_ImagePos layer_turned = ProjectivePos(100, 100, turn);
  Qv_ImagePos small = PlainPos(0, 0, 10, 20);
  small.flags = 0x100;
  Qv_ComposeImagePos(&layer_turned, 10, 20, &small, &result);
  EXPECT_EQ(result.flags, 0x100u | QV_IMAGEPOS_PROJECTIVE);
  // The result's matrix sends the image's continuous corners to the mapped corners.
  const Point tl = Apply(result.matrix, 0, 0);
  EXPECT_NEAR(tl.x, result.corners[0], 1e-9);
  EXPECT_NEAR(tl.y, result.corners[1], 1e-9);
  EXPECT_EQ(result.x, result.bbox[0]);
  EXPECT_EQ(result.width, result.bbox[2] - result.bbox[0] + 1);
}
