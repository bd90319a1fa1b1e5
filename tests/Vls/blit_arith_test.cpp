// Whole-image arithmetic, blits and their line helpers on plane views.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Vls/lib/compose/blit.h"
#include "blit_testplanes.h"

namespace {

// An image view over test planes of one depth, with or without undo planes.
struct TestImage {
  // The depth picks the planes in use: 8 is one byte plane, 24 three byte planes, 32 one float
  // plane and 96 three float planes. The constructor fills just that group.
  int depth;
  TestPlane<UBYTE> r, g, b, single, ur, ug, ub, usingle;
  TestPlane<float> fr, fg, fb, fsingle, fur, fug, fub, fusingle;
  // The constructor fills the undo planes of its depth either way. This flag only decides whether
  // View passes them on, so an image without undo differs from one with undo in its view alone.
  bool undo;

  // Each plane gets its own offset, so a mix-up of planes shows in the numbers. At depth 24 a
  // value of 50 gives red 50, green 51, blue 52 and undo 53, 54, 55; a single plane's undo is one
  // above its data. Byte samples wrap at 256, while float samples are divided by 255 and may go
  // above 1.
  TestImage(int w, int h, int d, bool with_undo, std::function<int(int, int)> value)
      : depth(d), undo(with_undo) {
    auto byte = [&](int add) {
      return TestPlane<UBYTE>(w, h, [=](int x, int y) { return UBYTE(value(x, y) + add); });
    };
    auto flt = [&](int add) {
      return TestPlane<float>(w, h, [=](int x, int y) { return float(value(x, y) + add) / 255.0f; });
    };
    if (d == 8) single = byte(0), usingle = byte(1);
    if (d == 24) r = byte(0), g = byte(1), b = byte(2), ur = byte(3), ug = byte(4), ub = byte(5);
    if (d == 32) fsingle = flt(0), fusingle = flt(1);
    if (d == 96) fr = flt(0), fg = flt(1), fb = flt(2), fur = flt(3), fug = flt(4), fub = flt(5);
  }

  // The view refers to the planes of this object rather than holding pixels, so the image has to
  // outlive it. Writes through the view are what the tests later read back with at().
  Qv_ImagePlanes View() {
    Qv_ImagePlanes p;
    p.depth = ULONG(depth);
    // Taking the plane by reference matters: a copy would die with the call and leave its row
    // pointers dangling. A plane of another depth has no rows and becomes a null pointer.
    auto pick = [](auto &plane) { return plane.rows.empty() ? nullptr : plane.planes(); };
    p.data_r = pick(r), p.data_g = pick(g), p.data_b = pick(b), p.data_single = pick(single);
    p.fdata_r = pick(fr), p.fdata_g = pick(fg), p.fdata_b = pick(fb), p.fdata_single = pick(fsingle);
    if (undo) {
      p.undo_r = pick(ur), p.undo_g = pick(ug), p.undo_b = pick(ub), p.undo_single = pick(usingle);
      p.fundo_r = pick(fur), p.fundo_g = pick(fug), p.fundo_b = pick(fub),
      p.fundo_single = pick(fusingle);
    }
    // The size comes from the first plane of the depth in use; the planes of the other depths are
    // empty and could not supply it.
    const TestPlane<UBYTE> &any8 = depth == 8 ? single : r;
    const TestPlane<float> &anyf = depth == 32 ? fsingle : fr;
    p.width = depth <= 24 ? any8.width : anyf.width;
    p.height = depth <= 24 ? any8.height : anyf.height;
    return p;
  }
};

// Destination corner, source corner and shared extent. Corners may be negative and the extent may
// be larger than either image.
struct Rect {
  LONG dx, dy, sx, sy, w, h;
};

// Whether destination pixel (x, y) takes part, and which source pixel it
// meets: worked out from the definition, pixel by pixel.
bool Meets(const Rect &r, int x, int y, int src_w, int src_h, int &sx, int &sy) {
  // For the first clip case, (-3, -2) with extent 5 x 4, destination pixel (0, 0) has i = 3, j = 2
  // and meets source pixel (3, 2), while x = 2 gives i = 5 and is outside. On this early exit sx
  // and sy stay unset, so callers may read them only after a true result.
  const int i = x - r.dx, j = y - r.dy;
  if (i < 0 || j < 0 || i >= r.w || j >= r.h) return false;
  sx = r.sx + i, sy = r.sy + j;
  return sx >= 0 && sy >= 0 && sx < src_w && sy < src_h;
}

// Clipping at all four edges of the destination and of the source.
const Rect kClipCases[] = {
    {-3, -2, 0, 0, 5, 4},    // destination left and top
    {5, 4, 0, 0, 5, 4},      // destination right and bottom
    {2, 1, -2, -1, 5, 4},    // source left and top
    {0, 0, 3, 2, 5, 4},      // source right and bottom
    {-1, 3, 1, -2, 9, 9},    // everything at once
    {2, 2, 1, 1, 2, 1},      // inside
};

}  // namespace

