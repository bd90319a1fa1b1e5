// The brush engine: the brush's shape and size, where a dab lands and how
// strongly, segments, edges, both coverage depths, the worker pool, the
// turned brush, brush ownership and per-stroke state.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/exec/workers.h"
#include "media_testutil.h"

namespace {

using mediatest::MediaFixture;

class BrushEngine : public MediaFixture {};

// The elliptical brush from its definition: value at column j, row r of a
// W x H brush (0 outside the ellipse), 8-bit. Each half is the mirror of
// the other; an even side has two middle columns (rows) at full height.
LONG Distance(LONG j, LONG w) {
  const LONG half = w / 2, mirrored = std::min(j, w - 1 - j);
  return (w % 2 == 0 && mirrored == half - 1) ? 0 : half - mirrored;
}
LONG EllipseByte(LONG j, LONG r, LONG w, LONG h) {
  if (w == 1 && h == 1) return 255;
  const LONG R = (w / 2) * (h / 2), dx = Distance(j, w), dy = Distance(r, h);
  const LONG d = dx * dx * h / w + dy * dy * w / h;
  return d < R ? (R - d) * 255 / R : 0;
}

template <class T>
T At(const Qv_Image *image, LONG x, LONG y) {
  if constexpr (std::is_same_v<T, float>)
    return image->fdata_single[y][x];
  else
    return image->data_single[y][x];
}

// A segment's minor coordinate `offset` pixels along its major axis of
// `length`: the line's own there, rounded down.
int64_t LineMinor(int64_t minor0, int64_t minor, int64_t length, int64_t offset) {
  const __int128 product = __int128(offset) * minor;
  return minor0 + int64_t(product / length - (product % length != 0 && product < 0));
}

// Brush sizes with and without squash: the size, the symmetry in both
// axes, the values of the 8-bit brush, and the float brush beside it.
TEST_F(BrushEngine, EllipseBrushIsSymmetricWithItsPeakInTheMiddle) {
  const struct {
    LONG size, squash, w, h;
  } cases[] = {{1, 0, 1, 1}, {2, 0, 2, 2}, {9, 0, 9, 9}, {70, 0, 70, 70}, {40, 25, 40, 30}, {40, -25, 30, 40}, {31, 50, 31, 15}};
  for (const auto &k : cases) {
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSquash, k.squash);
    Qv_DoMethod(m, Qv_SetMediaSize, k.size);
    Qv_RootMediaObject *part = Part(m);
    const Qv_Image *brush = part->brush, *fbrush = part->fbrush;
    ASSERT_TRUE(brush && fbrush) << k.size;
    ASSERT_EQ(LONG(brush->width), k.w) << k.size << " squash " << k.squash;
    ASSERT_EQ(LONG(brush->height), k.h) << k.size << " squash " << k.squash;
    EXPECT_EQ(fbrush->width, brush->width);
    EXPECT_EQ(fbrush->height, brush->height);
    LONG wrong = 0;
    for (LONG y = 0; y < k.h; ++y)
      for (LONG x = 0; x < k.w; ++x) {
        const LONG b = At<UBYTE>(brush, x, y);
        wrong += b != EllipseByte(x, y, k.w, k.h);
        wrong += b != At<UBYTE>(brush, k.w - 1 - x, y) || b != At<UBYTE>(brush, x, k.h - 1 - y);
        const float f = At<float>(fbrush, x, y);
        wrong += f != At<float>(fbrush, k.w - 1 - x, y) || f != At<float>(fbrush, x, k.h - 1 - y);
        // The float brush is the same ellipse, gamma-shaped (within the
        // 8-bit value's rounding).
        wrong += std::fabs(double(f) - std::pow(b / 255.0, 2.2)) > 0.02;
      }
    EXPECT_EQ(wrong, 0) << k.size << " squash " << k.squash;
    if (k.w % 2 == 1 && k.h % 2 == 1) {
      EXPECT_EQ(At<UBYTE>(brush, k.w / 2, k.h / 2), 255);
      EXPECT_FLOAT_EQ(At<float>(fbrush, k.w / 2, k.h / 2), 1.0f);
    }
  }
}

