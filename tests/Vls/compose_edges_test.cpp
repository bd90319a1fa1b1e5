// The compositors at the edges: layers reaching past the image, rectangles
// beyond it, invisible layers, the stop layer, preview rows, and the
// mixing lines' blocks and tails.
#include <random>

#include "Vls/compose_scene.h"
#include "Vls/lib/record/imagepos.h"

namespace composetest {
namespace {

using ComposeEdges = ComposeFixture;

Qv_Image *PaintedLayer(Qv_Image *image, ULONG w, ULONG h, UBYTE red) {
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 8));
  if (!layer) return nullptr;
  std::strcpy(layer->mode_name, "Paint");
  layer->colour[0] = red;
  layer->fcolour[0] = float(red) / 255.0f;
  for (ULONG y = 0; y < h; ++y)
    for (ULONG x = 0; x < w; ++x) {
      if (layer->depth == 32)
        layer->fdata_single[y][x] = 1.0f;
      else
        layer->data_single[y][x] = 255;
    }
  Qv_ModifiedLayer(layer, 0, 0, LONG(w) - 1, LONG(h) - 1);
  return layer;
}

// A layer hanging over every side of the image is clipped to it, in both
// depths; only the rows and columns asked for change.
TEST_F(ComposeEdges, LayerOverhangingEverySide) {
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = Background(depth, 21, 9);
    ASSERT_NE(image, nullptr);
    Qv_Image *layer = PaintedLayer(image, 30, 14, 200);
    ASSERT_NE(layer, nullptr);
    Qv_MoveImagePos(layer, &layer->pos, -4, -3);
    Qv_ProcessImage(image, -10, -10, 100, 100);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x) ASSERT_NEAR(Data(image, 0, x, y), 200.0, 1e-3) << x << "," << y;

    // Moved so that it covers columns 17.. and rows 6..: a rectangle on
    // rows 0..4 refreshes those rows from the undo data and nothing else.
    Qv_MoveImagePos(layer, &layer->pos, 17, 6);
    Qv_ProcessImage(image, 0, 0, 20, 4);
    EXPECT_NEAR(Data(image, 0, 20, 4), UndoByte(0, 20, 4), 1e-3);
    EXPECT_NEAR(Data(image, 0, 20, 5), 200.0, 1e-3);
    Qv_ProcessImage(image, 0, 5, 20, 8);
    EXPECT_NEAR(Data(image, 0, 16, 7), UndoByte(0, 16, 7), 1e-3);
    EXPECT_NEAR(Data(image, 0, 17, 7), 200.0, 1e-3);
    EXPECT_NEAR(Data(image, 0, 17, 5), UndoByte(0, 17, 5), 1e-3);
  }
}

// An image layer's painted layer is read only where its extent says
// something was painted: pixels on a row outside it count as unpainted,
// for a layer in place (row by row) and a placed one (whole layer).
TEST_F(ComposeEdges, PaintedLayerReadWithinItsExtent) {
  for (ULONG depth : {24u, 96u})
    for (bool placed : {false, true}) {
      Qv_Image *image = Background(depth);
      ASSERT_NE(image, nullptr);
      Qv_Image *layer = ImageLayer(image);
      ASSERT_NE(layer, nullptr);
      if (placed) {
        Qv_ImagePos &pos = layer->pos;
        Qv_InitMatrixTransform(layer, 4, 1, 38, 0, 3, 7, 39, 8, pos.matrix, pos.inverse);
        pos.flags |= QV_IMAGEPOS_PROJECTIVE;
      }
      Qv_Image *painted = layer->current_layer;
      const std::vector<LONG> rows = placed ? std::vector<LONG>{0, 1, 2, 3, 4, 5, 6}
                                            : std::vector<LONG>{2, 5};
      auto composite = [&] {
        Qv_FullProcessImage(image);
        std::vector<double> out;
        for (int ch = 0; ch < 3; ++ch)
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) out.push_back(Data(image, ch, x, y));
        return out;
      };
      // The rows' extents as left by a layer never painted there.
      for (LONG row : rows) {
        painted->span_first[row] = LONG(painted->width) - 1;
        painted->span_last[row] = 0;
      }
      const std::vector<double> outside = composite();
      // The same rows really unpainted, within the extent.
      for (LONG row : rows) {
        for (int x = 0; x < kLayerW; ++x) SetSingle(painted, x, int(row), 0);
        Qv_ModifiedLayer(painted, 0, row, kLayerW - 1, row);
      }
      EXPECT_TRUE(composite() == outside) << "depth " << depth << (placed ? ", placed" : "");
    }
}