TEST(ImageArithmetic, AddClipsAgainstBothImagesAtEveryEdge) {
  for (const Rect &c : kClipCases) {
    TestImage dest(8, 6, 24, false, [](int x, int y) { return 7 * x + 11 * y; });
    TestImage src(5, 4, 24, false, [](int x, int y) { return 100 + 20 * x + 5 * y; });
    // The operation changes dest in place, so expected sums need a copy taken beforehand.
    const TestImage before = dest;
    EXPECT_EQ(Qv__AddPlanes(dest.View(), c.dx, c.dy, src.View(), c.sx, c.sy, c.w, c.h), 1);
    // The loop visits the whole destination, not just the rectangle, so a stray write outside the
    // clipped area fails as well.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        int sx, sy;
        int expect = before.r.at(x, y);
        if (Meets(c, x, y, 5, 4, sx, sy)) expect = std::min(255, expect + src.r.at(sx, sy));
        EXPECT_EQ(dest.r.at(x, y), expect) << c.dx << "," << c.dy << " at " << x << "," << y;
        if (Meets(c, x, y, 5, 4, sx, sy)) {
          EXPECT_EQ(dest.b.at(x, y), std::min(255, before.b.at(x, y) + src.b.at(sx, sy)));
        }
      }
  }
}

TEST(ImageArithmetic, AddLargeIntoSmallAtNegativeOffset) {
  TestImage dest(50, 50, 8, false, [](int, int) { return 0; });
  TestImage src(100, 100, 8, false, [](int x, int y) { return (x + 2 * y) % 200; });
  // The rectangle covers destination columns and rows -10 to 39. Its first ten source columns and
  // rows fall off the image, so pixel (0, 0) receives source (10, 10), and from 40 on the zeros
  // remain.
  ASSERT_EQ(Qv__AddPlanes(dest.View(), -10, -10, src.View(), 0, 0, 50, 50), 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x)
      ASSERT_EQ(dest.single.at(x, y), x < 40 && y < 40 ? src.single.at(x + 10, y + 10) : 0);
}

