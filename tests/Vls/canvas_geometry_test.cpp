// Crop, rotation and shear of records of every depth, compared with a
// plain per-pixel reference written here from the definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

// A channel value that differs for every pixel and channel.
double Pattern(LONG x, LONG y, int c) { return double((x * 7 + y * 13 + c * 50) % 251 + 1); }

// One picture as plain numbers: channel c of (x, y) at [(c * h + y) * w + x].
struct Picture {
  LONG w = 0, h = 0;
  int channels = 1;
  std::vector<double> v;
  double &At(int c, LONG x, LONG y) { return v[size_t((c * h + y) * w + x)]; }
  double At(int c, LONG x, LONG y) const { return v[size_t((c * h + y) * w + x)]; }
};

int ChannelsOf(ULONG depth) { return depth == 24 || depth == 96 ? 3 : 1; }
bool IsFloat(ULONG depth) { return depth == 32 || depth == 96; }

template <class T>
T **Channel(const Qv_PlaneSet<T> &p, ULONG depth, int c) {
  if (ChannelsOf(depth) == 1) return p.single;
  return c == 0 ? p.r : c == 1 ? p.g : p.b;
}

// Writes the pattern into both the data and the committed planes.
void Fill(Qv_Image *image) {
  const int n = ChannelsOf(image->depth);
  for (int c = 0; c < n; ++c)
    for (LONG y = 0; y < LONG(image->height); ++y)
      for (LONG x = 0; x < LONG(image->width); ++x) {
        const double v = Pattern(x, y, c);
        if (IsFloat(image->depth)) {
          for (auto set : {Qv_DataPlanes<float>(*image), Qv_UndoPlanes<float>(*image)})
            if (float **rows = Channel(set, image->depth, c)) rows[y][x] = float(v / 256.0);
        } else {
          for (auto set : {Qv_DataPlanes<UBYTE>(*image), Qv_UndoPlanes<UBYTE>(*image)})
            if (UBYTE **rows = Channel(set, image->depth, c)) rows[y][x] = UBYTE(v);
        }
      }
}

Picture Read(const Qv_Image *image) {
  Picture p{LONG(image->width), LONG(image->height), ChannelsOf(image->depth), {}};
  p.v.resize(size_t(p.channels * p.w * p.h));
  for (int c = 0; c < p.channels; ++c)
    for (LONG y = 0; y < p.h; ++y)
      for (LONG x = 0; x < p.w; ++x)
        p.At(c, x, y) = IsFloat(image->depth) ? Channel(Qv_DataPlanes<float>(*image), image->depth, c)[y][x] * 256.0
                                              : Channel(Qv_DataPlanes<UBYTE>(*image), image->depth, c)[y][x];
  return p;
}

Picture Source(LONG w, LONG h, int channels) {
  Picture p{w, h, channels, std::vector<double>(size_t(channels * w * h))};
  for (int c = 0; c < channels; ++c)
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) p.At(c, x, y) = Pattern(x, y, c);
  return p;
}

void ExpectSame(const Picture &got, const Picture &want, double tolerance, const char *what) {
  ASSERT_EQ(got.w, want.w) << what;
  ASSERT_EQ(got.h, want.h) << what;
  LONG bad = 0;
  for (int c = 0; c < want.channels; ++c)
    for (LONG y = 0; y < want.h; ++y)
      for (LONG x = 0; x < want.w; ++x)
        if (std::fabs(got.At(c, x, y) - want.At(c, x, y)) > tolerance && bad++ < 5)
          ADD_FAILURE() << what << " channel " << c << " at " << x << "," << y << ": " << got.At(c, x, y)
                        << " want " << want.At(c, x, y);
  EXPECT_EQ(bad, 0) << what;
}

