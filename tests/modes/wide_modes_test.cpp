// The modes that read beyond their band - clone and roll, the per-channel
// flip and scatter, the selection outline - driven through a fake source of
// rows that checks every rectangle they ask for and poisons every pixel
// outside it.
#include "modes/modes_testutil.h"

#include "modes/ChannelFlipMode.h"
#include "modes/ChannelRandomizeMode.h"
#include "modes/CloneMode.h"
#include "modes/SelectionMode.h"

namespace modetest {
namespace {

using qv::modes::CloneOffsets;

// Distinct values per channel, column and row (never the poison value).
int WidePattern(int c, int x, int y) {
  // Steps of 13 per column, 29 per row and 67 per channel make a read from a neighbouring column,
  // row or channel change the value.
  const int v = (c * 67 + x * 13 + y * 29) % 200;
  // Raw values 70..80 move to 90..100, which leaves a gap no picture pixel can fall in: channel 0
  // at (1, 2) gives 13 + 58 = 71 and is stored as 91. Two raw values can therefore meet, 71 and 91
  // for instance.
  return v >= 70 && v <= 80 ? v + 20 : v;
}

class WideModes : public ModeFixture {
 protected:
  // Clone of rows y1..y2 over the whole width of a w x h picture.
  template <class T>
  void Clone(ULONG depth, int w, int h, const CloneOffsets &o, LONG y1, LONG y2,
             const std::function<void(const BandOut<T> &)> &check) {
    // T has to match the depth, UBYTE with 24 and float with 96, because the picture and the fake
    // rows take their format from depth alone. The ASSERTs return from this helper only, so after
    // a failure check is skipped and the calling test goes on.
    Qv_Image *image = Picture(depth, w, h, WidePattern);
    ASSERT_NE(image, nullptr);
    BandOut<T> out(0, y1, w - 1, y2, T(3));
    BandMsg<T> msg(image, nullptr, out);
    FakeRows rows(w, h, depth == 96, WidePattern);
    Qv_ImageLock source{};
    // The order matters: the rectangle is worked out first, Get then fills source for exactly that
    // rectangle, and only then may CloneBand read it. A rectangle too small for the offsets shows
    // up as poison in the output.
    qv::modes::CloneSourceRect(o, w, h, 0, y1, w - 1, y2, &source.x1, &source.y1, &source.x2,
                               &source.y2);
    ASSERT_TRUE(rows.Get(&source));
    ASSERT_TRUE(qv::modes::CloneBand(msg.msg, source, o));
    EXPECT_TRUE(rows.AllInside());
    check(out);
  }
};

TEST_F(WideModes, CloneOffsetsAtTheEdges) {
  // Columns: clamped, wrapped, and wrapped from a far negative offset.
  const struct {
    CloneOffsets o;
    // x is the column written and from the column it must come from, x minus the offset: 5 - 10 =
    // -5 is held to 0, or wraps to 95 in a width of 100. Column 60 with offset -250 reads 310,
    // which wraps to 10, so one added or subtracted width is not enough.
    LONG x, from;
  } columns[] = {
      {{10, 0, 0, false}, 5, 0},  {{10, 0, 0, false}, 15, 5},  {{10, 0, 0, true}, 5, 95},
      {{-250, 0, 0, true}, 60, 10}, {{-10, 0, 0, false}, 95, 99}, {{0, 0, 0, false}, 42, 42},
  };
  for (const auto &c : columns)
    Clone<UBYTE>(24, 100, 4, c.o, 1, 2, [&](const BandOut<UBYTE> &out) {
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(out.At(ch, c.x, 2), WidePattern(ch, c.from, 2)) << c.o.x << " column " << c.x;
    });
  // Rows: a band at the top and one at the bottom, clamped and wrapped.
  const struct {
    CloneOffsets o;
    // y1..y2 is the band, y the row checked in it and from its source row in a height of 11. Row 1
    // moved by 3 reads -2, wrapped to 9; row 4 moved by 23 reads -19, and two heights bring it to
    // 3.
    LONG y1, y2, y, from;
  } rows[] = {
      {{0, 3, 0, false}, 0, 1, 0, 0}, {{0, 3, 0, true}, 0, 1, 1, 9},
      {{0, -3, 0, false}, 9, 10, 10, 10}, {{0, -3, 0, true}, 9, 10, 9, 1},
      {{0, 23, 0, true}, 4, 4, 4, 3},
  };
  for (const auto &r : rows)
    Clone<float>(96, 6, 11, r.o, r.y1, r.y2, [&](const BandOut<float> &out) {
      EXPECT_NEAR(Byte(out.At(1, 3, r.y)), WidePattern(1, 3, r.from), 1e-3) << r.o.y << " row " << r.y;
    });
}

TEST_F(WideModes, RollShiftsAWholeImageWithWrapAround) {
  const int w = 30, h = 25;
  Qv_Image *image = Picture(24, w, h, WidePattern);
  ASSERT_NE(image, nullptr);
  const UBYTE none[3] = {};
  // The layer has coverage 0 everywhere, so the expected result is still the shifted picture
  // alone.
  ASSERT_NE(PaintLayer(image, [](int, int) { return 0; }, none), nullptr);
  const ULONG roll = Mode("RollMode");
  ASSERT_NE(roll, 0u);
  EXPECT_NE(Qv_GetObjectClassID(roll), QvClassID_CloneMode);
  // No offset has been set on the object, so 20 is what it starts with; the loop below expects the
  // same 20 for rows.
  EXPECT_EQ(Qv_DoMethod(roll, Qv_GetCloneXOffset), 20u);
  Qv_ProcessImageWithMode(image, roll);
  // Adding w and h before the remainder keeps it from going negative: column 0 takes column 10 of
  // 30, and row 0 takes row 5 of 25.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(image->data_g[y][x], WidePattern(1, (x - 20 + w) % w, (y - 20 + h) % h)) << x << "," << y;
}

TEST_F(WideModes, CloneFrameOffsetIsHeldToTheSequence) {
  const CloneOffsets o{0, 0, 3, false};
  // The frame offset is added, unlike the column and row offsets, which are subtracted. 8 + 3 = 11
  // is held to the last frame 9, and below 2 - 30 = -28 is held to the first frame 1, so the sum
  // must be formed in signed numbers.
  EXPECT_EQ(qv::modes::CloneSourceFrame(o, 8, 0, 9), 9u);
  EXPECT_EQ(qv::modes::CloneSourceFrame(o, 2, 0, 9), 5u);
  EXPECT_EQ(qv::modes::CloneSourceFrame({0, 0, -30, false}, 2, 1, 9), 1u);
  EXPECT_EQ(qv::modes::CloneSourceFrame(o, 0, 0, 0), 0u);
}

TEST_F(WideModes, ChannelFlipReadsTheMirroredBand) {
  const int w = 100, h = 7;
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = Picture(depth, w, h, WidePattern);
    ASSERT_NE(image, nullptr);
    // A band in the left part: its mirror lies in the right part.
    const LONG x1 = 0, x2 = 9, y1 = 0, y2 = 1;
    FakeRows rows(w, h, depth == 96, WidePattern);
    Qv_ImageLock source{};
    // The flags are not passed here, so the rectangle must serve every flip at once: channel 1
    // below still reads column 0 while channels 0 and 2 read column 99.
    qv::modes::FlipSourceRect(w, h, x1, y1, x2, y2, &source.x1, &source.y1, &source.x2, &source.y2);
    ASSERT_TRUE(rows.Get(&source));
    // One flag value per channel: 1 mirrors columns, 2 mirrors rows, 3 does both.
    const ULONG flags[3] = {1, 2, 3};
    // The argument's type selects the pixel type, so one body serves bytes and floats.
    auto check = [&](auto marker) {
      using T = decltype(marker);
      BandOut<T> out(x1, y1, x2, y2, marker);
      BandMsg<T> msg(image, nullptr, out);
      ASSERT_TRUE(qv::modes::FlipBand(msg.msg, source, flags));
      auto byte = [](T v) { return sizeof(T) == 1 ? double(v) : Byte(float(v)); };
      EXPECT_NEAR(byte(out.At(0, 0, 0)), WidePattern(0, 99, 0), 1e-3);
      EXPECT_NEAR(byte(out.At(1, 0, 0)), WidePattern(1, 0, h - 1), 1e-3);
      EXPECT_NEAR(byte(out.At(2, 0, 0)), WidePattern(2, 99, h - 1), 1e-3);
      EXPECT_NEAR(byte(out.At(2, 9, 1)), WidePattern(2, 90, h - 2), 1e-3);
    };
    if (depth == 96)
      check(0.0f);
    else
      check(UBYTE(0));
    EXPECT_TRUE(rows.AllInside());
  }
}

TEST_F(WideModes, ChannelScatterRepeatsAndSplitsAlike) {
  const int w = 64, h = 40;
  Qv_Image *image = Picture(24, w, h, WidePattern);
  ASSERT_NE(image, nullptr);
  // 100 and 140 exceed both sides of the 64 x 40 picture, so source places must be kept inside it;
  // a range of 1 leaves no movement.
  qv::modes::ScatterRanges r{{100, 40, 1}, {16, 1, 140}, 7};
  // Rows 10..12, whole, and split at column 23.
  auto run = [&](LONG x1, LONG x2, BandOut<UBYTE> &out, FakeRows &rows) {
    BandMsg<UBYTE> msg(image, nullptr, out);
    Qv_ImageLock source{};
    qv::modes::ScatterSourceRect(r, w, h, x1, 10, x2, 12, &source.x1, &source.y1, &source.x2,
                                 &source.y2);
    ASSERT_TRUE(rows.Get(&source));
    ASSERT_TRUE(qv::modes::ScatterBand(msg.msg, source, r));
  };
  FakeRows rows(w, h, false, WidePattern);
  BandOut<UBYTE> whole(0, 10, w - 1, 12, 0), again(0, 10, w - 1, 12, 0);
  BandOut<UBYTE> left(0, 10, 22, 12, 0), right(23, 10, w - 1, 12, 0);
  run(0, w - 1, whole, rows);
  run(0, w - 1, again, rows);
  run(0, 22, left, rows);
  run(23, w - 1, right, rows);
  EXPECT_TRUE(rows.AllInside());
  // Without this, a scatter that merely copied the picture would pass the repeat and split checks.
  bool moved = false;
  for (LONG y = 10; y <= 12; ++y)
    for (LONG x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const UBYTE v = whole.At(c, x, y);
        ASSERT_NE(v, FakeRows::kPoison);
        ASSERT_EQ(v, again.At(c, x, y));
        // A pixel's source must depend on its place in the picture, not on where its band begins;
        // otherwise bands processed separately would show a seam at column 23.
        ASSERT_EQ(v, x < 23 ? left.At(c, x, y) : right.At(c, x, y));
        moved = moved || v != WidePattern(c, x, y);
      }
  EXPECT_TRUE(moved);
  // Ranges of 1 copy the picture.
  qv::modes::ScatterRanges still{{1, 1, 1}, {1, 1, 1}, 7};
  // run captures r by reference, so this assignment changes the ranges used by the next call.
  r = still;
  BandOut<UBYTE> copy(0, 10, w - 1, 12, 0);
  run(0, w - 1, copy, rows);
  for (LONG x = 0; x < w; ++x) EXPECT_EQ(copy.At(2, x, 11), WidePattern(2, x, 11));
}

// A filled rectangle of mask: its outline is the one-pixel border inside it.
int Mask(int, int x, int y) { return x >= 2 && x <= 7 && y >= 1 && y <= 4 ? 200 : (x == 9 ? 127 : 0); }

TEST_F(WideModes, OutlineOfAPaintedRectangle) {
  const int w = 12, h = 6;
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = Picture(depth, w, h, [](int, int, int) { return 100; });
    ASSERT_NE(image, nullptr);
    FakeRows mask(w, h, depth == 96, Mask, 1);
    auto check = [&](auto marker, LONG y1, LONG y2) {
      using T = decltype(marker);
      Qv_ImageLock source{};
      // A row's border depends on the rows above and below it, so the mask rectangle has to reach
      // past the band: row 4 alone is known to be the bottom edge only by reading row 5.
      qv::modes::OutlineMaskRect(w, h, 0, y1, w - 1, y2, &source.x1, &source.y1, &source.x2,
                                 &source.y2);
      ASSERT_TRUE(mask.Get(&source));
      BandOut<T> out(0, y1, w - 1, y2, marker);
      BandMsg<T> msg(image, nullptr, out);
      ASSERT_TRUE(qv::modes::OutlineBand(msg.msg, source, w, h));
      auto byte = [](T v) { return sizeof(T) == 1 ? double(v) : Byte(float(v)); };
      for (LONG y = y1; y <= y2; ++y)
        for (LONG x = 0; x < w; ++x) {
          // Coverage counts as inside from 128 up, so column 9 of the mask, at 127, leaves the
          // picture untouched.
          const bool in = Mask(0, x, y) >= 128;
          const bool border = in && (x == 2 || x == 7 || y == 1 || y == 4);
          // Border pixels alternate four black and four white along x + y: (7, 4) gives 11 mod 8 =
          // 3, black, and (6, 1) gives 7, white. Everything else keeps the picture's 100.
          const double want = border ? ((x + y) % 8 < 4 ? 0 : 255) : 100;
          EXPECT_NEAR(byte(out.At(0, x, y)), want, 1e-3) << depth << " at " << x << "," << y;
        }
    };
    if (depth == 96) {
      check(0.0f, 0, 5);
      check(0.0f, 4, 4);
    } else {
      check(UBYTE(0), 0, 5);
      // Row 1 is the top edge and row 2 is not, which takes mask rows 0 and 3 from outside the
      // band.
      check(UBYTE(0), 1, 2);
    }
    EXPECT_TRUE(mask.AllInside());
  }
}