TEST(ImageArithmetic, RulesPerDepthPair) {
  struct Case {
    const char *name;
    int dest_depth, src_depth;
    int d, s;            // 8-bit sample values (float ones are value / 255)
    LONG (*op)(const Qv_ImagePlanes &, LONG, LONG, const Qv_ImagePlanes &, LONG, LONG, LONG, LONG);
    // Bytes for depths 8 and 24, fractions for 32 and 96. Rows with result 0 expect the
    // destination's own value, as a pair that is not handled must leave the pixels alone.
    double expect;       // in the destination's units
    LONG result;
  };
  const Case cases[] = {
      {"add 8", 8, 8, 200, 100, Qv__AddPlanes, 255, 1},
      {"add 24<-8", 24, 8, 20, 100, Qv__AddPlanes, 120, 1},
      {"add 32<-8", 32, 8, 200, 100, Qv__AddPlanes, 300.0 / 255, 1},
      {"add 32<-32 unlimited", 32, 32, 200, 100, Qv__AddPlanes, 300.0 / 255, 1},
      {"add 96 not handled", 96, 96, 1, 1, Qv__AddPlanes, 1.0 / 255, 0},
      {"sub 8", 8, 8, 100, 200, Qv__SubtractPlanes, 0, 1},
      {"sub 24", 24, 24, 200, 50, Qv__SubtractPlanes, 150, 1},
      {"sub 32<-8", 32, 8, 100, 40, Qv__SubtractPlanes, 60.0 / 255, 1},
      {"sub 32", 32, 32, 76, 204, Qv__SubtractPlanes, 0, 1},  // 0.3 - 0.8 -> 0
      {"mul 8", 8, 8, 200, 100, Qv__MultiplyPlanes, 20000 / 255, 1},
      {"mul 24<-8", 24, 8, 255, 255, Qv__MultiplyPlanes, 255, 1},
      {"mul 96<-32", 96, 32, 51, 102, Qv__MultiplyPlanes, 51.0 / 255 * 102.0 / 255, 1},
      {"mul 32 limited", 32, 32, 128, 765, Qv__MultiplyPlanes, 128.0 / 255, 1},  // x 3.0 -> x 1
      {"mul 8<-24 not handled", 8, 24, 9, 9, Qv__MultiplyPlanes, 9, 0},
  };
  for (const Case &c : cases) {
    TestImage dest(3, 2, c.dest_depth, false, [&](int, int) { return c.d; });
    TestImage src(3, 2, c.src_depth, false, [&](int, int) { return c.s; });
    EXPECT_EQ(c.op(dest.View(), 0, 0, src.View(), 0, 0, 3, 2), c.result) << c.name;
    if (c.dest_depth == 8) {
      // Pixel (2, 1) is the last one of the 3 x 2 image, so a loop that stops a column or row
      // early is caught.
      EXPECT_EQ(dest.single.at(2, 1), int(c.expect)) << c.name;
    }
    if (c.dest_depth == 24) {
      EXPECT_EQ(dest.r.at(2, 1), int(c.expect)) << c.name;
    }
    if (c.dest_depth == 32) {
      // Float sums are not cut at 1: 200 + 100 gives 300 / 255, about 1.18. Differences do stop at
      // 0, and a float factor above 1 counts as 1.
      EXPECT_NEAR(dest.fsingle.at(2, 1), c.expect, 1e-6) << c.name;
    }
    if (c.dest_depth == 96) {
      EXPECT_NEAR(dest.fr.at(2, 1), c.expect, 1e-6) << c.name;
    }
  }
}

TEST(ImageArithmetic, NothingOverlappingReturnsZero) {
  TestImage dest(4, 4, 8, false, [](int, int) { return 1; });
  TestImage src(4, 4, 8, false, [](int, int) { return 1; });
  EXPECT_EQ(Qv__AddPlanes(dest.View(), 4, 0, src.View(), 0, 0, 4, 4), 0);
  // Source columns -4 to -1 all lie left of the image, so a rectangle as wide as the image still
  // has nothing to read.
  EXPECT_EQ(Qv__AddPlanes(dest.View(), 0, 0, src.View(), -4, 0, 4, 4), 0);
  EXPECT_EQ(Qv__BlitPlanes(dest.View(), 0, 0, src.View(), 0, 0, 0, 4, 255, 0), 0);
  // Offset plus width does not fit a 32-bit integer here, so clipping must not compute the right
  // edge in 32 bits.
  EXPECT_EQ(Qv__AddPlanes(dest.View(), INT32_MAX, 0, src.View(), 0, 0, INT32_MAX, 4), 0);
}

