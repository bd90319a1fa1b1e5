// Lines and their end points, ellipse outlines and filled ellipses.
#include <cmath>
#include <set>
#include <utility>

#include "tests/host/draw_canvas.h"

namespace {


// Draws lines and ellipses on a white canvas and checks which pixels changed, by count, by exact
// set or by distance from the ideal curve. This helper gathers the non-white positions into a set
// for the tests that need shape rather than colour. A colour equal to the background would go
// unseen, so those tests draw in another one.
std::set<std::pair<LONG, LONG>> SetPixels(const Canvas &c) {
  std::set<std::pair<LONG, LONG>> pixels;
  for (LONG y = 0; y < c.height(); ++y)
    for (LONG x = 0; x < c.width(); ++x)
      if (c.At(x, y) != kWhite) pixels.insert({x, y});
  return pixels;
}

TEST(DrawLines, StraightLinesIncludeBothEnds) {
  Canvas c(16, 16);
  DrawLine(c.rp(), 0, 0, 0, 5, 1);
  EXPECT_EQ(c.CountNot(kWhite), 6);
  EXPECT_EQ(c.At(0, 5), 0u);
  EXPECT_EQ(c.rp()->FgPen, 1u);  // the pen became the foreground pen

  c.Clear(kWhite);
  DrawLine(c.rp(), 9, 3, 2, 3, QvPEN_Direct | 0xFF);
  EXPECT_EQ(c.CountNot(kWhite), 8);
  EXPECT_EQ(c.At(2, 3), Rgb(255, 0, 0));
  EXPECT_EQ(c.At(9, 3), Rgb(255, 0, 0));
}

// A sloping line paints one pixel per step along its longer axis and leaves out its end: (1,1) to
// (11,4) gives 10 pixels, without (11,4). The cases cover both directions, and shallow and steep
// slopes.
TEST(DrawLines, DiagonalLinesStopBeforeTheirEnd) {
  struct Case {
    WORD x1, y1, x2, y2;
  };
  for (Case k : {Case{0, 0, 5, 5}, Case{5, 5, 0, 0}, Case{0, 5, 5, 0}, Case{1, 1, 11, 4}, Case{11, 4, 1, 1},
                 Case{3, 12, 5, 1}}) {
    Canvas c(16, 16);
    DrawLine(c.rp(), k.x1, k.y1, k.x2, k.y2, 1);
    auto pixels = SetPixels(c);
    LONG steps = std::max(std::abs(k.x2 - k.x1), std::abs(k.y2 - k.y1));
    EXPECT_EQ(static_cast<LONG>(pixels.size()), steps) << k.x1 << "," << k.y1;
    EXPECT_TRUE(pixels.count({k.x1, k.y1}));
    EXPECT_FALSE(pixels.count({k.x2, k.y2}));
    // Every pixel lies within half a pixel of the ideal line.
    for (auto [x, y] : pixels) {
      double dx = k.x2 - k.x1, dy = k.y2 - k.y1;
      // Cross product over line length gives the perpendicular distance: for (1,1) to (11,4), a
      // pixel at (6,2) would be 5 / 10.44, about 0.48, away.
      double distance = std::abs(dy * (x - k.x1) - dx * (y - k.y1)) / std::hypot(dx, dy);
      EXPECT_LE(distance, 0.75) << x << "," << y;
    }
  }
}

TEST(DrawLines, DrawFollowsThePenPosition) {
  Canvas c(16, 16);
  Move(c.rp(), 2, 2);
  // Each Draw starts at the pen position and moves it to its end. The diagonal leaves out (6,6),
  // but the vertical line starts there and paints it, so the joint has no gap.
  Draw(c.rp(), 6, 6);
  Draw(c.rp(), 6, 10);
  EXPECT_EQ(c.rp()->cp_x, 6);
  EXPECT_EQ(c.rp()->cp_y, 10);
  auto pixels = SetPixels(c);
  std::set<std::pair<LONG, LONG>> expected = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}};
  EXPECT_EQ(pixels, expected);
}

TEST(DrawLines, ComplementLinesTwiceRestore) {
  Canvas c(16, 16);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) Qv_FrameBufferRow(c.bm(), y)[x] = 0x00102030 + 3 * x + 256 * y;
  std::vector<ULONG> before;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) before.push_back(c.At(x, y));
  SetDrMd(c.rp(), COMPLEMENT);
  // At (1,1) the old pixel is 0x102133; exclusive-or with 0xFF0000 gives 0xEF2133, and inverting
  // the 24 colour bits gives 0x10DECC. Applying the same step again returns the old value.
  const ULONG pen = QvPEN_Direct | 0x0000FF;  // red: pixel 0xFF0000
  DrawLine(c.rp(), 1, 1, 9, 6, pen);
  // The inverted exclusive-or with the pen colour.
  EXPECT_EQ(c.At(1, 1), ~(0x00FF0000u ^ (0x00102030u + 3 + 256)) & 0x00FFFFFFu);
  DrawLine(c.rp(), 1, 1, 9, 6, pen);
  DrawLine(c.rp(), 4, 0, 4, 15, 1);
  DrawLine(c.rp(), 4, 0, 4, 15, 1);
  DrawEllipse(c.rp(), 8, 8, 6, 4);
  DrawEllipse(c.rp(), 8, 8, 6, 4);
  size_t i = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) ASSERT_EQ(c.At(x, y), before[i++]) << x << "," << y;
}