TEST_F(WideModes, OutlineEdgesAndSinglePixels) {
  // A mask full to the image's edges: the edge rows and columns compare with
  // themselves, so nothing is border.
  const int w = 5, h = 3;
  Qv_Image *image = Picture(24, w, h, [](int, int, int) { return 100; });
  FakeRows full(w, h, false, [](int, int, int) { return 255; }, 1);
  Qv_ImageLock source{};
  qv::modes::OutlineMaskRect(w, h, 0, 0, w - 1, h - 1, &source.x1, &source.y1, &source.x2, &source.y2);
  ASSERT_TRUE(full.Get(&source));
  BandOut<UBYTE> out(0, 0, w - 1, h - 1, 0);
  BandMsg<UBYTE> msg(image, nullptr, out);
  ASSERT_TRUE(qv::modes::OutlineBand(msg.msg, source, w, h));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) EXPECT_EQ(out.At(1, x, y), 100);
  // One painted pixel is its own border (at (2, 1): (2 + 1) mod 8 < 4, black).
  FakeRows dot(w, h, false, [](int, int x, int y) { return x == 2 && y == 1 ? 128 : 0; }, 1);
  // source still holds the whole-picture rectangle from above, so only its rows are replaced; msg
  // writes over the same out.
  ASSERT_TRUE(dot.Get(&source));
  ASSERT_TRUE(qv::modes::OutlineBand(msg.msg, source, w, h));
  EXPECT_EQ(out.At(1, 2, 1), 0);
  EXPECT_EQ(out.At(1, 3, 1), 100);
}

TEST_F(WideModes, SelectionModeOnALayer) {
  // Through the class: the layer's own coverage is the mask.
  const int w = 12, h = 6;
  Qv_Image *image = Picture(24, w, h, [](int, int, int) { return 100; });
  // The layer's colour is black while the expected inside pixels stay 100, so its colour must not
  // be painted.
  const UBYTE colour[3] = {0, 0, 0};
  Qv_Image *layer = PaintLayer(image, [](int x, int y) { return Mask(0, x, y); }, colour);
  ASSERT_NE(layer, nullptr);
  const ULONG mode = Mode("SelectionMode");
  BandOut<UBYTE> out(0, 0, w - 1, h - 1, 0);
  BandMsg<UBYTE> msg(image, layer, out);
  msg.Run(mode);
  EXPECT_EQ(out.At(0, 2, 1), 0);    // (2 + 1) mod 8 = 3: black
  EXPECT_EQ(out.At(0, 3, 1), 255);  // (3 + 1) mod 8 = 4: white
  EXPECT_EQ(out.At(0, 4, 2), 100);  // inside
  EXPECT_EQ(out.At(0, 9, 2), 100);  // 127 is out
}

}  // namespace
}  // namespace modetest
