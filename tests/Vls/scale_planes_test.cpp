// Plane scalers against simple references, and scaling image records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/scale.h"
#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

// A plane whose rows are exactly w elements, each its own allocation, so a
// read or write outside the plane is caught by the address sanitizer.
template <typename T>
struct Plane {
  ULONG w, h;
  // Owns the elements of each row, which makes a Plane movable but not copyable.
  std::vector<std::unique_ptr<T[]>> rows;
  // The same rows as plain addresses, the form the scalers take. They stay valid when rows grows,
  // because only the owning pointers move, not the arrays behind them.
  std::vector<T *> ptr;
  Plane(ULONG width, ULONG height) : w(width), h(height) {
    for (ULONG y = 0; y < h; ++y) {
      // The trailing () sets the elements to zero, so a destination pixel the scaler skips reads
      // as 0 and not as a random value.
      rows.emplace_back(new T[w]());
      ptr.push_back(rows.back().get());
    }
  }
  // Takes the column first, although storage is indexed by row first.
  T &at(ULONG x, ULONG y) { return rows[y][x]; }
  T *const *p() const { return ptr.data(); }
};
using Plane8 = Plane<UBYTE>;
using PlaneF = Plane<float>;

// Repeatable noise: the state runs on from row to row, so the same size and seed give the same
// plane on each run.
Plane8 Noise(ULONG w, ULONG h, ULONG seed) {
  Plane8 p(w, h);
  ULONG s = seed;
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      // Uses bits 16 to 23 of the state, since the low bits of a power-of-two congruential
      // generator repeat after short periods.
      p.at(x, y) = UBYTE(s >> 16);
    }
  return p;
}

// Box average with every source pixel in bin floor(k x d / s) of its axis.
UBYTE BoxReference(Plane8 &src, ULONG dx, ULONG dy, ULONG dw, ULONG dh) {
  uint64_t sum = 0, n = 0;
  for (ULONG y = 0; y < src.h; ++y)
    for (ULONG x = 0; x < src.w; ++x)
      if (uint64_t(x) * dw / src.w == dx && uint64_t(y) * dh / src.h == dy) {
        sum += src.at(x, y);
        ++n;
      }
  // The mean is cut off, not rounded. A bin needs at least one source pixel or n is 0, so this
  // reference suits only destinations no larger than the source on either axis.
  return UBYTE(sum / n);
}

TEST(ScalePlane, NearestPixel) {
  Plane8 src(3, 1);
  src.at(0, 0) = 10;
  src.at(1, 0) = 20;
  src.at(2, 0) = 30;
  Plane8 dst(6, 1);
  // Sizes are passed as destination width and height, then source width and height. Column x reads
  // source column x * 3 / 6, giving 0, 0, 1, 1, 2, 2.
  ASSERT_TRUE(Qv__ScalePlane(dst.p(), src.p(), 6, 1, 3, 1, 0, nullptr));
  const UBYTE want[6] = {10, 10, 20, 20, 30, 30};
  for (ULONG x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, 0), want[x]);

  Plane8 big = Noise(13, 7, 3);
  Plane8 small(5, 3);
  ASSERT_TRUE(Qv__ScalePlane(small.p(), big.p(), 5, 3, 13, 7, 0, nullptr));
  for (ULONG y = 0; y < 3; ++y)
    for (ULONG x = 0; x < 5; ++x) EXPECT_EQ(small.at(x, y), big.at(x * 13 / 5, y * 7 / 3));

  PlaneF fsrc(4, 2), fdst(2, 4);
  for (ULONG y = 0; y < 2; ++y)
    for (ULONG x = 0; x < 4; ++x) fsrc.at(x, y) = x + 10.0f * y;
  ASSERT_TRUE(Qv__ScalePlane32f(fdst.p(), fsrc.p(), 2, 4, 4, 2, 0, nullptr));
  // Column 1 reads source column 1 * 4 / 2 = 2 and row 3 reads source row 3 * 2 / 4 = 1, so the
  // value is 2 + 10.
  EXPECT_FLOAT_EQ(fdst.at(1, 3), 12.0f);
}