// A master image's aspect holds unless a squash replaces it.
TEST_F(BrushEngine, SquashAndMasterAspect) {
  Qv_Image *master = Keep(NewImage(QvImageKind_PaintLayer, 40, 20, 8));
  ASSERT_NE(master, nullptr);
  const struct {
    LONG squash, w, h;
  } cases[] = {{0, 40, 20}, {25, 40, 30}, {-25, 30, 20}};
  for (const auto &k : cases) {
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaMasterImage, master);
    Qv_DoMethod(m, Qv_SetMediaSquash, k.squash);
    Qv_DoMethod(m, Qv_SetMediaSize, 40);
    EXPECT_EQ(LONG(Qv_DoMethod(m, Qv_GetMediaWidth)), k.w) << k.squash;
    EXPECT_EQ(LONG(Qv_DoMethod(m, Qv_GetMediaHeight)), k.h) << k.squash;
  }
}

// A dab is centred on its point on both depths: the coverage is the brush
// times the strength, mirrored around the point.
TEST_F(BrushEngine, DabIsCentredOnItsPointAtBothDepths) {
  for (ULONG depth : {8u, 32u}) {
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 9);
    Qv_DoMethod(m, Qv_SetMediaPressure, 200);
    Qv_Image *layer = Coverage(30, 30, depth);
    Dab(m, nullptr, layer, QvMediaButton_Add, 12, 15);
    LONG wrong = 0;
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 30; ++x) {
        const LONG bx = x - 12 + 4, by = y - 15 + 4;
        const bool inside = bx >= 0 && by >= 0 && bx < 9 && by < 9;
        if (depth == 8) {
          const LONG want = inside ? EllipseByte(bx, by, 9, 9) * 200 >> 8 : 0;
          wrong += At<UBYTE>(layer, x, y) != want;
        } else {
          const double want = inside ? double(Part(m)->fbrush->fdata_single[by][bx]) * 200.0 / 255.0 : 0.0;
          wrong += std::fabs(At<float>(layer, x, y) - want) > 1e-6;
        }
      }
    EXPECT_EQ(wrong, 0) << depth;
    if (depth == 8) {
      EXPECT_EQ(At<UBYTE>(layer, 12, 15), 255 * 200 >> 8);
    }
  }
}

// Pen pressure scales the medium's pressure: none paints nothing, full
// pressure paints like the mouse.
TEST_F(BrushEngine, PenPressureScalesTheDab) {
  const struct {
    LONG pen;  // -1: mouse
    ULONG strength;
  } cases[] = {{-1, 200}, {0, 0}, {255, 200}, {128, 128 * 200 / 255}, {1, 0}};
  for (const auto &k : cases) {
    Pen pen(ULONG(std::max<LONG>(k.pen, 0)));
    const QvTabletData *tablet = k.pen < 0 ? nullptr : &pen.data;
    EXPECT_EQ(Qv_MediaStrength(200, tablet), k.strength) << k.pen;
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 1);
    Qv_DoMethod(m, Qv_SetMediaPressure, 200);
    Qv_Image *layer = Coverage(4, 4, 8);
    Dab(m, nullptr, layer, QvMediaButton_Add, 2, 2, tablet);
    EXPECT_EQ(LONG(layer->data_single[2][2]), LONG(255 * k.strength >> 8)) << k.pen;
  }
}

// Segments: n dabs for a length of n (the end point is the next element's),
// one dab for a zero length, one dab at the end without freehand mode.
TEST_F(BrushEngine, SegmentsPlaceOneDabPerStep) {
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 1);
  Qv_DoMethod(m, Qv_SetMediaPressure, 100);
  const LONG one = 255 * 100 >> 8;
  Qv_Image *layer = Coverage(16, 8, 8);
  Line(m, nullptr, layer, QvMediaButton_Add, 0, 5, 10, 5);
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(LONG(layer->data_single[5][x]), x < 10 ? one : 0) << x;
  Line(m, nullptr, layer, QvMediaButton_Add, 3, 1, 3, 1);
  EXPECT_EQ(LONG(layer->data_single[1][3]), one);
  // Not freehand, not continuing: a dab at the end point only.
  Line(m, nullptr, layer, QvMediaButton_Add, 0, 7, 12, 7, 0);
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(LONG(layer->data_single[7][x]), x == 12 ? one : 0) << x;
  // A diagonal: minor steps in 1/32 pixel.
  Line(m, nullptr, layer, QvMediaButton_Add, 0, 0, 8, 4);
  for (LONG i = 0; i < 8; ++i) EXPECT_EQ(LONG(layer->data_single[(i * 32 * 4 / 8) >> 5][i]) >= one, true) << i;
}