// The rotation written from its definition: cos and sin of the angle in
// 1/1024, the destination pixel mapped back around the source centre.
Picture ReferenceRotate(const Picture &src, LONG angle, bool smooth, bool is_float) {
  LONG turns = ((angle % 36000) + 36000) % 36000;
  if (turns % 9000 == 0) {
    // Quarter and half turns: exact moves (counter-clockwise as shown).
    turns /= 9000;
    const bool swap = turns % 2 == 1;
    Picture out{swap ? src.h : src.w, swap ? src.w : src.h, src.channels, {}};
    out.v.resize(src.v.size());
    for (int c = 0; c < src.channels; ++c)
      for (LONG y = 0; y < out.h; ++y)
        for (LONG x = 0; x < out.w; ++x) {
          const LONG sx = turns == 0 ? x : turns == 1 ? src.w - 1 - y : turns == 2 ? src.w - 1 - x : y;
          const LONG sy = turns == 0 ? y : turns == 1 ? x : turns == 2 ? src.h - 1 - y : src.h - 1 - x;
          out.At(c, x, y) = src.At(c, sx, sy);
        }
    return out;
  }
  const int64_t p = int64_t(std::sin((90.0 - angle / 100.0) * M_PI / 180.0) * 1024.0);
  const int64_t q = int64_t(std::cos((90.0 - angle / 100.0) * M_PI / 180.0) * 1024.0);
  const int64_t cx = src.w / 2, cy = src.h / 2;
  auto turn = [&](int64_t x, int64_t y, int64_t *ox, int64_t *oy) {
    *ox = (((x - cx) * p - (y - cy) * q) >> 10) + cx;
    *oy = (((y - cy) * p + (x - cx) * q) >> 10) + cy;
  };
  int64_t xs[4], ys[4];
  turn(0, 0, &xs[0], &ys[0]);
  turn(src.w, 0, &xs[1], &ys[1]);
  turn(src.w, src.h, &xs[2], &ys[2]);
  turn(0, src.h, &xs[3], &ys[3]);
  int64_t minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
  for (int i = 1; i < 4; ++i)
    minx = std::min(minx, xs[i]), maxx = std::max(maxx, xs[i]), miny = std::min(miny, ys[i]), maxy = std::max(maxy, ys[i]);
  LONG a = 9000 - angle;
  while (a < 0) a += 36000;
  const LONG k = ((a / 100) % 360) / 90;
  Picture out{LONG(maxx - minx) + (smooth ? 2 : 0), LONG(maxy - miny) + (smooth ? 2 : 0), src.channels, {}};
  if (k == 0 || k == 3) miny += 1;
  if (k == 2 || k == 3) minx += 1;
  if (smooth) minx -= 1, miny -= 1;
  out.v.assign(size_t(out.channels * out.w * out.h), 0.0);
  for (int c = 0; c < src.channels; ++c)
    for (LONG y = 0; y < out.h; ++y)
      for (LONG x = 0; x < out.w; ++x) {
        if (!smooth) {
          const int64_t dx = x + minx - cx, dy = y + miny - cy;
          const int64_t sx = ((dx * p - dy * q) >> 10) + cx, sy = ((dy * p + dx * q) >> 10) + cy;
          if (sx >= 0 && sy >= 0 && sx < src.w && sy < src.h) out.At(c, x, y) = src.At(c, LONG(sx), LONG(sy));
          continue;
        }
        double sum = 0;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) {
            const int64_t dx = 4 * (x + minx - cx) + i, dy = 4 * (y + miny - cy) + j;
            const int64_t sx = (((dx * p - dy * q) >> 10) + 4 * cx) >> 2, sy = (((dy * p + dx * q) >> 10) + 4 * cy) >> 2;
            if (sx >= 0 && sy >= 0 && sx < src.w && sy < src.h) sum += src.At(c, LONG(sx), LONG(sy));
          }
        out.At(c, x, y) = is_float ? sum / 16.0 : double(LONG(sum) >> 4);
      }
  return out;
}