TEST(ImageBlit, PairsAndUndoPlanes) {
  // 24 <- 24 at 255 copies data and undo; at 128 blends data halfway and
  // leaves undo alone.
  for (WORD opacity : {WORD(255), WORD(128)}) {
    TestImage dest(6, 5, 24, true, [](int, int) { return 100; });
    TestImage src(6, 5, 24, true, [](int, int) { return 200; });
    ASSERT_EQ(Qv__BlitPlanes(dest.View(), 1, 1, src.View(), 0, 0, 3, 3, opacity, 0), 1);
    // Opacity 128 becomes the weight 128 x 257 = 32896, and (100 x 32896 + 257) >> 16 = 50, so the
    // pixel ends at 150.
    const int blended = 100 + ((100 * 32896 + 257) >> 16);
    EXPECT_EQ(dest.r.at(2, 2), opacity == 255 ? 200 : blended);
    EXPECT_EQ(dest.b.at(3, 3), opacity == 255 ? 202 : 102 + ((100 * 32896 + 257) >> 16));
    EXPECT_EQ(dest.r.at(0, 0), 100);
    EXPECT_EQ(dest.ug.at(2, 2), opacity == 255 ? 204 : 104);
  }

  // 8 <- 24 takes green; 24 <- 8 puts the grey (undo from the source undo) in all three.
  TestImage grey(4, 4, 8, true, [](int, int) { return 10; });
  TestImage colour(4, 4, 24, true, [](int, int) { return 50; });
  // Opacity 0 is passed on purpose: between grey and colour the copy ignores it. Green is 50 + 1 =
  // 51 and its undo 50 + 4 = 54.
  ASSERT_EQ(Qv__BlitPlanes(grey.View(), 0, 0, colour.View(), 0, 0, 4, 4, 0, 0), 1);
  EXPECT_EQ(grey.single.at(3, 3), 51);
  EXPECT_EQ(grey.usingle.at(3, 3), 54);
  TestImage colour2(4, 4, 24, true, [](int, int) { return 0; });
  // This reads the grey image as the previous blit left it, 51 in the data and 54 in the undo, so
  // the two blits must keep their order.
  ASSERT_EQ(Qv__BlitPlanes(colour2.View(), 0, 0, grey.View(), 0, 0, 4, 4, 0, 0), 1);
  EXPECT_EQ(colour2.g.at(1, 1), 51);
  EXPECT_EQ(colour2.ub.at(1, 1), 54);

  // A 1 x 1 source copies one pixel.
  TestImage dot(1, 1, 8, false, [](int, int) { return 99; });
  TestImage big(5, 5, 8, false, [](int, int) { return 0; });
  ASSERT_EQ(Qv__BlitPlanes(big.View(), 4, 4, dot.View(), 0, 0, 1, 1, 255, 0), 1);
  EXPECT_EQ(big.single.at(4, 4), 99);
  EXPECT_EQ(big.single.at(3, 4), 0);

  // Into the undo planes: refused without them.
  TestImage no_undo(4, 4, 24, false, [](int, int) { return 0; });
  EXPECT_EQ(Qv__BlitPlanes(no_undo.View(), 0, 0, colour.View(), 0, 0, 4, 4, 255, QvBlit_ToUndo), 0);
  TestImage with_undo(4, 4, 24, true, [](int, int) { return 0; });
  with_undo.undo = true;
  ASSERT_EQ(Qv__BlitPlanes(with_undo.View(), 0, 0, colour.View(), 0, 0, 4, 4, 128, QvBlit_ToUndo), 1);
  EXPECT_EQ(with_undo.r.at(0, 0), 0);                                  // data untouched
  // The undo plane starts at 3 and is blended towards the source's data, 50, not its undo, 53: the
  // difference is 47, the step 23 and the result 26.
  EXPECT_EQ(with_undo.ur.at(0, 0), 3 + ((47 * 32896 + 257) >> 16));   // undo blended

  // Float pairs; colour at another opacity blends like the 8-bit pair.
  TestImage f(3, 3, 96, true, [](int, int) { return 0; });
  TestImage fs(3, 3, 96, true, [](int, int) { return 255; });
  ASSERT_EQ(Qv__BlitPlanes(f.View(), 0, 0, fs.View(), 0, 0, 3, 3, 51, 0), 1);
  EXPECT_NEAR(f.fr.at(1, 1), 51.0 / 255, 1e-6);
  TestImage fsingle(3, 3, 32, false, [](int, int) { return 0; });
  ASSERT_EQ(Qv__BlitPlanes(fsingle.View(), 0, 0, fs.View(), 0, 0, 3, 3, 0, 0), 1);
  // The value is slightly above 1 and must arrive unlimited, although the opacity passed is 0.
  EXPECT_NEAR(fsingle.fsingle.at(2, 2), 256.0 / 255, 1e-6);  // the green plane

  // Mixed 8-bit and float: not handled.
  EXPECT_EQ(Qv__BlitPlanes(f.View(), 0, 0, colour.View(), 0, 0, 3, 3, 255, 0), 0);
}