// The second button never takes 8-bit coverage below 0; float coverage may
// rise above 1.0.
TEST_F(BrushEngine, RemovingStopsAtZeroAndFloatMayExceedOne) {
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 9);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Qv_Image *bytes = Coverage(20, 20, 8);
  for (LONG y = 0; y < 20; ++y) std::memset(bytes->data_single[y], 10, 20);
  Dab(m, nullptr, bytes, QvMediaButton_Remove, 10, 10);
  for (LONG y = 6; y <= 14; ++y)
    for (LONG x = 6; x <= 14; ++x)
      EXPECT_EQ(LONG(bytes->data_single[y][x]), std::max<LONG>(0, 10 - (EllipseByte(x - 6, y - 6, 9, 9) * 255 >> 8)));
  Qv_Image *floats = Coverage(20, 20, 32);
  Dab(m, nullptr, floats, QvMediaButton_Add, 10, 10);
  Dab(m, nullptr, floats, QvMediaButton_Add, 10, 10);
  EXPECT_FLOAT_EQ(floats->fdata_single[10][10], 2.0f);
  Dab(m, nullptr, floats, QvMediaButton_Remove, 10, 10);
  Dab(m, nullptr, floats, QvMediaButton_Remove, 10, 10);
  Dab(m, nullptr, floats, QvMediaButton_Remove, 10, 10);
  EXPECT_FLOAT_EQ(floats->fdata_single[10][10], 0.0f);
}

// Dabs at the edges: one that reaches only column or row 0, and layers one
// pixel wide or high, are painted; one wholly outside changes and marks
// nothing.
TEST_F(BrushEngine, EdgeDabsArePaintedAndOutsideDabsMarkNothing) {
  // A square brush full to its rim, handed over.
  Qv_Image *square = Keep(NewImage(QvImageKind_PaintLayer, 3, 3, 8));
  for (LONG y = 0; y < 3; ++y) std::memset(square->data_single[y], 255, 3);
  const struct {
    ULONG w, h;
    LONG x, y;
    LONG px, py;  // the pixel that must be painted
  } cases[] = {{5, 5, 0, 0, 0, 0}, {1, 5, 0, 2, 0, 2}, {5, 1, 3, 0, 3, 0}, {5, 5, -1, 2, 0, 2}, {5, 5, 2, -1, 2, 0}, {1, 1, 0, 0, 0, 0}};
  for (const auto &k : cases) {
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 3);
    Qv_DoMethod(m, Qv_SetMediaBrushImage, square);
    Qv_DoMethod(m, Qv_SetMediaPressure, 255);
    Qv_Image *layer = Coverage(k.w, k.h, 8);
    Dab(m, nullptr, layer, QvMediaButton_Add, k.x, k.y);
    EXPECT_EQ(layer->data_single[k.py][k.px], 254) << k.w << "x" << k.h << " at " << k.x << "," << k.y;
    Qv_DoMethod(m, Qv_SetMediaBrushImage, nullptr);
  }
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 9);
  Qv_Image *layer = Coverage(10, 10, 8);
  const LONG outside[][2] = {{-5, 3}, {3, 14}, {15, 15}, {-5, -5}};
  for (const auto &at : outside) Dab(m, nullptr, layer, QvMediaButton_Add, at[0], at[1]);
  for (LONG y = 0; y < 10; ++y) {
    for (LONG x = 0; x < 10; ++x) EXPECT_EQ(layer->data_single[y][x], 0);
    EXPECT_GT(layer->span_first[y], layer->span_last[y]) << "row " << y << " was marked";
  }
}

// The dab positions of a segment from their definition.
std::vector<std::array<LONG, 2>> SegmentDabs(LONG size, LONG x0, LONG y0, LONG x1, LONG y1) {
  std::vector<std::array<LONG, 2>> out;
  const LONG dx = x1 - x0, dy = y1 - y0, step = std::max<LONG>(1, size / 24);
  const bool along_x = std::abs(dx) >= std::abs(dy);
  const LONG major = along_x ? dx : dy, minor = along_x ? dy : dx;
  for (LONG o = 0; o < std::abs(major); o += step) {
    const LONG at = (along_x ? x0 : y0) + (major < 0 ? -o : o);
    const LONG across = LONG(LineMinor(along_x ? y0 : x0, minor, std::abs(major), o));
    out.push_back(along_x ? std::array<LONG, 2>{at, across} : std::array<LONG, 2>{across, at});
  }
  return out;
}