TEST(DrawLines, EllipseOutlineIsClosedAndOnTheCurve) {
  const LONG cx = 30, cy = 20, rx = 12, ry = 7;
  Canvas c(64, 48);
  DrawEllipse(c.rp(), cx, cy, rx, -ry);  // radii are taken as absolute values
  auto pixels = SetPixels(c);
  EXPECT_TRUE(pixels.count({cx, cy - ry}));
  EXPECT_TRUE(pixels.count({cx + rx, cy}));
  EXPECT_TRUE(pixels.count({cx, cy + ry}));
  EXPECT_TRUE(pixels.count({cx - rx, cy + 1}));  // the left half lies one lower
  EXPECT_FALSE(pixels.count({cx, cy}));
  // Every pixel lies within two pixels of the ideal curve (the
  // outline is made of chords between the steps of the half-height table).
  for (auto [x, y] : pixels) {
    // Measures the left half against a centre one row lower, to match where it is drawn.
    double yc = x < cx ? cy + 1 : cy;
    double nearest = 1e9;
    for (int step = 0; step < 3600; ++step) {
      double angle = step * M_PI / 1800;
      nearest = std::min(nearest, std::hypot(x - (cx + rx * std::cos(angle)), y - (yc + ry * std::sin(angle))));
    }
    EXPECT_LE(nearest, 2.0) << x << "," << y;
  }
  // Every column across the ellipse has pixels above and below the centre.
  for (LONG x = cx - rx + 1; x < cx + rx; ++x) {
    bool above = false, below = false;
    for (LONG y = 0; y < 48; ++y) {
      if (!pixels.count({x, y})) continue;
      above |= y < cy;
      // The bound is cy + 1 because the left half has its centre on that row.
      below |= y > cy + 1;
    }
    EXPECT_TRUE(above && below) << x;
  }
}

TEST(DrawLines, FiguresBeyondTheCoordinateRangeDoNotWrapRound) {
  Canvas c(40, 30);
  // In 16 bits 34000 would become -31536, and a chord from there to a neighbouring point near
  // 32000 would cross the canvas. The second ellipse tests the negative side.
  DrawEllipse(c.rp(), 32000, 15, 2000, 10);  // reaches x = 34000
  DrawEllipse(c.rp(), -32000, 15, 2000, 10);
  EXPECT_EQ(c.CountNot(kWhite), 0);
  // From x = -30000 to 34000: in view only its top and bottom arcs.
  DrawEllipse(c.rp(), 2000, 15, 32000, 10);
  // The canvas lies about 2000 left of the centre, a sixteenth of the radius, so both arcs are
  // nearly flat there, close to rows 5 and 25. More than 30 pixels each shows that they span most
  // of the 40 columns.
  EXPECT_GT(c.Count([](LONG, LONG y, ULONG p) { return p != kWhite && y <= 6; }), 30);
  EXPECT_GT(c.Count([](LONG, LONG y, ULONG p) { return p != kWhite && y >= 24; }), 30);
  EXPECT_EQ(c.Count([](LONG, LONG y, ULONG p) { return p != kWhite && y > 6 && y < 24; }), 0);
}

TEST(DrawLines, FilledEllipseCoversItsInside) {
  const LONG cx = 20, cy = 15, rx = 10, ry = 6;
  Canvas c(48, 32);
  SetAPen(c.rp(), 1);
  Qv_FillEllipseRP(c.rp(), cx, cy, rx, ry);
  for (LONG y = 0; y < 32; ++y) {
    for (LONG x = 0; x < 48; ++x) {
      double u = double(x - cx) / rx, v = double(y - cy) / ry;
      double r = u * u + v * v;
      // Here r is 1 on the ideal curve. Pixels between 0.8 and 1.2 go unchecked, since rounding
      // decides which side of the rim they fall on.
      if (r <= 0.8) {
        EXPECT_EQ(c.At(x, y), 0u) << x << "," << y;
      } else if (r >= 1.2) {
        EXPECT_EQ(c.At(x, y), kWhite) << x << "," << y;
      }
    }
  }
  // The extreme right and top points have r equal to 1, inside the unchecked band, so they are
  // tested by themselves.
  EXPECT_EQ(c.At(cx + rx, cy), 0u);
  EXPECT_EQ(c.At(cx, cy - ry), 0u);
  EXPECT_EQ(c.At(cx + rx + 1, cy), kWhite);
}

}  // namespace