// A rectangle given in layer coordinates is moved by the layer's offset
// and clipped to the owner.
TEST_F(ComposeEdges, ProcessLayerClipsToTheOwner) {
  Qv_Image *image = Background(24, 16, 8);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = PaintedLayer(image, 4, 4, 11);
  ASSERT_NE(layer, nullptr);
  Qv_MoveImagePos(layer, &layer->pos, 14, 6);
  Qv_ProcessLayer(layer, -100, -100, 100, 100);
  EXPECT_EQ(image->data_r[7][15], 11);
  EXPECT_EQ(image->data_r[6][14], 11);
  EXPECT_EQ(image->data_r[0][0], UndoByte(0, 0, 0));
  layer->needs_fixing = 2;
  Qv_FullProcessLayer(layer);
  EXPECT_EQ(layer->needs_fixing, 0u);
}

// Coverage in column 0 only still shows; a row no visible layer reaches is
// left as it was; invisible layers leave the image data untouched.
TEST_F(ComposeEdges, VisibilityAndNarrowCoverage) {
  Qv_Image *image = Background(24, 16, 4);
  ASSERT_NE(image, nullptr);
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 16, 4, 8));
  ASSERT_NE(layer, nullptr);
  std::strcpy(layer->mode_name, "Paint");
  layer->colour[2] = 3;
  layer->data_single[1][0] = 255;
  Qv_ModifiedLayer(layer, 0, 1, 0, 1);
  Qv_FullProcessImage(image);
  EXPECT_EQ(image->data_b[1][0], 3);
  EXPECT_EQ(image->data_b[1][1], UndoByte(2, 1, 1));

  layer->visible = 0;
  for (int y = 0; y < 4; ++y) std::memset(image->data_b[y], 77, 16);
  Qv_FullProcessImage(image);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(image->data_b[y][5], 77);
}

// The attributes that size a record are creation tags only: once an image
// and its layer are made, setting their width, height, depth or kind is
// refused, so compositing still reads only the rows that exist (a wider
// width here used to read past every row).
TEST_F(ComposeEdges, SizingAttributesAreRefusedAfterCreation) {
  Qv_Image *image = Background(24, 16, 4);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = PaintedLayer(image, 16, 4, 90);
  ASSERT_NE(layer, nullptr);
  for (Qv_Image *record : {image, layer}) {
    const ULONG kind = record->kind, depth = record->depth;
    EXPECT_EQ(Qv_DoImageMethod(record, Qv_ImageWidth, 4000), IPTR(Qv_SetRefused));
    EXPECT_EQ(Qv_DoImageMethod(record, Qv_ImageHeight, 900), IPTR(Qv_SetRefused));
    EXPECT_EQ(Qv_DoImageMethod(record, Qv_ImageDepth, 96), IPTR(Qv_SetRefused));
    EXPECT_EQ(Qv_DoImageMethod(record, Qv_ImageKind, 2), IPTR(Qv_SetRefused));
    EXPECT_EQ(record->width, 16u);
    EXPECT_EQ(record->height, 4u);
    EXPECT_EQ(record->depth, depth);
    EXPECT_EQ(record->kind, kind);
  }
  Qv_FullProcessImage(image);
  EXPECT_EQ(image->data_r[3][15], 90);
}

// The stop layer ends the walk even where it does not cover the row or is
// invisible; the layers above it are not applied.
TEST_F(ComposeEdges, StopLayerEndsTheWalk) {
  Qv_Image *image = Background(24, 8, 4);
  ASSERT_NE(image, nullptr);
  Qv_Image *low = PaintedLayer(image, 8, 4, 10);
  Qv_Image *stop = PaintedLayer(image, 8, 1, 20);  // covers row 0 only
  Qv_Image *high = PaintedLayer(image, 8, 4, 30);
  ASSERT_TRUE(low && stop && high);
  for (ULONG visible : {1u, 0u}) {
    stop->visible = visible;
    Qv_ProcessImageBelowLayer(image, 0, 0, 7, 3, image->data_r, image->data_g, image->data_b,
                              nullptr, stop, 0);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(image->data_r[y][3], 10) << "row " << y;
  }
}