// A long segment painted in row bands on the worker pool gives exactly what
// its dabs give one by one, on both depths.
TEST_F(BrushEngine, SegmentOnTheWorkerPoolEqualsDabByDab) {
  const LONG segments[][4] = {{20, 10, 260, 280}, {280, 40, 15, 200}, {150, 290, 150, 5}};
  for (ULONG depth : {8u, 32u}) {
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 41);
    Qv_DoMethod(m, Qv_SetMediaPressure, 90);
    Qv_Image *pooled = Coverage(300, 300, depth), *single = Coverage(300, 300, depth);
    for (const auto &s : segments) {
      Line(m, nullptr, pooled, QvMediaButton_Add, s[0], s[1], s[2], s[3]);
      for (const auto &d : SegmentDabs(41, s[0], s[1], s[2], s[3])) Dab(m, nullptr, single, QvMediaButton_Add, d[0], d[1]);
    }
    EndStroke(m, nullptr, pooled);
    LONG differ = 0, painted = 0;
    for (LONG y = 0; y < 300; ++y)
      for (LONG x = 0; x < 300; ++x) {
        if (depth == 8) {
          differ += pooled->data_single[y][x] != single->data_single[y][x];
          painted += pooled->data_single[y][x] != 0;
        } else {
          differ += pooled->fdata_single[y][x] != single->fdata_single[y][x];
          painted += pooled->fdata_single[y][x] != 0;
        }
      }
    EXPECT_EQ(differ, 0) << depth;
    EXPECT_GT(painted, 10000) << depth;
  }
}

// A long segment (a fast move of the pointer) keeps to its line up to its
// end point, whatever its slope and direction: with a brush of one pixel,
// one dab on each column (row) of the major axis, on the line's own row
// (column) there, rounded down.
TEST_F(BrushEngine, ALongSegmentKeepsToItsLineUpToItsEnd) {
  const struct {
    LONG x0, y0, x1, y1;
  } segments[] = {{2, 5, 242, 25}, {242, 45, 2, 30}, {5, 2, 45, 58}, {250, 58, 10, 1}, {3, 40, 253, 39}};
  for (const auto &s : segments) {
    SCOPED_TRACE(std::to_string(s.x0) + "," + std::to_string(s.y0) + " to " + std::to_string(s.x1) + "," +
                 std::to_string(s.y1));
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 1);
    Qv_DoMethod(m, Qv_SetMediaPressure, 255);
    Qv_Image *layer = Coverage(260, 60, 8);
    Line(m, nullptr, layer, QvMediaButton_Add, s.x0, s.y0, s.x1, s.y1);
    EndStroke(m, nullptr, layer);
    const LONG dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const bool along_x = std::abs(dx) >= std::abs(dy);
    const LONG length = std::abs(along_x ? dx : dy);
    LONG off_line = 0, painted = 0;
    for (LONG o = 0; o < length; ++o) {
      const LONG major = along_x ? dx : dy, minor = along_x ? dy : dx;
      const LONG at = (along_x ? s.x0 : s.y0) + (major < 0 ? -o : o);
      const LONG across = LONG(LineMinor(along_x ? s.y0 : s.x0, minor, length, o));
      off_line += layer->data_single[along_x ? across : at][along_x ? at : across] == 0;
    }
    for (LONG y = 0; y < 60; ++y)
      for (LONG x = 0; x < 260; ++x) painted += layer->data_single[y][x] != 0;
    EXPECT_EQ(off_line, 0) << "dabs left the line";
    EXPECT_EQ(painted, length);
  }
}