TEST(ImageBlit, ClipsAtEveryEdge) {
  for (const Rect &c : kClipCases) {
    TestImage dest(8, 6, 32, false, [](int x, int y) { return x + y; });
    TestImage src(5, 4, 32, false, [](int x, int y) { return 100 + 20 * x + 5 * y; });
    const TestImage before = dest;
    Qv__BlitPlanes(dest.View(), c.dx, c.dy, src.View(), c.sx, c.sy, c.w, c.h, 255, 0);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        int sx, sy;
        const float expect =
            Meets(c, x, y, 5, 4, sx, sy) ? src.fsingle.at(sx, sy) : before.fsingle.at(x, y);
        // Exact comparison is right for floats here, since at opacity 255 the samples are copied
        // without arithmetic.
        EXPECT_EQ(dest.fsingle.at(x, y), expect) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
}

TEST(ImageMerge, ViaAlphaImage) {
  TestImage dest(4, 3, 24, false, [](int, int) { return 100; });
  TestImage src(4, 3, 24, false, [](int, int) { return 200; });
  // Only two columns wide, against four in the images, so columns 2 and 3 have no alpha to read.
  TestImage alpha(2, 3, 8, false, [](int x, int) { return x == 0 ? 255 : 128; });
  ASSERT_EQ(Qv__MergePlanesViaAlpha(dest.View(), 0, 0, src.View(), 0, 0, 4, 3, alpha.View(), 255), 1);
  // T = 65535: weight ((a x T) >> 8) & 0xFFFF.
  const int w255 = ((255 * 65535) >> 8) & 0xFFFF, w128 = ((128 * 65535) >> 8) & 0xFFFF;
  // Full alpha at full opacity still stops one short: the weight is 65278, the step (65278 x 100 +
  // 257) >> 16 = 99, and the pixel becomes 199 rather than 200.
  EXPECT_EQ(dest.r.at(0, 1), 100 + ((w255 * 100 + 257) >> 16));
  EXPECT_EQ(dest.g.at(1, 1), 101 + ((w128 * 100 + 257) >> 16));
  EXPECT_EQ(dest.r.at(2, 1), 100);  // beyond the alpha image: kept
  TestImage grey(4, 3, 8, false, [](int, int) { return 0; });
  EXPECT_EQ(Qv__MergePlanesViaAlpha(dest.View(), 0, 0, grey.View(), 0, 0, 4, 3, alpha.View(), 255), 1);
  TestImage fl(4, 3, 96, false, [](int, int) { return 0; });
  EXPECT_EQ(Qv__MergePlanesViaAlpha(fl.View(), 0, 0, fl.View(), 0, 0, 4, 3, alpha.View(), 255), 0);
}

TEST(ImageFill, RenderRectangle) {
  // Red sits in the lowest byte, then green, then blue. A grey image takes the green byte, 34.
  const ULONG colour = 17 | (34 << 8) | (51 << 16);
  TestImage grey(6, 4, 8, false, [](int, int) { return 0; });
  // Both corners belong to the rectangle: columns -5 to 2 and rows 1 to 99 are cut to columns 0 to
  // 2 and rows 1 to 3.
  EXPECT_EQ(Qv__RenderRectanglePlanes(grey.View(), -5, 1, 2, 99, colour), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(grey.single.at(x, y), x <= 2 && y >= 1 ? 34 : 0);
  TestImage fc(6, 4, 96, false, [](int, int) { return 0; });
  EXPECT_EQ(Qv__RenderRectanglePlanes(fc.View(), 5, 3, 5, 3, colour), 1);
  EXPECT_NEAR(fc.fr.at(5, 3), 17.0 / 255, 1e-7);
  EXPECT_NEAR(fc.fb.at(5, 3), 51.0 / 255, 1e-7);
  EXPECT_EQ(fc.fr.at(4, 3), 0.0f);
  EXPECT_EQ(Qv__RenderRectanglePlanes(fc.View(), 0, 0, -1, 3, colour), 0);
  // Reversed corners still return 1, unlike the rectangle wholly left of the image above, which
  // returns 0.
  EXPECT_EQ(Qv__RenderRectanglePlanes(fc.View(), 4, 0, 2, 3, colour), 1);  // x1 > x2: nothing
  EXPECT_EQ(fc.fr.at(3, 0), 0.0f);
}

TEST(ImageInvert, CommittedPixels) {
  TestImage with_undo(3, 2, 24, true, [](int x, int) { return 10 * x; });
  Qv__InvertPlanes(with_undo.View());
  // Committed red at column 2 is 20 + 3 = 23, so its inverse is 232.
  EXPECT_EQ(with_undo.ur.at(2, 1), 255 - 23);
  EXPECT_EQ(with_undo.r.at(2, 1), 20);  // the data waits for the copy and recomposite
  // With no undo planes in the view, the data itself is inverted.
  TestImage plain(3, 2, 32, false, [](int x, int) { return 51 * x; });
  Qv__InvertPlanes(plain.View());
  EXPECT_NEAR(plain.fsingle.at(1, 0), 1.0 - 51.0 / 255, 1e-6);
}

TEST(ArithmeticLines, Helpers) {
  std::mt19937 random(7);
  // An odd length makes routines that work in blocks handle a remainder too.
  std::vector<UBYTE> d(37), s(37);
  for (int i = 0; i < 37; ++i) d[i] = UBYTE(random()), s[i] = UBYTE(random());
  auto sum = d;
  SaturateAddByteArrayMMX(sum.data(), s.data(), 37);
  // The helpers write into their first argument, so each gets its own copy of d, and d stays
  // intact for the expected values.
  auto diff = d, product = d, merged = d, alpha = d;
  SaturateSubByteArray(diff.data(), s.data(), 37);
  MultiplyByteArray(product.data(), s.data(), 37);
  Qv__MergeByteArray(merged.data(), s.data(), 37, 128);
  // The bytes of d serve as the alpha here as well, which is why d[i] also appears in the expected
  // weight below.
  MergeDataViaAlphaAndTrans(alpha.data(), s.data(), d.data(), 100, 37);
  const int T = (100 * 257) & 0xFFFF;
  for (int i = 0; i < 37; ++i) {
    EXPECT_EQ(sum[i], std::min(255, d[i] + s[i]));
    EXPECT_EQ(diff[i], std::max(0, d[i] - s[i]));
    EXPECT_EQ(product[i], d[i] * s[i] / 255);
    // The shift rounds down, so falling values move a little further than rising ones: 100 towards
    // 200 gives 150, but 200 towards 100 steps by -51 to 149.
    EXPECT_EQ(merged[i], UBYTE(d[i] + (((s[i] - d[i]) * 32896 + 257) >> 16)));
    EXPECT_EQ(alpha[i], UBYTE(d[i] + (((((d[i] * T) >> 8) & 0xFFFF) * (s[i] - d[i]) + 257) >> 16)));
  }
  // Every product of two bytes divides exactly.
  for (int a = 0; a < 256; ++a) {
    std::vector<UBYTE> row(256, UBYTE(a)), by(256);
    for (int b = 0; b < 256; ++b) by[b] = UBYTE(b);
    MultiplyByteArray(row.data(), by.data(), 256);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(row[b], a * b / 255) << a << " x " << b;
  }

  float f[3] = {0.5f, 0.5f, 0.5f};
  const float m[3] = {3.0f, NAN, 0.25f};
  // A factor of 3 is limited to 1 and a NaN also acts as 1, so both leave 0.5 unchanged; only 0.25
  // scales the sample.
  MultiplyFloatArraySat(f, m, 3);
  EXPECT_EQ(f[0], 0.5f);
  EXPECT_EQ(f[1], 0.5f);
  EXPECT_EQ(f[2], 0.125f);
  float fd[2] = {0.0f, 1.0f};
  const float fs[2] = {1.0f, 0.0f}, fa[2] = {0.5f, 1.0f};
  // The weight is alpha times opacity: 0.5 x 0.5 moves 0 to 0.25, and 1 x 0.5 moves 1 to 0.5.
  MergeDataViaAlphaAndTrans32f(fd, fs, fa, 0.5f, 2);
  EXPECT_FLOAT_EQ(fd[0], 0.25f);
  EXPECT_FLOAT_EQ(fd[1], 0.5f);

  // Opacity 255 takes the source, 0 keeps the destination.
  std::vector<UBYTE> keep = {1, 2}, take = {1, 2};
  const UBYTE src2[2] = {250, 0};
  Qv__MergeByteArray(keep.data(), src2, 2, 0);
  // The added 257 makes 255 exact although its weight, 65535, is one short of 65536: from 1 to 250
  // the step is (249 x 65535 + 257) >> 16 = 249.
  Qv__MergeByteArray(take.data(), src2, 2, 255);
  EXPECT_EQ(keep, (std::vector<UBYTE>{1, 2}));
  EXPECT_EQ(take, (std::vector<UBYTE>{250, 0}));

  UBYTE rgb[30], r[10], g[10], b[10];
  for (int i = 0; i < 30; ++i) rgb[i] = UBYTE(i);
  // The source holds red, green and blue in turn, so pixel 9 starts at byte 27.
  Qv_SplitRGB(r, g, b, rgb, 10);
  EXPECT_EQ(r[9], 27);
  EXPECT_EQ(g[9], 28);
  EXPECT_EQ(b[8], 26);
}

TEST(ArithmeticLines, CopyRowIntoThreeArrays) {
  TestImage grey(5, 2, 8, false, [](int x, int y) { return x + 10 * y; });
  UBYTE r[8] = {}, g[8] = {}, b[8] = {};
  // Starting at column 3 of 5, only two of the eight requested pixels exist. The call still
  // succeeds, and later entries keep their initial zeros.
  EXPECT_EQ(Qv__CopyPlanesRGB(grey.View(), 3, 1, 8, r, g, b), 1);
  EXPECT_EQ(r[0], 13);
  EXPECT_EQ(b[1], 14);
  EXPECT_EQ(g[2], 0);  // cut at the right edge
  // Row 2 is the first one past the image's two rows, so nothing can be copied.
  EXPECT_EQ(Qv__CopyPlanesRGB(grey.View(), 0, 2, 1, r, g, b), 0);
  TestImage fl(5, 2, 32, false, [](int, int) { return 0; });
  EXPECT_EQ(Qv__CopyPlanesRGB(fl.View(), 0, 0, 1, r, g, b), 0);
}
