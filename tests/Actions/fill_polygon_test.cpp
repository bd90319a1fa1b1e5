// Polygon fill: coverage of convex, concave and self-crossing polygons at
// both sub-pixel scales against a plain reference, every ramp type against
// hand-computed values, erasing, float planes, the selection's limit, and
// the worker pool against the caller alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Actions/action_testutil.h"
#include "Vls/lib/draw/fillpolygon.h"
#include "Vls/lib/record/selection.h"
#include "host/exec/workers.h"

namespace {

using Poly = std::vector<std::pair<LONG, LONG>>;  // pixels

// A record that is not an object, zeroed, with one plane per channel.
struct Record {
  Qv_Image *image = new Qv_Image{};
  Record(ULONG w, ULONG h, ULONG depth) {
    image->kind = QvImageKind_PaintLayer;
    EXPECT_NE(Qv_AllocImage(image, w, h, depth, QvImageFlag_NoUndo), nullptr);
  }
  ~Record() {
    Qv_DeallocImage(image);
    delete image;
  }
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;
};

Qv_Gradient Gradient(ULONG type, LONG opacity, LONG s, const Poly &poly) {
  Qv_Gradient g{};
  LONG minx = 1 << 20, miny = 1 << 20, maxx = -(1 << 20), maxy = -(1 << 20);
  for (auto [x, y] : poly) minx = std::min(minx, x), miny = std::min(miny, y), maxx = std::max(maxx, x), maxy = std::max(maxy, y);
  g.type = type, g.opacity = WORD(opacity), g.subpixel = UWORD(s);
  g.box_x = minx * s, g.box_y = miny * s, g.box_width = (maxx - minx + 1) * s, g.box_height = (maxy - miny + 1) * s;
  return g;
}

ULONG Fill(Qv_Image *image, const Poly &poly, const Qv_Gradient &g) {
  std::vector<LONG> coords;
  for (auto [x, y] : poly) coords.push_back(x * g.subpixel), coords.push_back(y * g.subpixel);
  const PointListHeader header{LONG(poly.size()), coords.data()};
  return Qv_FillPolygon(image, &header, &g);
}

// The reference: sample (x, y) (sub-pixel units) is inside when an odd
// number of edges crosses its scanline at or left of it; an edge covers the
// scanlines from its upper end to just above its lower end. Each run of
// inside samples is widened by s - 1 samples to the right, and every sample
// adds (o + 1) / s^2 to its pixel.
std::vector<int> ReferenceSamples(const Poly &poly, LONG s, LONG w, LONG h) {
  std::vector<int> count(size_t(w * h), 0);
  const size_t n = poly.size();
  for (LONG y = 0; y < h * s; ++y) {
    std::vector<bool> inside(size_t(w * s + s), false);
    for (LONG x = 0; x < w * s + s; ++x) {
      int crossings = 0;
      for (size_t i = 0; i < n; ++i) {
        int64_t xa = poly[(i + n - 1) % n].first * s, ya = poly[(i + n - 1) % n].second * s;
        int64_t xb = poly[i].first * s, yb = poly[i].second * s;
        if (ya == yb) continue;
        if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
        if (y < ya || y >= yb) continue;
        // edge x at y <= x  <=>  xa * dy + (y - ya) * dx <= x * dy
        if (xa * (yb - ya) + (y - ya) * (xb - xa) <= int64_t(x) * (yb - ya)) ++crossings;
      }
      inside[size_t(x)] = crossings % 2 == 1;
    }
    for (LONG x = 0; x < w * s;) {
      if (!inside[size_t(x)]) { ++x; continue; }
      LONG end = x;
      while (end + 1 < w * s + s && inside[size_t(end + 1)]) ++end;
      for (LONG p = x; p <= end + s - 1 && p < w * s; ++p) ++count[size_t((y / s) * w + p / s)];
      x = end + 1;
    }
  }
  return count;
}

constexpr LONG kRasterW = 24, kRasterH = 20;

const Poly kSquare = {{2, 2}, {12, 2}, {12, 10}, {2, 10}};
const Poly kTriangle = {{3, 1}, {20, 6}, {6, 18}};
const Poly kConcave = {{2, 2}, {20, 2}, {20, 16}, {12, 16}, {12, 8}, {8, 8}, {8, 16}, {2, 16}};  // a U
const Poly kBowTie = {{2, 2}, {20, 16}, {20, 2}, {2, 16}};                                       // crosses itself
const Poly kStar = {{11, 1}, {17, 18}, {2, 7}, {21, 7}, {5, 18}};                                // hole in the middle
const Poly kOutside = {{-8, -4}, {10, -4}, {10, 6}, {-8, 6}};                                    // partly outside

// Flat fills on an 8-bit plane at both scales, for every shape.
TEST(FillPolygon, FlatCoverageMatchesTheSampleReference) {
  struct Shape {
    const char *name;
    const Poly *poly;
  };
  const Shape shapes[] = {{"square", &kSquare},   {"triangle", &kTriangle}, {"concave", &kConcave},
                          {"bow tie", &kBowTie}, {"star", &kStar},         {"partly outside", &kOutside}};
  for (const Shape &shape : shapes) {
    for (LONG s : {1, 4}) {
      for (LONG opacity : {255, 128}) {
        SCOPED_TRACE(testing::Message() << shape.name << " s " << s << " opacity " << opacity);
        Record rec(kRasterW, kRasterH, 8);
        ASSERT_EQ(Fill(rec.image, *shape.poly, Gradient(QvGradient_Flat, opacity, s, *shape.poly)), 1u);
        const std::vector<int> samples = ReferenceSamples(*shape.poly, s, kRasterW, kRasterH);
        const int per_sample = (opacity + 1) / (s * s);
        int filled = 0;
        for (LONG y = 0; y < kRasterH; ++y)
          for (LONG x = 0; x < kRasterW; ++x) {
            const int want = std::min(255, samples[size_t(y * kRasterW + x)] * per_sample);
            ASSERT_EQ(rec.image->data_single[y][x], want) << "pixel " << x << "," << y;
            filled += want > 0;
          }
        EXPECT_GT(filled, 0);
      }
    }
  }
}

TEST(FillPolygon, HandCountedEdgesAndDegenerateShapes) {
  // One pixel square at 4 x 4: pixel 0 gets all 16 samples (256, clamped),
  // pixel 1 the 12 of the widened right end; the bottom row is not filled.
  Record rec(4, 4, 8);
  const Poly one = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  ASSERT_EQ(Fill(rec.image, one, Gradient(QvGradient_Flat, 255, 4, one)), 1u);
  EXPECT_EQ(rec.image->data_single[0][0], 255);
  EXPECT_EQ(rec.image->data_single[0][1], 192);
  EXPECT_EQ(rec.image->data_single[1][0], 0);
  EXPECT_EQ(rec.image->data_single[0][2], 0);
  // Two points, or all points on one row: nothing, and success.
  Record flat(4, 4, 8);
  const Poly two = {{0, 0}, {3, 3}};
  const Poly line = {{0, 1}, {2, 1}, {3, 1}};
  EXPECT_EQ(Fill(flat.image, two, Gradient(QvGradient_Flat, 255, 4, two)), 1u);
  EXPECT_EQ(Fill(flat.image, line, Gradient(QvGradient_Flat, 255, 4, line)), 1u);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(flat.image->data_single[y][x], 0);
}

// An erasing flat fill removes coverage completely at both scales.
TEST(FillPolygon, ErasingRemovesEverything) {
  const Poly rotated = {{6, 1}, {11, 6}, {6, 11}, {1, 6}};
  for (LONG s : {1, 4}) {
    SCOPED_TRACE(s);
    Record rec(12, 12, 8);
    for (LONG y = 0; y < 12; ++y) std::fill_n(rec.image->data_single[y], 12, UBYTE(255));
    ASSERT_EQ(Fill(rec.image, rotated, Gradient(QvGradient_Flat, -255, s, rotated)), 1u);
    EXPECT_EQ(rec.image->data_single[6][6], 0);  // fully covered
    EXPECT_EQ(rec.image->data_single[6][3], 0);
    EXPECT_EQ(rec.image->data_single[0][0], 255);  // untouched corner
  }
}

// The ramps over a 5 x 4 rectangle (rows 0..3, columns 0..4), box 5 x 4,
// opacity 255, counted by hand from each type's formula.
TEST(FillPolygon, RampTypesFollowTheirFormulas) {
  const Poly rect = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  struct Case {
    ULONG type;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      // (w - i) x 255 / w and i x 255 / w, w = 6 (the box is one wider)
      {QvGradient_FallRight, {{255, 212, 170, 127, 85}, {255, 212, 170, 127, 85}, {255, 212, 170, 127, 85}, {255, 212, 170, 127, 85}}},
      {QvGradient_RiseRight, {{0, 42, 85, 127, 170}, {0, 42, 85, 127, 170}, {0, 42, 85, 127, 170}, {0, 42, 85, 127, 170}}},
      // (h - j) x 255 / h and j x 255 / h, h = 5
      {QvGradient_FallDown, {{255, 255, 255, 255, 255}, {204, 204, 204, 204, 204}, {153, 153, 153, 153, 153}, {102, 102, 102, 102, 102}}},
      {QvGradient_RiseDown, {{0, 0, 0, 0, 0}, {51, 51, 51, 51, 51}, {102, 102, 102, 102, 102}, {153, 153, 153, 153, 153}}},
      // Rows: t = 255 x (rows to the nearer end of the box, about its middle
      // row 2) / 2 = 0, 127, 255, 127; spans of 5: d = 0, 1, 2, 1, 0 about
      // the middle pixel, value (d x 255 / 2) x t / 255.
      {QvGradient_Peak, {{0, 0, 0, 0, 0}, {0, 63, 127, 63, 0}, {0, 127, 255, 127, 0}, {0, 63, 127, 63, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Record rec(8, 6, 8);
    ASSERT_EQ(Fill(rec.image, rect, Gradient(c.type, 255, 1, rect)), 1u);
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 5; ++x) EXPECT_EQ(rec.image->data_single[y][x], c.rows[size_t(y)][size_t(x)]) << x << "," << y;
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(rec.image->data_single[4][x], 0);  // the bottom edge's row
    EXPECT_EQ(rec.image->data_single[0][5], 0);                                // the right edge's column
  }
}

// Float planes and both colour depths: every channel plane is filled.
TEST(FillPolygon, EveryDepthFillsEveryPlane) {
  const Poly rect = {{1, 1}, {5, 1}, {5, 3}, {1, 3}};
  for (ULONG depth : {8u, 24u, 32u, 96u}) {
    SCOPED_TRACE(depth);
    Record rec(8, 4, depth);
    ASSERT_EQ(Fill(rec.image, rect, Gradient(QvGradient_FallRight, 255, 1, rect)), 1u);
    // Column 2 is i = 1 of a box 5 wide: 4 / 5 of full.
    if (depth == 8) {
      EXPECT_EQ(rec.image->data_single[1][2], 204);
    } else if (depth == 24) {
      for (UBYTE **plane : {rec.image->data_r, rec.image->data_g, rec.image->data_b}) EXPECT_EQ(plane[2][2], 204);
    } else if (depth == 32) {
      EXPECT_FLOAT_EQ(rec.image->fdata_single[1][2], 0.8f);
    } else {
      for (float **plane : {rec.image->fdata_r, rec.image->fdata_g, rec.image->fdata_b}) EXPECT_FLOAT_EQ(plane[2][2], 0.8f);
    }
  }
  // A float flat fill adds exactly 1.0 where covered, without clamping.
  Record hdr(8, 4, 32);
  hdr.image->fdata_single[1][2] = 0.5f;
  ASSERT_EQ(Fill(hdr.image, rect, Gradient(QvGradient_Flat, 255, 1, rect)), 1u);
  EXPECT_FLOAT_EQ(hdr.image->fdata_single[1][2], 1.5f);
  EXPECT_FLOAT_EQ(hdr.image->fdata_single[0][2], 0.0f);
}

// A tall fill runs on the worker pool and gives what the caller alone gives.
TEST(FillPolygon, WorkerPoolAgreesWithTheCallerAlone) {
  const Poly tall = {{3, 0}, {180, 40}, {150, 300}, {90, 120}, {10, 290}};
  for (ULONG type : {ULONG(QvGradient_Flat), ULONG(QvGradient_Peak)}) {
    const LONG s = type == QvGradient_Flat ? 4 : 1;
    Record pool(200, 320, 8), alone(200, 320, 8);
    ASSERT_EQ(Fill(pool.image, tall, Gradient(type, 200, s, tall)), 1u);
    Qv_SetWorkerLimit(1);
    ASSERT_EQ(Fill(alone.image, tall, Gradient(type, 200, s, tall)), 1u);
    Qv_SetWorkerLimit(0);
    for (LONG y = 0; y < 320; ++y)
      ASSERT_EQ(std::memcmp(pool.image->data_single[y], alone.image->data_single[y], 200), 0) << "row " << y;
  }
}

// With a selection on the image, fills add only where it allows, through
// the mask's merge, and ramps add the ramp once (not the current value).
class FillWithSelection : public actiontest::ActionFixture {};

TEST_F(FillWithSelection, TheSelectionLimitsFlatFillsAndRamps) {
  Qv_Image *image = NewImageWithLayer(16, 8, 24);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Shared);
  ASSERT_NE(selection, nullptr);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 16; ++x) selection->data_single[y][x] = x < 4 ? 255 : x < 8 ? 128 : 0;
  Qv_UnlockSelection(image, QvImageLock_Shared);

  // The merge through the mask: t + (min(strength, sel) x m x sel) >> 16
  // (an arithmetic shift), strength 255 or -255 by the opacity's sign.
  auto merged = [](int t, int m, int sel, int strength) {
    return std::clamp(t + ((std::min(strength, sel) * m * sel) >> 16), 0, 255);
  };
  struct Case {
    ULONG type;
    LONG opacity;
    int start;
    int added;  // magnitude added per row at column x = 1, 5, 9 (before the mask)
  };
  const Poly rect = {{0, 0}, {16, 0}, {16, 4}, {0, 4}};
  const Case cases[] = {{QvGradient_Flat, 255, 0, 255}, {QvGradient_FallDown, 255, 100, 255}, {QvGradient_Flat, -255, 200, 255}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " opacity " << c.opacity);
    for (LONG y = 0; y < 8; ++y) std::fill_n(layer->data_single[y], 16, UBYTE(c.start));
    ASSERT_EQ(Fill(layer, rect, Gradient(c.type, c.opacity, 1, rect)), 1u);
    const int strength = c.opacity < 0 ? -255 : 255;
    // Row 0 of a falling ramp adds the full (h - 0) x 255 / h = 255.
    EXPECT_EQ(layer->data_single[0][1], merged(c.start, c.added, 255, strength));
    EXPECT_EQ(layer->data_single[0][5], merged(c.start, c.added, 128, strength));
    EXPECT_EQ(layer->data_single[0][9], c.start);  // not selected
    EXPECT_EQ(layer->data_single[5][1], c.start);  // below the polygon
  }
}

}  // namespace