// A segment to a point far outside the layer (a damaged number read as
// 2^31 - 1) is stepped along only where its dabs can reach the layer: it
// paints what the same segment's dabs inside give, and ends at once.
TEST_F(BrushEngine, AFarSegmentIsClippedToTheLayerBeforeItSteps) {
  constexpr LONG kFar = 2147483647;
  const struct {
    LONG x0, y0, x1, y1;
  } segments[] = {{3, 5, kFar, 5}, {kFar, 9, 2, 9}, {4, -kFar, 4, kFar}, {-kFar + 1, -kFar + 1, kFar, kFar},
                  {5, 5, kFar, kFar / 3}};
  for (const auto &s : segments) {
    SCOPED_TRACE(std::to_string(s.x0) + "," + std::to_string(s.y0) + " to " + std::to_string(s.x1) + "," +
                 std::to_string(s.y1));
    const ULONG m = Medium();
    Qv_DoMethod(m, Qv_SetMediaSize, 3);
    Qv_DoMethod(m, Qv_SetMediaPressure, 200);
    Qv_Image *clipped = Coverage(40, 30, 8), *by_dabs = Coverage(40, 30, 8);
    Line(m, nullptr, clipped, QvMediaButton_Add, s.x0, s.y0, s.x1, s.y1);
    EndStroke(m, nullptr, clipped);
    // The same dabs, found by walking the segment's steps in 64 bits and
    // keeping those whose centre lies within the brush of the layer.
    const int64_t dx = int64_t(s.x1) - s.x0, dy = int64_t(s.y1) - s.y0;
    const bool along_x = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = along_x ? dx : dy, minor = along_x ? dy : dx, length = std::llabs(major);
    const int64_t major0 = along_x ? s.x0 : s.y0, minor0 = along_x ? s.y0 : s.x0;
    const int64_t extent = along_x ? 40 : 30;
    // Only offsets that bring the major coordinate near the layer.
    const int64_t from = major > 0 ? std::max<int64_t>(0, -5 - major0) : std::max<int64_t>(0, major0 - extent - 5);
    const int64_t to = major > 0 ? std::min(length, extent + 5 - major0) : std::min(length, major0 + 5);
    LONG dabs = 0;
    for (int64_t o = from; o < to; ++o) {
      // Step 1 for a brush of 3.
      const int64_t at = major0 + (major < 0 ? -o : o), across = LineMinor(minor0, minor, length, o);
      const int64_t x = along_x ? at : across, y = along_x ? across : at;
      if (x < -5 || x > 45 || y < -5 || y > 35) continue;
      Dab(m, nullptr, by_dabs, QvMediaButton_Add, LONG(x), LONG(y));
      ++dabs;
    }
    EndStroke(m, nullptr, by_dabs);
    EXPECT_GT(dabs, 0);
    for (LONG y = 0; y < 30; ++y)
      for (LONG x = 0; x < 40; ++x)
        ASSERT_EQ(clipped->data_single[y][x], by_dabs->data_single[y][x]) << x << "," << y;
  }
}

// A turned brush: quarter turns swap the sides exactly; any angle keeps the
// float brush the 8-bit brush's size, so float dabs read only inside it.
TEST_F(BrushEngine, TurnedBrushKeepsBothDepthsAlike) {
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSquash, 50);
  Qv_DoMethod(m, Qv_SetMediaAngle, 90);
  Qv_DoMethod(m, Qv_SetMediaSize, 41);
  Qv_RootMediaObject *part = Part(m);
  EXPECT_EQ(part->brush->width, 20u);
  EXPECT_EQ(part->brush->height, 41u);
  EXPECT_EQ(part->brush->data_single[20][10], 255);
  for (LONG angle : {30, -75, 200}) {
    Qv_DoMethod(m, Qv_SetMediaAngle, angle);
    ASSERT_NE(part->brush, nullptr);
    EXPECT_EQ(part->fbrush->width, part->brush->width) << angle;
    EXPECT_EQ(part->fbrush->height, part->brush->height) << angle;
    Qv_Image *floats = Coverage(12, 12, 32);
    for (LONG at : {0, 6, 11}) Dab(m, nullptr, floats, QvMediaButton_Add, at, at);
    EXPECT_GT(floats->fdata_single[6][6], 0.0f) << angle;
  }
}

// A brush handed over replaces (and frees) the medium's own, and is never
// freed by the medium.
TEST_F(BrushEngine, HandedOverBrushBelongsToTheCaller) {
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 5);
  const ULONG own = Qv_GetImageHandle(reinterpret_cast<Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage)));
  ASSERT_NE(own, 0u);
  Qv_Image *given = Keep(NewImage(QvImageKind_PaintLayer, 3, 3, 8));
  Qv_DoMethod(m, Qv_SetMediaBrushImage, given);
  EXPECT_FALSE(Qv_ImageFromHandle(own)) << "the medium's own brush was not freed";
  EXPECT_EQ(reinterpret_cast<Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage)), given);
  Qv_DoMethod(m, Qv_FreeMediaBrush);
  Qv_DoMethod(m, Qv_SetMediaSize, 7);  // a rebuild makes the medium's own again
  EXPECT_TRUE(Qv_ImageFromHandle(Qv_GetImageHandle(given)));
  EXPECT_NE(reinterpret_cast<Qv_Image *>(Qv_DoMethod(m, Qv_GetMediaBrushImage)), given);
}