// With n preview rows the compositor brings up to date rows height * y / n.
TEST_F(ComposeEdges, PreviewRows) {
  Qv_Image *image = Background(24, 8, 400);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(PaintedLayer(image, 8, 400, 42), nullptr);
  Qv_ProcessImageBelowLayer(image, 0, 0, 7, 3, image->data_r, image->data_g, image->data_b, nullptr,
                            nullptr, 4);
  for (int y = 0; y < 400; ++y) ASSERT_EQ(image->data_r[y][2], y % 100 == 0 ? 42 : 77) << y;
}

// A disabled image, one waiting for a restore and a rectangle with nothing
// in it composite nothing.
TEST_F(ComposeEdges, RefusedComposites) {
  Qv_Image *image = Background(24, 8, 4);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(PaintedLayer(image, 8, 4, 42), nullptr);
  image->composite_enable = 0;
  Qv_FullProcessImage(image);
  image->composite_enable = 1;
  image->restore_pending = 1;
  Qv_FullProcessImage(image);
  image->restore_pending = 0;
  Qv_ProcessImage(image, 5, 0, 2, 3);
  EXPECT_EQ(image->data_r[0][3], 77);
  Qv_FullProcessImage(nullptr);
  Qv_ProcessLayer(nullptr, 0, 0, 1, 1);
}

// ---- the mixing lines ----------------------------------------------------------

// The wide Paint line differs from the plain one by at most one step, and
// not at all at coverage 0 and 255, over every colour, pixel and coverage
// value and at every block phase.
TEST(ComposeLines, PaintColourWideWithinOneStep) {
  constexpr LONG n = 256 + 13;
  std::vector<UBYTE> plain_r(n), plain_g(n), plain_b(n), wide_r(n), wide_g(n), wide_b(n), c(n);
  int worst = 0;
  for (int colour = 0; colour < 256; colour += 5) {
    const UBYTE col[3] = {UBYTE(colour), UBYTE(255 - colour), UBYTE(colour / 2)};
    for (int o = 0; o < 256; o += 3) {
      for (LONG i = 0; i < n; ++i) c[size_t(i)] = UBYTE(i);
      std::fill(plain_r.begin(), plain_r.end(), UBYTE(o));
      plain_g = plain_b = wide_r = wide_g = wide_b = plain_r;
      Qv__PaintColourLine({plain_r.data(), plain_g.data(), plain_b.data()}, c.data(), col, n);
      Qv__PaintColourLineMMX({wide_r.data(), wide_g.data(), wide_b.data()}, c.data(), col, n);
      for (LONG i = 0; i < n; ++i) {
        const int d = std::abs(int(plain_r[size_t(i)]) - int(wide_r[size_t(i)]));
        worst = std::max(worst, d);
        const double exact = o + (colour - o) * (c[size_t(i)] / 255.0);
        ASSERT_NEAR(plain_r[size_t(i)], exact, 1.0);
        if (c[size_t(i)] == 0) {
          ASSERT_EQ(wide_r[size_t(i)], o);
        }
        if (c[size_t(i)] == 255) {
          ASSERT_EQ(wide_g[size_t(i)], 255 - colour);
        }
      }
    }
  }
  EXPECT_LE(worst, 1);
}