Picture ReferenceShear(const Picture &src, LONG dx, LONG dy) {
  const LONG adx = std::abs(dx), ady = std::abs(dy);
  Picture out{src.w + adx, src.h + ady, src.channels, {}};
  out.v.assign(size_t(out.channels * out.w * out.h), 0.0);
  for (int c = 0; c < src.channels; ++c)
    for (LONG y = 0; y < out.h; ++y)
      for (LONG x = 0; x < out.w; ++x) {
        const LONG sx = dx < 0 ? x - y * adx / out.h : x + y * adx / out.h - adx;
        const LONG sy = dy < 0 ? y - x * ady / out.w : y + x * ady / out.w - dy;
        if (sx >= 0 && sy >= 0 && sx < src.w && sy < src.h) out.At(c, x, y) = src.At(c, sx, sy);
      }
  return out;
}

class CanvasGeometry : public ImageClassFixture {
 protected:
  // A paint layer (kind 1) record of the depth: no image thread, and no
  // layers to recomposite, so the data planes are exactly what was turned.
  Qv_Image *Layer(ULONG w, ULONG h, ULONG depth) {
    Qv_Image *layer = NewImage(QvImageKind_PaintLayer, w, h, depth);
    if (layer) Fill(layer);
    return layer;
  }
};

// Every depth, quarter and half turns, free angles with and without
// smoothing, against the reference.
TEST_F(CanvasGeometry, RotationMatchesTheReferenceAtEveryDepth) {
  const struct {
    LONG angle;
    ULONG flags;
  } turns[] = {{9000, 0}, {-9000, 0}, {18000, 0}, {27000, 0}, {0, 0}, {700, 0}, {-3350, 0}, {4500, 1}, {700, 1}, {13000, 1}};
  for (ULONG depth : {8u, 24u, 32u, 96u}) {
    for (const auto &turn : turns) {
      Qv_Image *layer = Layer(37, 22, depth);
      ASSERT_NE(layer, nullptr);
      const Picture src = Source(37, 22, ChannelsOf(depth));
      ASSERT_EQ(Qv__RotateImage(layer, turn.angle, turn.flags | QvRotate_NoProgress), 1u);
      const bool smooth = turn.flags & 1 && turn.angle % 9000 != 0;
      const std::string what = "depth " + std::to_string(depth) + " angle " + std::to_string(turn.angle) +
                               (smooth ? " smooth" : "");
      ExpectSame(Read(layer), ReferenceRotate(src, turn.angle, smooth, IsFloat(depth)), IsFloat(depth) ? 1e-3 : 0,
                 what.c_str());
      Qv_DisposeImageObject(layer);
    }
  }
}

// Corner pixels of the exact turns, as a user sees them.
TEST_F(CanvasGeometry, QuarterTurnsPutTheRightCornerTopLeft) {
  const struct {
    LONG angle, w, h, src_x, src_y;
  } cases[] = {{9000, 100, 200, 199, 0}, {-9000, 100, 200, 0, 99}, {18000, 200, 100, 199, 99}};
  for (const auto &k : cases) {
    Qv_Image *layer = Layer(200, 100, 8);
    ASSERT_EQ(Qv__RotateImage(layer, k.angle, QvRotate_NoProgress | QvRotate_Smooth), 1u);
    EXPECT_EQ(LONG(layer->width), k.w) << k.angle;
    EXPECT_EQ(LONG(layer->height), k.h) << k.angle;
    EXPECT_EQ(layer->data_single[0][0], UBYTE(Pattern(k.src_x, k.src_y, 0))) << k.angle;
    Qv_DisposeImageObject(layer);
  }
}