// The interpolation of enlarging, one pixel at a time.
UBYTE InterpolationReference(Plane8 &src, ULONG x, ULONG y, ULONG dw, ULONG dh) {
  // For destination index i, finds the source pixel it falls in, the neighbour on the nearer side
  // and that neighbour's weight in 1/256.
  auto tap = [](ULONG i, ULONG dn, ULONG sn, LONG *own, LONG *next, LONG *weight) {
    *own = LONG(uint64_t(i) * sn / dn);
    // Signed distance from the centre of the own pixel, in 1/256. For i = 2 of 6 over 3 pixels,
    // own is 1 and f = 256 - 256 - 128 = -128: the left neighbour counts half. For i = 3, f is 0
    // and the own pixel stands alone.
    LONG f = LONG(uint64_t(i) * sn * 256 / dn) - *own * 256 - 128;
    *next = f < 0 ? *own - 1 : *own + 1;
    // At an edge the neighbour becomes the own pixel, so its weight goes back to the same value
    // instead of outside the plane.
    if (*next < 0) *next = 0;
    if (*next > LONG(sn) - 1) *next = LONG(sn) - 1;
    *weight = f < 0 ? -f : f;
  };
  LONG ix, nx, wx, iy, ny, wy;
  tap(x, dw, src.w, &ix, &nx, &wx);
  tap(y, dh, src.h, &iy, &ny, &wy);
  // Weights of the horizontal, vertical and diagonal neighbour. Each is cut off, and the own pixel
  // gets what remains of 256, so the four always add up to 256.
  LONG a = (256 - wy) * wx >> 8, b = (256 - wx) * wy >> 8, d = wy * wx >> 8;
  // Each product is shifted on its own before the sum. Shifting the total once would give results
  // up to 3 higher and break the exact comparison.
  return UBYTE(((256 - a - b - d) * src.at(ix, iy) >> 8) + (b * src.at(ix, ny) >> 8) +
               (a * src.at(nx, iy) >> 8) + (d * src.at(nx, ny) >> 8));
}

TEST(ScalePlane, SmoothEnlargingInterpolates) {
  Plane8 src(3, 1);
  src.at(0, 0) = 0;
  src.at(1, 0) = 255;
  src.at(2, 0) = 0;
  Plane8 dst(6, 1);
  ASSERT_TRUE(Qv__SmoothScalePlane(dst.p(), src.p(), 6, 1, 3, 1, 0, nullptr));
  // The single row still gets a vertical weight of 128 with itself as neighbour, so 255 enters
  // through two weights of 64: 63 + 63 = 126.
  EXPECT_EQ(dst.at(2, 0), 126);  // 0 and 255 half and half, each term shifted
  // Here the horizontal weight is 0 and the pixel is split over two vertical halves: 127 + 127 =
  // 254, not 255.
  EXPECT_EQ(dst.at(3, 0), 254);
  EXPECT_EQ(dst.at(4, 0), 126);
  for (ULONG x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, 0), InterpolationReference(src, x, 0, 6, 1));

  Plane8 noise = Noise(7, 5, 9);
  Plane8 big(17, 11);
  ASSERT_TRUE(Qv__SmoothScalePlane(big.p(), noise.p(), 17, 11, 7, 5, 0, nullptr));
  for (ULONG y = 0; y < 11; ++y)
    for (ULONG x = 0; x < 17; ++x)
      ASSERT_EQ(big.at(x, y), InterpolationReference(noise, x, y, 17, 11)) << x << "," << y;
}

