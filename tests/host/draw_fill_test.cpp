// Pens, fills, single pixels, the hatched fill, damage and clipping.
#include "tests/host/draw_canvas.h"

namespace {

// Paints on small canvases and reads the frame buffer back pixel by pixel, comparing with
// hand-made colours or a computed inside test, so that stray pixels show as well as missing ones.
// Pens carry colours as 0x00BBGGRR, while the pixels read back are 0x00RRGGBB. The clipping tests
// share a fixture that ties a layer to the canvas; the clip in force carries over from one step to
// the next, so the order of their calls matters.
constexpr ULONG kRedPen = QvPEN_Direct | 0x0000FF;  // 0x00BBGGRR: red

TEST(DrawPens, DirectAndIndexedPensGiveTheirColours) {
  Canvas c(8, 8);
  SetAPen(c.rp(), kRedPen);
  WritePixel(c.rp(), 0, 0);
  SetAPen(c.rp(), QvPEN_Direct | 0x332211);
  WritePixel(c.rp(), 1, 0);
  SetAPen(c.rp(), 3);  // 0x643C3C in the host colour table
  WritePixel(c.rp(), 2, 0);
  SetAPen(c.rp(), 1);
  WritePixel(c.rp(), 3, 0);
  EXPECT_EQ(c.At(0, 0), Rgb(0xFF, 0, 0));
  EXPECT_EQ(c.At(1, 0), Rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(c.At(2, 0), Rgb(0x3C, 0x3C, 0x64));
  EXPECT_EQ(c.At(3, 0), 0u);
  EXPECT_EQ(ReadRGBPixel(c.rp(), 1, 0), 0x332211u);
  EXPECT_EQ(ReadRGBPixel(c.rp(), 100, 0), 0u);

  // A rast port with its own table reads index pens from it.
  ULONG table[256] = {};
  table[5] = 0x00030201;
  c.rp()->ColorTable = table;
  SetAPen(c.rp(), 5);
  WritePixel(c.rp(), 4, 0);
  EXPECT_EQ(c.At(4, 0), Rgb(1, 2, 3));
}

TEST(DrawPens, ObtainBestPenAndGetRGB32) {
  // The top byte of each 32-bit component is kept and packed with red lowest: 0xFF, 0x80 and 0x01
  // give 0x0180FF in the lower three bytes.
  EXPECT_EQ(static_cast<ULONG>(ObtainBestPen(nullptr, 0xFF000000, 0x80000000, 0x01000000)), 0x020180FFu);
  EXPECT_EQ(static_cast<ULONG>(ObtainBestPen(nullptr, 0x12345678, 0, 0xFFFFFFFF, 0x80000000, 5, 0)), 0x02FF0012u);
  ULONG rgb[3];
  // Entry 3 is 0x643C3C, so red and green are 0x3C and blue is 0x64, each moved to the top byte of
  // its own word.
  GetRGB32(nullptr, 3, 1, rgb);
  EXPECT_EQ(rgb[0], 0x3C000000u);
  EXPECT_EQ(rgb[1], 0x3C000000u);
  EXPECT_EQ(rgb[2], 0x64000000u);
  GetRGB32(nullptr, 2, 1, rgb);
  EXPECT_EQ(rgb[0], 0xFF000000u);
}

TEST(DrawPens, ModesAndPenPosition) {
  RastPort rp;
  InitRastPort(&rp);
  EXPECT_EQ(GetDrMd(&rp), 1u);
  SetDrMd(&rp, 0x102);  // only the low byte is kept
  EXPECT_EQ(GetDrMd(&rp), 2u);
  SetABPenDrMd(&rp, 7, 8, 0);
  EXPECT_EQ(rp.FgPen, 7u);
  EXPECT_EQ(rp.BgPen, 8u);
  EXPECT_EQ(GetDrMd(&rp), 0u);
  Move(&rp, -3, 9);
  EXPECT_EQ(rp.cp_x, -3);
  EXPECT_EQ(rp.cp_y, 9);
}

// Both corners belong to the fill, so 5 to 10 covers six columns and six rows, 36 pixels,
// whichever corner is given first.
TEST(DrawFill, RectFillTakesCornersInAnyOrder) {
  Canvas a(20, 20), b(20, 20);
  SetAPen(a.rp(), kRedPen);
  SetAPen(b.rp(), kRedPen);
  RectFill(a.rp(), 10, 10, 5, 5);
  RectFill(b.rp(), 5, 5, 10, 10);
  const ULONG red = Rgb(255, 0, 0);
  for (LONG y = 0; y < 20; ++y) {
    for (LONG x = 0; x < 20; ++x) {
      bool inside = x >= 5 && x <= 10 && y >= 5 && y <= 10;
      ASSERT_EQ(a.At(x, y), inside ? red : kWhite) << x << "," << y;
      ASSERT_EQ(b.At(x, y), a.At(x, y));
    }
  }
  EXPECT_EQ(a.CountNot(kWhite), 36);
}

TEST(DrawFill, ComplementInvertsAndTwiceRestores) {
  Canvas c(16, 16);
  for (LONG x = 0; x < 16; ++x) Qv_FrameBufferRow(c.bm(), 3)[x] = 0x00123456 + x;
  SetDrMd(c.rp(), COMPLEMENT);
  WritePixel(c.rp(), 4, 3);
  // Subtracting from 0x00FFFFFF flips the 24 colour bits and keeps the top byte 0: 0x12345A
  // becomes 0xEDCBA5.
  EXPECT_EQ(c.At(4, 3), 0x00FFFFFFu - (0x00123456u + 4));
  WritePixel(c.rp(), 4, 3);
  EXPECT_EQ(c.At(4, 3), 0x00123456u + 4);

  RectFill(c.rp(), 0, 0, 15, 15);
  EXPECT_EQ(c.At(0, 0), 0u);
  EXPECT_EQ(c.At(7, 3), 0x00FFFFFFu - (0x00123456u + 7));
  RectFill(c.rp(), 15, 15, 0, 0);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(7, 3), 0x00123456u + 7);
}

TEST(DrawFill, FillPixelArrayTakesAColourWord) {
  Canvas c(10, 10);
  EXPECT_EQ(FillPixelArray(c.rp(), 2, 3, 4, 2, 0x00FF8000), 8u);  // blue ff, green 80, red 00
  EXPECT_EQ(c.At(2, 3), Rgb(0, 0x80, 0xFF));
  EXPECT_EQ(c.At(5, 4), Rgb(0, 0x80, 0xFF));
  EXPECT_EQ(c.At(6, 4), kWhite);
  EXPECT_EQ(c.At(5, 5), kWhite);
  EXPECT_EQ(c.CountNot(kWhite), 8);
  EXPECT_EQ(FillPixelArray(nullptr, 0, 0, 4, 4, 0), 0u);
  // Partly outside the frame buffer: clipped, never written out of bounds.
  EXPECT_EQ(FillPixelArray(c.rp(), -5, 8, 20, 20, 0), 400u);
  // The 400 counts the requested 20 x 20 pixels, although just columns 0 to 9 of rows 8 and 9 lie
  // on the canvas.
  EXPECT_EQ(c.At(0, 9), 0u);
  EXPECT_EQ(c.At(9, 8), 0u);
}

TEST(DrawFill, HatchedFillIsACheckerOfBothPens) {
  Canvas c(12, 12);
  SetAPen(c.rp(), 1);  // black
  SetBPen(c.rp(), kRedPen);
  Qv_FillHatchedRectangle(c.rp(), 3, 2, 8, 6);
  for (LONG y = 0; y < 12; ++y) {
    for (LONG x = 0; x < 12; ++x) {
      ULONG expected = kWhite;
      // Parity comes from canvas coordinates, not from the corner of the box: (3,2) sums to 5 and
      // takes the background pen, (4,2) the foreground pen.
      if (x >= 3 && x <= 8 && y >= 2 && y <= 6) expected = (x + y) % 2 == 0 ? 0u : Rgb(255, 0, 0);
      ASSERT_EQ(c.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(DrawFill, DamageCoversWhatWasDrawn) {
  Canvas c(40, 40);
  Rectangle damage;
  EXPECT_FALSE(Qv_TakeDamage(c.rp(), &damage));
  RectFill(c.rp(), 5, 6, 7, 8);
  WritePixel(c.rp(), 30, 2);
  RectFill(c.rp(), -10, -10, -5, -5);  // outside: adds nothing
  // Damage is a single box with inclusive maxima: (5,6)-(7,8) and the pixel (30,2) join to
  // (5,2)-(30,8). Taking it also empties it, which the second call below relies on.
  ASSERT_TRUE(Qv_TakeDamage(c.rp(), &damage));
  EXPECT_EQ(damage.MinX, 5);
  EXPECT_EQ(damage.MinY, 2);
  EXPECT_EQ(damage.MaxX, 30);
  EXPECT_EQ(damage.MaxY, 8);
  EXPECT_FALSE(Qv_TakeDamage(c.rp(), &damage));

  // Static, so that the lambda can reach the counter without a capture.
  static int flushed;
  flushed = 0;  // statics outlive one run of a repeated test
  c.rp()->Flush = [](RastPort *) { ++flushed; };
  Qv_FlushRastPort(c.rp());
  EXPECT_EQ(flushed, 0);  // nothing pending
  WritePixel(c.rp(), 1, 1);
  Qv_FlushRastPort(c.rp());
  EXPECT_EQ(flushed, 1);
}

// Links canvas and layer both ways, because drawing calls are given the rast port and clip calls
// the layer.
class DrawClip : public ::testing::Test {
 protected:
  DrawClip() : canvas(32, 32) {
    layer.rp = canvas.rp();
    canvas.rp()->Layer = &layer;
    SetAPen(canvas.rp(), 1);
  }
  // Fills everything and answers whether exactly [x0, x1) x [y0, y1) changed.
  ::testing::AssertionResult FillShows(LONG x0, LONG y0, LONG x1, LONG y1) {
    // Clear writes the frame buffer directly, past any clip, so black left by an earlier call
    // cannot count as drawn by this one.
    canvas.Clear(Rgb(255, 255, 255));
    RectFill(canvas.rp(), 0, 0, 31, 31);
    for (LONG y = 0; y < 32; ++y) {
      for (LONG x = 0; x < 32; ++x) {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        if ((canvas.At(x, y) == 0) != inside) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
      }
    }
    return ::testing::AssertionSuccess();
  }
  Canvas canvas;
  Layer layer{};
};

TEST_F(DrawClip, RegionBoundsClipUpToButNotIncludingTheMaxima) {
  Region *region = NewRegion();
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->bounds.MaxX, 0);
  // Opens the bounds wide first, because OrRectRegion keeps the overlap: a rectangle can narrow
  // the bounds but not widen them.
  ClearRegion(region);
  EXPECT_EQ(region->bounds.MaxX, 32767);
  Rectangle r{4, 6, 20, 12};
  EXPECT_EQ(OrRectRegion(region, &r), 1);
  Rectangle r2{10, 2, 25, 30};
  OrRectRegion(region, &r2);  // narrows to (10,6)-(20,12)
  EXPECT_EQ(region->bounds.MinX, 10);
  EXPECT_EQ(region->bounds.MinY, 6);
  EXPECT_EQ(region->bounds.MaxX, 20);
  EXPECT_EQ(region->bounds.MaxY, 12);

  EXPECT_EQ(InstallClipRegion(&layer, region), nullptr);
  EXPECT_TRUE(FillShows(10, 6, 20, 12));

  // A second region narrows the clip in force.
  Region *other = NewRegion();
  ClearRegion(other);
  Rectangle r3{0, 8, 15, 31};
  OrRectRegion(other, &r3);
  // The clip was not reset, so it becomes the overlap of (10,6)-(20,12) and (0,8)-(15,31), which
  // is (10,8)-(15,12).
  InstallClipRegion(&layer, other);
  EXPECT_TRUE(FillShows(10, 8, 15, 12));

  InstallClipRegion(&layer, nullptr);
  EXPECT_TRUE(FillShows(0, 0, 32, 32));
  DisposeRegion(region);
  DisposeRegion(other);
  DisposeRegion(nullptr);
}

TEST_F(DrawClip, RefreshRectangleLimitsDrawingWhileRefreshing) {
  Rectangle refresh{2, 3, 12, 9};
  Qv_SetRefreshRectangle(&layer, &refresh);
  Qv_BeginLayerRefresh(&layer);
  // During a refresh a null region falls back to the refresh rectangle instead of the whole
  // canvas.
  InstallClipRegion(&layer, nullptr);
  EXPECT_TRUE(FillShows(2, 3, 12, 9));

  Region *region = NewRegion();
  ClearRegion(region);
  Rectangle r{8, 0, 31, 31};
  OrRectRegion(region, &r);
  // Starts again from the refresh rectangle (2,3)-(12,9), which the region then narrows to
  // (8,3)-(12,9).
  InstallClipRegion(&layer, nullptr);
  InstallClipRegion(&layer, region);
  EXPECT_TRUE(FillShows(8, 3, 12, 9));

  Qv_EndLayerRefresh(&layer);
  EXPECT_EQ(layer.Refreshing, 0u);
  EXPECT_EQ(layer.RefreshRect.MinX, 32767);
  EXPECT_EQ(layer.RefreshRect.MaxX, 0);
  // With the refresh ended, a null region lifts the limit altogether.
  InstallClipRegion(&layer, nullptr);
  EXPECT_TRUE(FillShows(0, 0, 32, 32));
  DisposeRegion(region);
}

}  // namespace