// 45 degrees smooth: two pixels more each way than without, black corners,
// and the picture's middle stays in the middle.
TEST_F(CanvasGeometry, SmoothTurnGrowsTheCanvasByTwo) {
  Qv_Image *plain = Layer(60, 40, 8), *smooth = Layer(60, 40, 8);
  for (Qv_Image *layer : {plain, smooth})
    for (LONG y = 0; y < 40; ++y)
      for (LONG x = 0; x < 60; ++x) layer->data_single[y][x] = 200;
  ASSERT_EQ(Qv__RotateImage(plain, 4500, QvRotate_NoProgress), 1u);
  ASSERT_EQ(Qv__RotateImage(smooth, 4500, QvRotate_NoProgress | QvRotate_Smooth), 1u);
  EXPECT_EQ(smooth->width, plain->width + 2);
  EXPECT_EQ(smooth->height, plain->height + 2);
  const LONG w = LONG(smooth->width), h = LONG(smooth->height);
  EXPECT_EQ(smooth->data_single[0][0], 0);
  EXPECT_EQ(smooth->data_single[0][w - 1], 0);
  EXPECT_EQ(smooth->data_single[h - 1][0], 0);
  EXPECT_EQ(smooth->data_single[h - 1][w - 1], 0);
  EXPECT_EQ(smooth->data_single[h / 2][w / 2], 200);
  // Symmetric picture, symmetric result within a pixel of rounding.
  LONG left = 0, right = 0;
  for (LONG x = 0; x < w; ++x) left += smooth->data_single[h / 2][x] * (x < w / 2), right += smooth->data_single[h / 2][x] * (x >= w - w / 2);
  EXPECT_NEAR(double(left), double(right), 2 * 200.0);
  Qv_DisposeImageObject(plain);
  Qv_DisposeImageObject(smooth);
}

// An image with a paint layer turns with its layer (flag 4); the image's
// committed pixels and the layer's coverage both follow the reference.
TEST_F(CanvasGeometry, LayersTurnWithTheImage) {
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = NewImage(QvImageKind_Image, 30, 20, depth);
    ASSERT_NE(image, nullptr);
    auto *layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 30, 20, depth == 24 ? 8 : 32));
    ASSERT_NE(layer, nullptr);
    Fill(image);
    Fill(layer);
    ASSERT_EQ(Qv__RotateImage(image, 9000, QvRotate_NoProgress | QvRotate_Layers), 1u);
    EXPECT_EQ(image->width, 20u);
    EXPECT_EQ(layer->width, 20u);
    EXPECT_EQ(layer->height, 30u);
    ExpectSame(Read(layer), ReferenceRotate(Source(30, 20, 1), 9000, false, depth == 96), 1e-3, "layer");
    // The committed pixels of the image turned as well.
    const Picture want = ReferenceRotate(Source(30, 20, 3), 9000, false, depth == 96);
    if (depth == 24)
      EXPECT_EQ(image->undo_g[5][7], UBYTE(want.At(1, 7, 5)));
    else
      EXPECT_NEAR(image->fundo_g[5][7] * 256.0, want.At(1, 7, 5), 1e-3);
    Qv_DisposeImageObject(image);
  }
}

// Crop and added space with a fill colour: the old pixels land at (L, T),
// the borders take the colour, paint layers get the canvas too and image
// layers move.
TEST_F(CanvasGeometry, CropKeepsPixelsAndFillsAddedBorders) {
  Qv_Image *image = NewImage(QvImageKind_Image, 20, 10, 24);
  ASSERT_NE(image, nullptr);
  auto *paint = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 20, 10, 8));
  ASSERT_NE(paint, nullptr);
  Fill(image);
  Fill(paint);
  const ULONG colour = 0x00302010;  // 0x00BBGGRR
  ASSERT_EQ(Qv__CropImage(image, -3, -2, 30, 16, colour), 1u);
  EXPECT_EQ(image->width, 30u);
  EXPECT_EQ(image->height, 16u);
  EXPECT_EQ(paint->width, 30u);
  EXPECT_EQ(paint->height, 16u);
  EXPECT_EQ(image->undo_r[2 + 4][3 + 5], UBYTE(Pattern(5, 4, 0)));
  EXPECT_EQ(paint->data_single[2 + 4][3 + 5], UBYTE(Pattern(5, 4, 0)));
  const LONG border[][2] = {{0, 0}, {2, 8}, {29, 5}, {10, 15}, {10, 1}};
  for (const auto &b : border) {
    EXPECT_EQ(image->undo_r[b[1]][b[0]], 0x10) << b[0] << "," << b[1];
    EXPECT_EQ(image->undo_b[b[1]][b[0]], 0x30) << b[0] << "," << b[1];
    EXPECT_EQ(paint->data_single[b[1]][b[0]], 0) << b[0] << "," << b[1];
  }
  // A crop inside the picture.
  ASSERT_EQ(Qv__CropImage(image, 8, 6, 4, 3, 0), 1u);
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->undo_g[0][0], UBYTE(Pattern(5, 4, 1)));
  EXPECT_EQ(paint->data_single[2][3], UBYTE(Pattern(8, 6, 0)));
  Qv_DisposeImageObject(image);
}