TEST(ScalePlane, BoxAveragingCoversTheLastRowAndColumn) {
  Plane8 src(4, 4);
  for (ULONG y = 0; y < 4; ++y)
    for (ULONG x = 0; x < 4; ++x) src.at(x, y) = UBYTE(10 * x + 40 * y);
  // Replaces the ramp's 150, so the last box averages 600 / 4 = 150 where the plain ramp would
  // give 125.
  src.at(3, 3) = 250;
  Plane8 dst(2, 2);
  ASSERT_TRUE(Qv__SmoothScalePlane(dst.p(), src.p(), 2, 2, 4, 4, 0, nullptr));
  EXPECT_EQ(dst.at(0, 0), (0 + 10 + 40 + 50) / 4);
  EXPECT_EQ(dst.at(1, 1), (100 + 110 + 140 + 250) / 4);  // source column 3 and row 3 count

  // Odd sizes halved and other reductions against the reference.
  struct Size {
    // Both axes shrink in each case, as BoxReference requires.
    ULONG sw, sh, dw, dh;
  } sizes[] = {{5, 5, 2, 2}, {7, 3, 3, 1}, {9, 9, 4, 4}, {13, 11, 5, 4}, {31, 17, 10, 3}, {6, 6, 3, 3}};
  for (const Size &s : sizes) {
    Plane8 in = Noise(s.sw, s.sh, s.sw * 100 + s.sh);
    Plane8 out(s.dw, s.dh);
    ASSERT_TRUE(Qv__SmoothScalePlane(out.p(), in.p(), s.dw, s.dh, s.sw, s.sh, 0, nullptr));
    for (ULONG y = 0; y < s.dh; ++y)
      for (ULONG x = 0; x < s.dw; ++x)
        ASSERT_EQ(out.at(x, y), BoxReference(in, x, y, s.dw, s.dh)) << s.sw << "x" << s.sh << " " << x << "," << y;
  }
}

TEST(ScalePlane, SmoothHalvingOfAnOddSize) {
  // 5 x 3 to 2 x 1: columns {0, 1, 2} and {3, 4}, all three rows.
  Plane8 src(5, 3);
  for (ULONG y = 0; y < 3; ++y)
    for (ULONG x = 0; x < 5; ++x) src.at(x, y) = UBYTE(x * 50 + y);
  Plane8 dst(2, 1);
  ASSERT_TRUE(Qv__SmoothScalePlane(dst.p(), src.p(), 2, 1, 5, 3, 0, nullptr));
  EXPECT_EQ(dst.at(0, 0), (0 + 50 + 100) * 3 / 9 + 1);        // + the mean of rows 0, 1, 2
  // Columns 3 and 4 add up to 350 in each of three rows, and the row offsets add 2 * (0 + 1 + 2):
  // 1056 / 6 = 176.
  EXPECT_EQ(dst.at(1, 0), ((150 + 200) * 3 + 2 * 3) / 6);
  // Colour planes take the same path per channel.
  Plane8 g = Noise(5, 3, 1), b = Noise(5, 3, 2);
  Plane8 dr(2, 1), dg(2, 1), db(2, 1);
  ASSERT_TRUE(Qv__SmoothScaleRGB(dr.p(), dg.p(), db.p(), src.p(), g.p(), b.p(), 2, 1, 5, 3, 0, nullptr));
  // The red source is the plane scaled alone above, so both results must agree.
  EXPECT_EQ(dr.at(1, 0), dst.at(1, 0));
  EXPECT_EQ(dg.at(0, 0), BoxReference(g, 0, 0, 2, 1));
  EXPECT_EQ(db.at(1, 0), BoxReference(b, 1, 0, 2, 1));
}