// Strokes on two images at once keep their own last points: the smear of
// one stroke picks up only its own image's pixels from its own last dab.
TEST_F(BrushEngine, EachStrokeKeepsItsOwnLastPoint) {
  Qv_Image *layer_a = nullptr, *layer_b = nullptr;
  Qv_Image *a = ImageWithLayer(60, 20, 24, &layer_a), *b = ImageWithLayer(60, 20, 24, &layer_b);
  ASSERT_TRUE(a && b && layer_a && layer_b);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 60; ++x) {
      a->data_r[y][x] = 255, a->data_g[y][x] = x < 20 ? 0 : 255, a->data_b[y][x] = x < 20 ? 0 : 255;
      b->data_r[y][x] = b->data_g[y][x] = b->data_b[y][x] = 255;
    }
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSmearMode, 1);
  Qv_DoMethod(m, Qv_SetMediaSize, 9);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Dab(m, a, layer_a, QvMediaButton_Add, 10, 10);
  Dab(m, b, layer_b, QvMediaButton_Add, 30, 10);
  Dab(m, a, layer_a, QvMediaButton_Add, 30, 10);  // pushes a's red from (10, 10)
  EXPECT_LT(a->data_g[10][30], 100);
  EXPECT_EQ(a->data_r[10][30], 255);
  EXPECT_EQ(b->data_g[10][30], 255);
  EndStroke(m, a, layer_a);
  EndStroke(m, b, layer_b);
}

// A smudge lives in the image's own pixels until a fix commits it: a
// recomposite of the image (the next stroke's) keeps it, and rebuilding the
// layer from its history (an undo) brings back the committed picture.
TEST_F(BrushEngine, SmudgeOutlivesARecompositeAndARebuildTakesItBack) {
  Qv_Image *layer = nullptr;
  Qv_Image *image = ImageWithLayer(60, 20, 24, &layer);
  ASSERT_TRUE(image && layer && image->undo_r);
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 60; ++x)
      image->data_r[y][x] = 255, image->data_g[y][x] = x < 20 ? 0 : 255, image->data_b[y][x] = x < 20 ? 0 : 255;
  Qv_CopyImageToUndoData(image, 0, 0, 59, 19, 0, 0);
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSmearMode, 1);
  Qv_DoMethod(m, Qv_SetMediaSize, 9);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Line(m, image, layer, QvMediaButton_Add, 10, 10, 30, 10);
  Dab(m, image, layer, QvMediaButton_Add, 30, 10);
  EndStroke(m, image, layer);
  ASSERT_LT(image->data_g[10][25], 200) << "the smudge pushed no red";
  Qv_FullProcessImage(image);
  EXPECT_LT(image->data_g[10][25], 200) << "a recomposite wiped the smudge";
  Qv_RedoAllLayerActions(layer);
  EXPECT_EQ(image->data_g[10][25], 255) << "the rebuild kept the smudge";
  EXPECT_EQ(image->data_g[10][5], 0);
}

// Painting a layer of an image recomposites just the rows the stroke
// changed: the image shows the paint there and nothing else moved.
TEST_F(BrushEngine, StrokeShowsInTheImageOnlyWhereItPainted) {
  Qv_Image *layer = nullptr;
  Qv_Image *image = ImageWithLayer(200, 120, 24, &layer);
  ASSERT_TRUE(image && layer);
  std::strcpy(layer->mode_name, "Paint");
  layer->colour[0] = 250, layer->colour[1] = 10, layer->colour[2] = 20;
  Qv_FullProcessImage(image);
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 11);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  Line(m, image, layer, QvMediaButton_Add, 20, 60, 180, 60);
  EndStroke(m, image, layer);
  EXPECT_TRUE(imgtest::Eventually([&] { return image->data_r[60][100] == 250 && image->data_g[60][100] == 10; }));
  EXPECT_EQ(image->data_r[30][100], 0);
  EXPECT_EQ(image->data_r[60][195], 0);
}