// The other wide lines give the plain results exactly.
TEST(ComposeLines, WideLinesEqualPlain) {
  std::mt19937 rng(7);
  auto byte = [&] { return UBYTE(rng() & 255); };
  for (LONG n : {1L, 15L, 16L, 17L, 64L, 100L}) {
    std::vector<UBYTE> o[6], t[3], L[3];
    std::vector<UBYTE> c(static_cast<size_t>(n)), a(static_cast<size_t>(n));
    for (auto *v : {&o[0], &o[1], &o[2], &t[0], &t[1], &t[2], &L[0], &L[1], &L[2]}) {
      v->resize(size_t(n));
      for (auto &b : *v) b = byte();
    }
    for (LONG i = 0; i < n; ++i) {
      const int kind = int(rng() % 3);  // blocks of nothing, everything, anything
      c[size_t(i)] = kind == 0 ? 0 : kind == 1 ? 255 : byte();
      a[size_t(i)] = rng() % 2 ? 0 : byte();
    }
    for (int k = 0; k < 3; ++k) o[3 + k] = o[k];
    const Qv_Line8 p{o[0].data(), o[1].data(), o[2].data()},
        w{o[3].data(), o[4].data(), o[5].data()};
    const Qv_CLine8 tl{t[0].data(), t[1].data(), t[2].data()},
        Ll{L[0].data(), L[1].data(), L[2].data()};
    Qv__MergeLineOpaque(p, tl, c.data(), n);
    Qv__MergeLineOpaqueWide(w, tl, c.data(), n);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(o[k], o[3 + k]) << "opaque merge, " << n;
    for (BOOL preserve : {FALSE, TRUE})
      for (ULONG overall : {0u, 128u, 200u, 256u}) {
        Qv__ImageLayerLine(p, Ll, c.data(), a.data(), overall, preserve, n);
        Qv__ImageLayerLineWide(w, Ll, c.data(), a.data(), overall, preserve, n);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(o[k], o[3 + k]) << "image layer, " << n;
        Qv__ImageLayerLine(p, Ll, c.data(), nullptr, overall, preserve, n);
        Qv__ImageLayerLineWide(w, Ll, c.data(), nullptr, overall, preserve, n);
        for (int k = 0; k < 3; ++k) ASSERT_EQ(o[k], o[3 + k]) << "image layer, no a, " << n;
      }
  }
}

// The streamed float Paint line, which reads the row below from another
// line and stores past the cache, gives what copying that row and painting
// it in place gives, bit for bit, wherever the output starts against a
// 32-byte boundary and for coverage above 1, at 0 and between.
TEST(ComposeLines, StreamedPaintLineEqualsCopyThenPaint) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-0.5f, 2.0f);
  const float colour[3] = {0.25f, 1.5f, -0.125f};
  for (LONG start = 0; start < 8; ++start)
    for (LONG n : {1L, 3L, 4L, 7L, 8L, 9L, 61L}) {
      std::vector<float> u[3], streamed[3], painted[3], c(static_cast<size_t>(n));
      for (int k = 0; k < 3; ++k) {
        u[k].resize(size_t(n));
        for (float &v : u[k]) v = value(rng);
        streamed[k].assign(size_t(n + 16), 9.0f);
        painted[k] = u[k];
      }
      for (float &v : c) {
        const int kind = int(rng() % 3);
        v = kind == 0 ? 0.0f : kind == 1 ? 1.5f : value(rng);
      }
      Qv__PaintColourLine32f({painted[0].data(), painted[1].data(), painted[2].data()}, c.data(),
                             colour, n);
      Qv__PaintColourLineStream32f(
          {streamed[0].data() + start, streamed[1].data() + start, streamed[2].data() + start},
          {u[0].data(), u[1].data(), u[2].data()}, c.data(), colour, n);
      for (int k = 0; k < 3; ++k) {
        for (LONG i = 0; i < n; ++i)
          ASSERT_EQ(streamed[k][size_t(start + i)], painted[k][size_t(i)])
              << "channel " << k << ", start " << start << ", " << n << " at " << i;
        EXPECT_EQ(streamed[k][size_t(start + n)], 9.0f) << "written past the span";
      }
    }
}

// Over every coverage pair, white over white stays white and the weight is
// within a step of the exact union.
TEST(ComposeLines, ImageLayerOverStaysInRange) {
  UBYTE o[3] = {}, L[3] = {};
  for (int c = 0; c < 256; ++c)
    for (int a = 0; a < 256; ++a) {
      const UBYTE cv = UBYTE(c), av = UBYTE(a);
      o[0] = 255, L[0] = 255, o[1] = 0, L[1] = 255, o[2] = 255, L[2] = 0;
      Qv__ImageLayerLine({&o[0], &o[1], &o[2]}, {&L[0], &L[1], &L[2]}, &cv, &av, 256, FALSE, 1);
      ASSERT_EQ(o[0], 255) << c << "," << a;
      const double w = ((255.0 - a) * c / 255.0 + a);
      ASSERT_NEAR(o[1], w, 1.5) << c << "," << a;
      ASSERT_NEAR(o[2], 255.0 - w, 1.5) << c << "," << a;
    }
}

}  // namespace
}  // namespace composetest