TEST(ScalePlane, OneAxisAveragedTheOtherInterpolated) {
  // Narrower and taller: columns averaged in bins, rows interpolated in 1/64.
  Plane8 a = Noise(9, 3, 4);
  Plane8 out(4, 7);
  ASSERT_TRUE(Qv__SmoothScalePlane(out.p(), a.p(), 4, 7, 9, 3, 0, nullptr));
  for (ULONG y = 0; y < 7; ++y) {
    // Row position in 1/64 source rows, moved back half a row and held at 0. The cast comes before
    // the subtraction because the unsigned value would wrap: y = 1 gives 27 - 32 = -5, held at 0.
    // y = 2 gives 54 - 32 = 22, so 42/64 of row 0 and 22/64 of row 1.
    LONG sy = std::max<LONG>(LONG(y * 3 * 64 / 7) - 32, 0);
    ULONG iy = ULONG(sy >> 6), fy = ULONG(sy & 63), iy1 = iy + 1 < 3 ? iy + 1 : iy;
    for (ULONG x = 0; x < 4; ++x) {
      ULONG sum = 0, n = 0;
      // The nine columns fall into bins of 3, 2, 2 and 2.
      for (ULONG k = 0; k < 9; ++k)
        if (k * 4 / 9 == x) {
          // Rows are mixed and cut off per source column before averaging; averaging first could
          // differ in the last digit.
          sum += (a.at(k, iy) * (64 - fy) + a.at(k, iy1) * fy) >> 6;
          ++n;
        }
      ASSERT_EQ(out.at(x, y), sum / n) << x << "," << y;
    }
  }
  // Wider and shorter: columns interpolated, rows averaged.
  Plane8 b = Noise(3, 9, 5);
  Plane8 out2(7, 4);
  ASSERT_TRUE(Qv__SmoothScalePlane(out2.p(), b.p(), 7, 4, 3, 9, 0, nullptr));
  for (ULONG x = 0; x < 7; ++x) {
    LONG sx = std::max<LONG>(LONG(x * 3 * 64 / 7) - 32, 0);
    ULONG ix = ULONG(sx >> 6), w = ULONG(sx & 63);
    for (ULONG y = 0; y < 4; ++y) {
      ULONG sum = 0, n = 0;
      for (ULONG k = 0; k < 9; ++k)
        if (k * 4 / 9 == y) {
          // The last column has no right neighbour and counts unmixed, which equals mixing it with
          // itself.
          sum += ix + 1 < 3 ? (b.at(ix, k) * (64 - w) + b.at(ix + 1, k) * w) >> 6 : b.at(ix, k);
          ++n;
        }
      ASSERT_EQ(out2.at(x, y), sum / n) << x << "," << y;
    }
  }
}

TEST(ScalePlane, FloatIsBilinear) {
  // Half size samples every second pixel.
  PlaneF src(8, 6);
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 8; ++x) src.at(x, y) = x * 1.5f + y * 7.0f;
  PlaneF half(4, 3);
  // Positions have no half-pixel shift here: destination x lies at exactly 2x, so the fraction is
  // 0 and nothing is averaged, unlike the 8-bit reduction.
  ASSERT_TRUE(Qv__SmoothScalePlane32f(half.p(), src.p(), 4, 3, 8, 6, 0, nullptr));
  for (ULONG y = 0; y < 3; ++y)
    for (ULONG x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(half.at(x, y), src.at(2 * x, 2 * y));
  // Doubling: the midpoints between pixels, the last pixel held.
  PlaneF row(2, 1), wide(4, 1);
  row.at(0, 0) = 1.0f;
  row.at(1, 0) = 3.0f;
  ASSERT_TRUE(Qv__SmoothScalePlane32f(wide.p(), row.p(), 4, 1, 2, 1, 0, nullptr));
  // The columns lie at 0, 0.5, 1 and 1.5 in the source; the last would need a pixel to the right
  // of 3.0.
  const float want[4] = {1.0f, 2.0f, 3.0f, 3.0f};
  for (ULONG x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(wide.at(x, 0), want[x]);
  // The last destination row and column of a big enlargement stay inside.
  PlaneF small(3, 3), large(1000, 999);
  small.at(2, 2) = 5.0f;
  ASSERT_TRUE(Qv__SmoothScalePlane32f(large.p(), small.p(), 1000, 999, 3, 3, 0, nullptr));
  // Column 999 lies at 999 * 3 / 1000 = 2.997 and row 998 at about the same, both beyond the start
  // of the last source pixel, the only one that is not zero.
  EXPECT_NEAR(large.at(999, 998), 5.0f, 0.05f);
}

TEST(ScalePlane, BadArgumentsFail) {
  Plane8 a(2, 2);
  // In turn: a destination width of 0, no destination rows, and a source height of 0.
  EXPECT_FALSE(Qv__SmoothScalePlane(a.p(), a.p(), 0, 2, 2, 2, 0, nullptr));
  EXPECT_FALSE(Qv__SmoothScalePlane(nullptr, a.p(), 2, 2, 2, 2, 0, nullptr));
  EXPECT_FALSE(Qv__ScalePlane(a.p(), a.p(), 2, 2, 2, 0, 0, nullptr));
}

// ---- records ---------------------------------------------------------------

class ScaleImage : public ImageClassFixture {};

TEST_F(ScaleImage, ResizesInPlaceWithItsLayers) {
  Qv_Image *image = NewImage(QvImageKind_Image, 8, 6, 24, QvImageFlag_NoUndo);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 8));
  ASSERT_NE(layer, nullptr);
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 8; ++x) {
      image->data_r[y][x] = UBYTE(x * 20);
      image->data_g[y][x] = UBYTE(y * 30);
      image->data_b[y][x] = 7;
      layer->data_single[y][x] = UBYTE(x + y);
    }
  // The layer's offset has to shrink with the image: (4, 2) becomes (2, 1) at half size.
  layer->pos.x = 4;
  layer->pos.y = 2;
  ASSERT_TRUE(Qv__ScaleImage(image, 4, 3, QvScale_Smooth | QvScale_Layers | QvScale_Quiet));
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(layer->width, 4u);
  EXPECT_EQ(layer->height, 3u);
  EXPECT_EQ(layer->pos.x, 2);
  EXPECT_EQ(layer->pos.y, 1);
  // The layer's pixels (2, 2) to (3, 3), averaged.
  EXPECT_EQ(layer->data_single[1][1], (4 + 5 + 5 + 6) / 4);
  Qv_DisposeImageObject(image);
}