// Shear of grey, colour and float records keeps their pixels.
TEST_F(CanvasGeometry, ShearMatchesTheReferenceAtEveryDepth) {
  const LONG shears[][2] = {{0, 0}, {5, 0}, {-4, 3}, {3, -6}, {0, -2}};
  for (ULONG depth : {8u, 24u, 32u, 96u}) {
    for (const auto &s : shears) {
      Qv_Image *layer = Layer(25, 18, depth);
      ASSERT_EQ(Qv__ShearImage(layer, s[0], s[1]), 1u);
      const std::string what = "depth " + std::to_string(depth) + " shear " + std::to_string(s[0]) + "," + std::to_string(s[1]);
      ExpectSame(Read(layer), ReferenceShear(Source(25, 18, ChannelsOf(depth)), s[0], s[1]), 1e-3, what.c_str());
      Qv_DisposeImageObject(layer);
    }
  }
}

// A size that cannot be had: each operation answers 0 and the image keeps
// its size and pixels, and its layers still composite into it.
TEST_F(CanvasGeometry, FailedResizeLeavesTheImageWholeAndCompositing) {
  Qv_Image *image = NewImage(QvImageKind_Image, 16, 12, 24);
  ASSERT_NE(image, nullptr);
  auto *paint = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 12, 8));
  ASSERT_NE(paint, nullptr);
  Fill(image);
  Qv_FullProcessImage(image);
  const Picture before = Read(image);
  const LONG huge = LONG(QV_IMAGE_MAX_SIDE) + 10;
  EXPECT_EQ(Qv__CropImage(image, 0, 0, huge, 12, 0), 0u);
  EXPECT_EQ(Qv__ShearImage(image, huge, 0), 0u);
  ExpectSame(Read(image), before, 0, "after the failed calls");
  EXPECT_EQ(paint->width, 16u);

  // A tall, thin picture whose turned canvas is too large for a plane.
  Qv_Image *thin = NewImage(QvImageKind_Image, 1, 200000, 8);
  ASSERT_NE(thin, nullptr);
  thin->undo_single[100][0] = 77;
  EXPECT_EQ(Qv__RotateImage(thin, 4500, QvRotate_NoProgress), 0u);
  EXPECT_EQ(thin->width, 1u);
  EXPECT_EQ(thin->height, 200000u);
  EXPECT_EQ(thin->undo_single[100][0], 77);
  Qv_DisposeImageObject(thin);

  // Still compositing: paint on the layer shows in the image.
  std::strcpy(paint->mode_name, "Paint");
  paint->colour[0] = 250, paint->colour[1] = 1, paint->colour[2] = 2;
  paint->data_single[4][5] = 255;
  Qv_ModifiedLayer(paint, 5, 4, 5, 4);
  Qv_ProcessImage(image, 0, 0, 15, 11);
  EXPECT_EQ(image->data_r[4][5], 250);
  EXPECT_EQ(image->data_r[4][6], UBYTE(Pattern(6, 4, 0)));
  Qv_DisposeImageObject(image);
}

}  // namespace