// A stroke as the pointer draws it, segment by segment, each recomposited
// over its own rectangle, shows the very pixels a composite of the whole
// picture gives for it afterwards (as an undo of a later step or a redo
// makes): the soft rims, where the segments' rectangles end at any column,
// round alike.
TEST_F(BrushEngine, AStrokeShowsAsAWholeCompositeShowsIt) {
  constexpr ULONG kW = 120, kH = 60;
  Qv_Image *layer = nullptr;
  Qv_Image *image = ImageWithLayer(kW, kH, 24, &layer);
  ASSERT_TRUE(image && layer);
  for (ULONG y = 0; y < kH; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
      std::memset(plane[y], 255, kW);
  std::strcpy(layer->mode_name, "Paint");
  layer->colour[0] = 100, layer->colour[1] = 177, layer->colour[2] = 255;
  Qv_FullProcessImage(image);
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSize, 9);
  Qv_DoMethod(m, Qv_SetMediaPressure, 255);
  LONG px = 10, py = 10;
  for (LONG i = 1; i <= 10; ++i) {
    const LONG x = 10 + i * 10, y = 10 + i * 4;
    Line(m, image, layer, QvMediaButton_Add, px, py, x, y, 0);
    EndStroke(m, image, layer);
    px = x, py = y;
  }
  ASSERT_TRUE(imgtest::Eventually([&] { return image->data_r[14][20] == 100 && image->data_r[46][100] == 100; }));
  std::vector<UBYTE> live;
  for (ULONG y = 0; y < kH; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b}) live.insert(live.end(), plane[y], plane[y] + kW);
  Qv_FullProcessImage(image);
  size_t at = 0;
  for (ULONG y = 0; y < kH; ++y)
    for (UBYTE **plane : {image->data_r, image->data_g, image->data_b})
      for (ULONG x = 0; x < kW; ++x, ++at)
        ASSERT_EQ(plane[y][x], live[at]) << "at " << x << "," << y << " coverage " << int(layer->data_single[y][x]);
}

}  // namespace

namespace {

// Softening widens the brush by s on every side and keeps it centred: a
// symmetric brush gives a symmetric soft brush at both depths, and its dab
// is mirrored around the point.
TEST_F(BrushEngine, SoftBrushStaysCentred) {
  ASSERT_TRUE(HasBlur());
  const ULONG m = Medium();
  Qv_DoMethod(m, Qv_SetMediaSoftness, 4);
  Qv_DoMethod(m, Qv_SetMediaSize, 15);
  Qv_RootMediaObject *part = Part(m);
  ASSERT_TRUE(part->brush && part->fbrush);
  ASSERT_EQ(part->brush->width, 15u + 8u);
  ASSERT_EQ(part->brush->height, 15u + 8u);
  ASSERT_EQ(part->fbrush->width, part->brush->width);
  const LONG n = 23;
  LONG asymmetric = 0;
  for (LONG y = 0; y < n; ++y)
    for (LONG x = 0; x < n; ++x) {
      asymmetric += std::abs(LONG(part->brush->data_single[y][x]) - LONG(part->brush->data_single[n - 1 - y][n - 1 - x])) > 1;
      asymmetric += std::fabs(part->fbrush->fdata_single[y][x] - part->fbrush->fdata_single[n - 1 - y][x]) > 1e-4f;
    }
  EXPECT_EQ(asymmetric, 0);
  // Softer than the hard brush: the rim is no longer 0, the middle below 255.
  EXPECT_GT(part->brush->data_single[11][2], 0);
  EXPECT_LT(part->brush->data_single[11][11], 255);
  EXPECT_EQ(part->brush->data_single[0][0], 0);
  for (ULONG depth : {8u, 32u}) {
    Qv_Image *layer = Coverage(40, 40, depth);
    Dab(m, nullptr, layer, QvMediaButton_Add, 20, 20);
    for (LONG d = 1; d <= 11; ++d) {
      if (depth == 8) {
        EXPECT_EQ(layer->data_single[20][20 - d], layer->data_single[20][20 + d]) << d;
        EXPECT_EQ(layer->data_single[20 - d][20], layer->data_single[20 + d][20]) << d;
      } else {
        EXPECT_NEAR(layer->fdata_single[20][20 - d], layer->fdata_single[20][20 + d], 1e-5) << d;
        EXPECT_NEAR(layer->fdata_single[20 - d][20], layer->fdata_single[20 + d][20], 1e-5) << d;
      }
    }
  }
}

}  // namespace