TEST_F(ScaleImage, ZeroSizeBecomesOnePixel) {
  Qv_Image *image = NewImage(QvImageKind_PaintLayer, 5, 5, 32);
  ASSERT_NE(image, nullptr);
  image->fdata_single[0][0] = 0.75f;
  // The record call raises a size of 0 to 1, whereas the plane scaler refuses a width of 0.
  // Without the smooth flag the remaining pixel is the source's corner, so 0.75 arrives unchanged.
  ASSERT_TRUE(Qv__ScaleImage(image, 0, 0, QvScale_Quiet));
  EXPECT_EQ(image->width, 1u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_FLOAT_EQ(image->fdata_single[0][0], 0.75f);
  Qv_DisposeImageObject(image);
}

TEST_F(ScaleImage, OneRecordIntoAnother) {
  Qv_Image *src = NewImage(QvImageKind_PaintLayer, 4, 4, 24);
  Qv_Image *grey = NewImage(QvImageKind_PaintLayer, 2, 2, 8);
  Qv_Image *fgrey = NewImage(QvImageKind_PaintLayer, 2, 2, 32);
  ASSERT_TRUE(src && grey && fgrey);
  for (ULONG y = 0; y < 4; ++y)
    for (ULONG x = 0; x < 4; ++x) {
      src->data_r[y][x] = 0;
      // Only green varies; red at 0 and blue at 255 would show up in the grey result if they were
      // mixed in.
      src->data_g[y][x] = UBYTE(x * 60 + y);
      src->data_b[y][x] = 255;
    }
  // With a gamma of 1 the expected float is simply the byte divided by 255.
  src->inv_gamma = 1.0f;
  ASSERT_TRUE(Qv__ScaleImageToImage(grey, src, QvScale_Smooth));
  EXPECT_EQ(grey->data_single[0][0], (0 + 60 + 1 + 61) / 4);  // the green plane
  ASSERT_TRUE(Qv__ScaleImageToImage(fgrey, src, QvScale_Smooth));
  // Source pixel (2, 2) alone, 122; a box average over its 2 x 2 block would be 152.5.
  EXPECT_FLOAT_EQ(fgrey->fdata_single[1][1], (120 + 2) / 255.0f);  // sampled, through the table
  EXPECT_FALSE(Qv__ScaleImageToImage(fgrey, src, 0));              // 24 -> 32 is smooth only
  // The opposite direction, from float grey into 24-bit colour, is refused even when smooth.
  EXPECT_FALSE(Qv__ScaleImageToImage(src, fgrey, QvScale_Smooth));
  EXPECT_FALSE(Qv__ScaleImageToImage(nullptr, src, 0));
  Qv_DisposeImageObject(src);
  Qv_DisposeImageObject(grey);
  Qv_DisposeImageObject(fgrey);
}

}  // namespace
