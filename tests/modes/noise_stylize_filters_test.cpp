// The noise, median, line and stylize filters by the cases each is known
// by: TV scan lines, deinterlace, make seamless, the filters' random
// numbers, add noise, randomize, despeckle, remove noise, cracked paint and
// contour map. The expected pixels come from plain models here (sorted
// windows, weights written out); the sweep (filter_sweep_test.cpp) covers
// bandings, depths passed through and settings held to their ranges.
#include <map>
#include <set>

#include "Qv/CheckBox.h"
#include "Qv/NumericEdit.h"
#include "modes/AddNoiseMode.h"
#include "modes/ContourMapMode.h"
#include "modes/DeinterlaceMode.h"
#include "modes/DespeckleMode.h"
#include "modes/MakeSeamlessMode.h"
#include "modes/RandomizeMode.h"
#include "modes/TVScanlinesMode.h"
#include "modes/filter_bands.h"
#include "modes/modes_testutil.h"
#include "modes/pointfilter.h"

namespace modetest {
namespace {

using namespace qv::modes;
using Pixel = std::function<int(int, int, int)>;

// A filter's output over a w x h picture, plane by plane.
template <class T>
struct Result {
  // The planes lie one after another in v, each as h rows of w values with no padding.
  int w, h;
  std::vector<T> v;
  // For w = 14 and h = 7, At(1, 2, 3) reads index (1 x 7 + 3) x 14 + 2 = 142. Nothing checks the
  // ranges, so c, x and y must lie inside the picture.
  T At(int c, int x, int y) const { return v[(size_t(c) * size_t(h) + size_t(y)) * size_t(w) + size_t(x)]; }
};

// With makes a mode and sets it up, and Run passes a generated picture through it and hands back
// the output planes. The tests compare those planes with values worked out from the same pixel
// function.
class NoiseStylize : public ModeFixture {
 protected:
  ULONG With(const char *name, std::initializer_list<std::pair<ULONG, LONG>> settings) {
    const ULONG mode = Mode(name);
    EXPECT_NE(mode, 0u) << name;
    // The setters are sent in the order listed, and settings left out keep the mode's defaults,
    // which some tests rely on.
    for (const auto &[setter, value] : settings) Qv_DoMethod(mode, setter, qv::ToWord(value));
    return mode;
  }
  // The whole picture in bands of `rows` rows (0: one band).
  template <class T>
  Result<T> Run(ULONG mode, ULONG depth, int w, int h, const Pixel &pixel, LONG rows = 0) {
    Qv_Image *image = Picture(depth, w, h, pixel);
    // The same pixel function feeds both the image and the rows, so the two must be given the same
    // size and depth. Depths 8 and 32 have one plane, 24 and 96 have three; 32 and up are floats.
    FakeRows fake(w, h, depth >= 32, pixel, depth == 8 || depth == 32 ? 1 : 3);
    // T must suit the depth: UBYTE for 8 and 24, float for 32 and 96. Columns 0 to w - 1 are the
    // full width.
    Result<T> r{w, h, FilterPass<T>(mode, image, fake, 0, w - 1, rows ? rows : h, false)};
    // Asked after the pass, so each test that goes through Run makes this check as well.
    EXPECT_TRUE(fake.AllInside());
    return r;
  }
};

Pixel Flat(int v) {
  return [v](int, int, int) { return v; };
}
// A repeatable pattern of 0..250 in which the pixels picked by the mod 11 test turn bright,
// 219..250, to give the medians outliers to remove. (0, 0, 0) is picked and gives 250; (0, 1, 0)
// is not and gives 37. The coordinates must not be negative, or % would give negative values.
int Speckled(int c, int x, int y) {
  const int v = (c * 61 + x * 37 + y * 23 + x * y * 7) % 251;
  return (x * 7 + y * 3 + c) % 11 == 0 ? 250 - v / 8 : v;
}

// ---- TV scan lines, deinterlace, make seamless --------------------------------------

TEST_F(NoiseStylize, TVScanLinesKeepOnePlanePerStripeAndDarkenLines) {
  struct Case {
    LONG stripe, line, darkness;
    int value;
    const char *planes;           // the plane each of columns 0.. keeps
    std::set<int> dark_rows;      // of rows 0..6
    int dark_value;
  };
  // Column x keeps plane (x / stripe) mod 3, and the dark rows are the multiples of line + 1, none
  // when line is 0. Darkness is taken off the value: 255 - 50 = 205 and 255 - 100 = 155, while 30
  // - 50 is held at 0.
  const Case cases[] = {
      {2, 2, 50, 255, "RRGGBBRRGGBBRR", {0, 3, 6}, 205},
      {1, 0, 50, 255, "RGBRGBRGBRGBRG", {}, 0},
      {1, 1, 50, 255, "RGBRGBRGBRGBRG", {0, 2, 4, 6}, 205},
      {3, 1, 100, 255, "RRRGGGBBBRRRGG", {0, 2, 4, 6}, 155},
      {2, 2, 50, 30, "RRGGBBRRGGBBRR", {0, 3, 6}, 0},
  };
  for (const Case &k : cases) {
    const ULONG tv = With("TVScanlinesMode", {{Qv_SetTVScanlinesStripe, k.stripe},
                                              {Qv_SetTVScanlinesLine, k.line},
                                              {Qv_SetTVScanlinesDarkness, k.darkness}});
    // Bands of two rows start at 0, 2, 4 and 6, so with a line of 2 the dark row 3 is the second
    // row of its band. The pattern has to count from the top of the picture, not of the band.
    const auto out = Run<UBYTE>(tv, 24, 14, 7, Flat(k.value), 2);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 14; ++x)
        for (int c = 0; c < 3; ++c) {
          const bool kept = k.planes[x] == "RGB"[c];
          // The dropped planes are 0 on dark rows too, so this test comes before the one for the
          // row.
          const int want = !kept ? 0 : k.dark_rows.count(y) ? k.dark_value : k.value;
          ASSERT_EQ(out.At(c, x, y), want) << k.planes << " x " << x << " y " << y << " c " << c;
        }
  }
}

TEST_F(NoiseStylize, DeinterlaceBlendsPairsOrRepeatsAField) {
  struct Case {
    LONG method;
    int height, row;
    int a, b;  // the row is the average of input rows a and b
  };
  // Method 0 averages rows 0 and 1, 2 and 3 and so on. Method 1 keeps the odd rows and fills each
  // even row from the one above; row 0 has none above and stays. Method 2 keeps the even rows and
  // fills each odd row from the one below.
  const Case cases[] = {
      {0, 8, 4, 4, 5}, {0, 8, 5, 4, 5}, {0, 7, 6, 6, 6},  // an unpaired last row
      {1, 8, 0, 0, 0}, {1, 8, 2, 1, 1}, {1, 8, 3, 3, 3},
      {2, 8, 1, 2, 2}, {2, 8, 4, 4, 4}, {2, 8, 7, 7, 7},  // the bottom odd row stays
  };
  for (const Case &k : cases) {
    const ULONG mode = With("DeinterlaceMode", {{Qv_SetDeinterlaceMethod, k.method}});
    // With one row to a band, the second row of a pair, or the row to repeat, lies in another band
    // and must still be read from the input.
    const auto out = Run<UBYTE>(mode, 24, 9, k.height, Speckled, 1);
    for (int x = 0; x < 9; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(out.At(c, x, k.row), (Speckled(c, x, k.a) + Speckled(c, x, k.b)) / 2)
            << "method " << k.method << " row " << k.row << " x " << x;
  }
}

TEST_F(NoiseStylize, MakeSeamlessBlendsEachEdgeTowardTheOther) {
  struct Case {
    LONG border;
    int width, x;
    // Weights of the last column, the first column and the pixel itself. In each case they add up
    // to the divisor, so the result is a true average.
    int w_last, w_first, w_self, divisor;
  };
  // The two sides do not fade alike, so neither can be derived by mirroring the other: 39 columns
  // in from the left the far edge still weighs 25 of 40, but 39 in from the right only 1 of 40.
  // With a border of 10, columns 4 and 9 are still wholly the last column.
  const Case cases[] = {
      {40, 300, 0, 40, 0, 0, 40},   {40, 300, 299, 0, 40, 0, 40}, {40, 300, 39, 25, 0, 15, 40},
      {40, 300, 40, 0, 0, 1, 1},    {40, 300, 259, 0, 0, 1, 1},   {40, 300, 260, 0, 1, 39, 40},
      {10, 300, 9, 10, 0, 0, 10},   {10, 300, 4, 10, 0, 0, 10},
      {40, 50, 30, 31, 0, 9, 40},  // both edges reach: the left rule holds
  };
  // The value does not depend on the row, which is why output row 1 can be checked against inputs
  // taken at row 0.
  auto pixel = [](int c, int x, int) { return (x * 7 + c * 50 + 3) % 256; };
  for (const Case &k : cases) {
    const ULONG mode = With("MakeSeamlessMode", {{Qv_SetMakeSeamlessBorder, k.border}});
    const auto out = Run<UBYTE>(mode, 24, k.width, 2, pixel);
    for (int c = 0; c < 3; ++c) {
      const int first = pixel(c, 0, 0), last = pixel(c, k.width - 1, 0), self = pixel(c, k.x, 0);
      // The division drops the fraction. For border 40, x = 39 and c = 0: last = 48 and self = 20,
      // so (25 x 48 + 15 x 20) / 40 = 37.5 gives 37.
      const int want = (k.w_last * last + k.w_first * first + k.w_self * self) / k.divisor;
      EXPECT_EQ(out.At(c, k.x, 1), want) << "border " << k.border << " x " << k.x;
    }
  }
  // Columns 40..259 keep their values everywhere.
  const auto out = Run<UBYTE>(Mode("MakeSeamlessMode"), 24, 300, 1, pixel);
  // The mode is fresh here, so this also holds the default border to no more than 40 columns.
  for (int x = 40; x < 260; ++x) ASSERT_EQ(out.At(1, x, 0), pixel(1, x, 0)) << x;
}

// ---- random numbers, add noise, randomize ----------------------------------------------

TEST_F(NoiseStylize, TheGeneratorIsTheClassicLinearCongruence) {
  struct Case {
    ULONG seed;
    ULONG first[4];
  };
  for (const Case &k : {Case{0, {38, 7719, 21238, 2437}}, Case{1, {41, 18467, 6334, 26500}}}) {
    // One generator gives all four numbers in turn, so a wrong state after one draw shows in those
    // that follow.
    FilterRandom r(k.seed, 0);
    for (ULONG want : k.first) EXPECT_EQ(r.Next(), want) << "seed " << k.seed;
  }
  // Skipping n draws must leave the generator just where n calls of Next would, including n = 0,
  // which must change nothing.
  for (uint64_t skip : {0ull, 1ull, 7ull, 1000ull, 123457ull}) {
    FilterRandom stepped(99, 5), jumped(99, 5);
    for (uint64_t i = 0; i < skip; ++i) stepped.Next();
    SkipDraws(jumped, skip);
    // The state itself is compared rather than the next draw, since two different states can give
    // the same number.
    EXPECT_EQ(jumped.x, stepped.x) << skip;
  }
}

TEST_F(NoiseStylize, AddNoiseSpacingAmountAndColour) {
  const int w = 40, h = 30;
  // Spacing 99 leaves every pixel (t mod 100 is never above 99).
  const ULONG none = With("AddNoiseMode", {{Qv_SetAddNoiseSpacing, 99}, {Qv_SetModeAmount, 300}});
  const auto kept8 = Run<UBYTE>(none, 24, w, h, Speckled);
  const auto keptf = Run<float>(none, 96, w, h, Speckled);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(kept8.At(c, x, y), Speckled(c, x, y));
        // Exact equality is meant: a pixel left alone must keep its float value, not pass through
        // an inexact conversion.
        ASSERT_EQ(keptf.At(c, x, y), float(Speckled(c, x, y) / 255.0f));
      }
  // Amount 1: every change is -1 or 0, both seen; one change for all three
  // channels without colour.
  for (LONG colour : {1, 0}) {
    const ULONG one = With("AddNoiseMode", {{Qv_SetModeAmount, 1}, {Qv_SetModeColourMode, colour}});
    // 100 is far from both 0 and 255, so the limits of 8 bits cannot hide a change.
    const auto o8 = Run<UBYTE>(one, 24, w, h, Flat(100));
    const auto of = Run<float>(one, 96, w, h, Flat(100));
    std::map<int, int> seen;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int d = o8.At(c, x, y) - 100;
          ++seen[d];
          // The float picture must get the same change at the same place as the 8-bit one; the
          // tolerance only covers float rounding.
          EXPECT_NEAR(Byte(of.At(c, x, y)) - 100, d, 1e-3);
          if (!colour) ASSERT_EQ(o8.At(c, x, y), o8.At(0, x, y));
        }
    // The size is checked before seen[-1] and seen[0] are read, because operator[] adds a missing
    // key and would make the count 2 by itself.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[-1], 0);
    EXPECT_GT(seen[0], 0);
  }
  // 8 bits hold to 0..255; floats are not held.
  const ULONG strong = With("AddNoiseMode", {{Qv_SetModeAmount, 300}});
  const auto white = Run<UBYTE>(strong, 24, w, h, Flat(255));
  const auto whitef = Run<float>(strong, 96, w, h, Flat(255));
  int below = 0, above = 0;
  // On white, 8 bits can only show the downward changes, as upward ones stop at 255; the floats
  // show the upward ones as values over 1.0. Both results have the same size, so one index serves
  // for both.
  for (size_t i = 0; i < white.v.size(); ++i) below += white.v[i] < 255, above += whitef.v[i] > 1.0f;
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

TEST_F(NoiseStylize, NoiseFollowsTheSeedNotThePicturesPlace) {
  const int w = 33, h = 21;
  const ULONG a = With("AddNoiseMode", {{Qv_SetAddNoiseSeed, 5}});
  // The same mode object runs again below, so a second pass must start its random numbers afresh
  // and not go on from where this one ended.
  const auto first = Run<UBYTE>(a, 24, w, h, Speckled);
  // Another picture (other memory) of the same pixels, in single rows.
  EXPECT_EQ(Run<UBYTE>(a, 24, w, h, Speckled, 1).v, first.v);
  EXPECT_EQ(Run<UBYTE>(With("AddNoiseMode", {{Qv_SetAddNoiseSeed, 5}}), 24, w, h, Speckled).v,
            first.v);
  EXPECT_NE(Run<UBYTE>(With("AddNoiseMode", {{Qv_SetAddNoiseSeed, 6}}), 24, w, h, Speckled).v,
            first.v);
  const ULONG r = With("RandomizeMode", {{Qv_SetRandomizeSeed, 5}});
  const auto scattered = Run<UBYTE>(r, 24, w, h, Speckled);
  // Bands of three rows must scatter just as one band does, so the draws for a pixel may not
  // depend on where its band starts.
  EXPECT_EQ(Run<UBYTE>(r, 24, w, h, Speckled, 3).v, scattered.v);
  EXPECT_NE(Run<UBYTE>(With("RandomizeMode", {{Qv_SetRandomizeSeed, 9}}), 24, w, h, Speckled).v,
            scattered.v);
}

TEST_F(NoiseStylize, RandomizeTakesSourcesFromItsRectangle) {
  struct Case {
    LONG xr, yr, xo, yo;
    int x_lo, x_hi, y_lo, y_hi;  // source offsets
  };
  // The source column is x - dX + n with n from 0 to range - 1, where dX = range x offset / 100 +
  // range / 2 in whole numbers; rows work the same way. For a range of 12, dX = 6 gives -6..5. For
  // the Y range 3 at -100, dY = -3 + 1 = -2 gives 2..4.
  const Case cases[] = {
      {1, 1, 0, 0, 0, 0, 0, 0},       // the picture unchanged
      {4, 1, 100, 0, -6, -3, 0, 0},   // XO = 100: dX = 4 + 2
      {4, 1, -100, 0, 2, 5, 0, 0},    // XO = -100: dX = -4 + 2
      {12, 12, 0, 0, -6, 5, -6, 5},
      {5, 3, 0, -100, -2, 2, 2, 4},
  };
  const int w = 60, h = 40;
  // Red holds the column and green the row, so each output pixel tells where it came from. Width
  // and height must stay below 256 for this to fit in a byte.
  auto where = [](int c, int x, int y) { return c == 0 ? x : c == 1 ? y : (x + y) % 256; };
  for (const Case &k : cases) {
    const ULONG mode = With("RandomizeMode", {{Qv_SetRandomizeXRange, k.xr},
                                              {Qv_SetRandomizeYRange, k.yr},
                                              {Qv_SetRandomizeXOffset, k.xo},
                                              {Qv_SetRandomizeYOffset, k.yo}});
    const auto out = Run<UBYTE>(mode, 24, w, h, where);
    std::set<int> dxs, dys;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = out.At(0, x, y), sy = out.At(1, x, y);
        ASSERT_EQ(out.At(2, x, y), (sx + sy) % 256) << "one source for all channels";
        // Sources past an edge use the edge pixel, so the bounds are clamped too: offsets 2..5 at
        // x = 58 both become column 59.
        ASSERT_GE(sx, std::clamp(x + k.x_lo, 0, w - 1)) << k.xr << " " << k.xo;
        ASSERT_LE(sx, std::clamp(x + k.x_hi, 0, w - 1)) << k.xr << " " << k.xo;
        ASSERT_GE(sy, std::clamp(y + k.y_lo, 0, h - 1));
        ASSERT_LE(sy, std::clamp(y + k.y_hi, 0, h - 1));
        // The margin of 10 is more than the largest offset, 6. Nearer the edges clamping would add
        // false offsets, such as 0 at the last column for a range of 2..5.
        if (x >= 10 && x < w - 10 && y >= 10 && y < h - 10) dxs.insert(sx - x), dys.insert(sy - y);
      }
    // Away from the edges every offset of the rectangle turns up.
    EXPECT_EQ(int(dxs.size()), k.x_hi - k.x_lo + 1);
    // The bounds were asserted for each pixel above, so a matching count means that no offset in
    // the range is missing.
    EXPECT_EQ(int(dys.size()), k.y_hi - k.y_lo + 1);
  }
}

// ---- despeckle and remove noise ------------------------------------------------------------

// The median of the (2r + 1)^2 window, edges repeated; or, separable, the
// median of the window's column medians.
int WindowMedian(const Pixel &p, int w, int h, int c, int x, int y, int r, bool exact) {
  auto at = [&](int i, int j) { return p(c, std::clamp(i, 0, w - 1), std::clamp(j, 0, h - 1)); };
  std::vector<int> all, columns;
  for (int i = x - r; i <= x + r; ++i) {
    std::vector<int> column;
    for (int j = y - r; j <= y + r; ++j) column.push_back(at(i, j)), all.push_back(at(i, j));
    std::sort(column.begin(), column.end());
    // The column has 2r + 1 sorted values, so index r is its middle one.
    columns.push_back(column[size_t(r)]);
  }
  // The two medians can differ. Columns (1, 1, 9), (1, 5, 9) and (6, 7, 8) have the medians 1, 5
  // and 7, which give 5, but the middle of all nine values is 6.
  std::vector<int> &v = exact ? all : columns;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST_F(NoiseStylize, DespeckleReplacesByTheWindowMedian) {
  struct Case {
    LONG radius, high, threshold, above;
  };
  // A threshold of 0 replaces every pixel by the median, since no difference is below 0. The
  // threshold of 20 is run both ways, so the two cases replace opposite sets of pixels.
  const Case cases[] = {{1, 1, 0, 1}, {3, 1, 0, 1}, {10, 1, 0, 1}, {2, 0, 0, 1},
                        {4, 0, 0, 1}, {2, 1, 20, 1}, {2, 1, 20, 0}, {2, 0, 9, 0}};
  const int w = 31, h = 23;
  for (const Case &k : cases) {
    const ULONG mode = With("DespeckleMode", {{Qv_SetDespeckleRadius, k.radius},
                                              {Qv_SetDespeckleHighQuality, k.high},
                                              {Qv_SetDespeckleThreshold, k.threshold},
                                              {Qv_SetDespeckleReplaceAbove, k.above}});
    for (ULONG depth : {8u, 24u}) {
      // Bands of five rows are shorter than the window at radius 3 and up (21 rows at radius 10),
      // so the median must reach over several bands.
      const auto out = Run<UBYTE>(mode, depth, w, h, Speckled, 5);
      const int planes = depth == 8 ? 1 : 3;
      for (int c = 0; c < planes; ++c)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int m = WindowMedian(Speckled, w, h, c, x, y, int(k.radius), k.high != 0);
            const int v = Speckled(c, x, y);
            // The comparison is strict: with a threshold of 20, a pixel exactly 20 from its median
            // counts as far. It is replaced when above is 1 and kept when it is 0.
            const bool near = std::abs(m - v) < k.threshold;
            const int want = k.above ? (near ? v : m) : (near ? m : v);
            ASSERT_EQ(out.At(c, x, y), want) << "radius " << k.radius << " high " << k.high
                                             << " at " << x << "," << y << " depth " << depth;
          }
    }
  }
  // A new despeckle is the exact 3 x 3 median.
  const auto fresh = Run<UBYTE>(Mode("DespeckleMode"), 24, w, h, Speckled);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(fresh.At(2, x, y), WindowMedian(Speckled, w, h, 2, x, y, 1, true));
}

// The members of a panel of a class, depth first.
void Members(ULONG object, ULONG class_id, std::vector<ULONG> *found) {
  if (!object) return;
  // The object is added before its items are visited, so the results follow the panel's order; the
  // panel test picks boxes and fields by that index.
  if (Qv_GetObjectClassID(object) == class_id) found->push_back(object);
  for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m;
       m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
    Members(m, class_id, found);
}

TEST_F(NoiseStylize, DespecklePanelShowsTheChoicesInUse) {
  const ULONG mode = Mode("DespeckleMode");
  const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_GetModePanel));
  std::vector<ULONG> boxes, fields;
  Members(panel, Qv_CheckBoxClassID, &boxes);
  Members(panel, Qv_NumericEditClassID, &fields);
  ASSERT_EQ(boxes.size(), 4u);  // above, below, low, high
  ASSERT_EQ(fields.size(), 2u);  // radius, threshold
  // One digit per box in the order above, below, low, high: "1001" means replace above and high
  // quality. Each pair must show exactly one 1.
  auto states = [&] {
    std::string s;
    for (ULONG b : boxes) s += Qv_DoMethod(b, Qv_GetCheckBoxState) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(states(), "1001");
  EXPECT_EQ(LONG(Qv_DoMethod(fields[1], Qv_GetNumericValue)), 0);
  // A click on the checked box leaves the choice and the box checked.
  Qv_DoMethod(boxes[3], Qv_SetCheckBoxState, 0);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetDespeckleHighQuality), 1u);
  EXPECT_EQ(states(), "1001");
  // A click on the other box of the pair moves the choice.
  Qv_DoMethod(boxes[2], Qv_SetCheckBoxState, 1);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetDespeckleHighQuality), 0u);
  EXPECT_EQ(states(), "1010");
  Qv_DoMethod(boxes[1], Qv_SetCheckBoxState, 1);
  // Only the first pair moves; low quality, chosen just before, has to stay, hence "0110" below.
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetDespeckleReplaceAbove), 0u);
  EXPECT_EQ(states(), "0110");
  // Settings from elsewhere (scripts, stored text) show too.
  Qv_DoMethod(mode, Qv_SetDespeckleReplaceAbove, 1);
  // Both choices stand at their other value here, so the boxes really have to change for "1001" to
  // come back.
  Qv_DoMethod(mode, Qv_SetDespeckleHighQuality, 1);
  Qv_DoMethod(mode, Qv_SetDespeckleThreshold, 30);
  EXPECT_EQ(states(), "1001");
  EXPECT_EQ(LONG(Qv_DoMethod(fields[1], Qv_GetNumericValue)), 30);
}

TEST_F(NoiseStylize, RemoveNoiseReplacesOnlyPixelsBeyondTheThreshold) {
  const int w = 29, h = 17;
  for (LONG threshold : {100, 1, 10}) {
    const ULONG mode = With("RemoveNoiseMode", {{Qv_SetModeThreshold, threshold}});
    // The threshold is a percentage of 255, rounded down: 1 gives 2, 10 gives 25 and 100 gives
    // 255. No two values of the pattern are that far apart, so at 100 the picture must come back
    // unchanged.
    const int t = int(threshold * 255 / 100);
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const bool fl = depth >= 32;
      const int planes = depth == 8 || depth == 32 ? 1 : 3;
      // Generic because Run returns bytes or floats by depth; the values are put on the 0..255
      // scale before comparing.
      auto check = [&](const auto &out) {
        for (int c = 0; c < planes; ++c)
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const int m = WindowMedian(Speckled, w, h, c, x, y, 1, true);
              const int v = Speckled(c, x, y);
              // Here a difference equal to the threshold keeps the pixel, unlike in despeckle: at
              // 10 percent a difference of 25 stays and 26 is replaced.
              const int want = std::abs(m - v) > t ? m : v;
              ASSERT_NEAR(OnByteScale(out.At(c, x, y)), want, 1e-3)
                  << "threshold " << threshold << " depth " << depth << " at " << x << "," << y;
            }
      };
      if (fl)
        check(Run<float>(mode, depth, w, h, Speckled, 4));
      else
        check(Run<UBYTE>(mode, depth, w, h, Speckled, 4));
    }
  }
}

// ---- cracked paint and contour map --------------------------------------------------------

TEST_F(NoiseStylize, CrackedPaintKeepsFlatAreasAndCracksADot) {
  const ULONG mode = Mode("CrackedPaintMode");
  const auto flat = Run<UBYTE>(mode, 24, 9, 7, Flat(100));
  // The weights add up to 0, so equal neighbours cancel out. The flat picture also covers the
  // borders, where part of the window lies outside.
  for (UBYTE v : flat.v) ASSERT_EQ(v, 100);
  // 104 on 100 at (4, 3): each neighbour gains 4 x the weight that reaches
  // it from the dot.
  auto dot = [](int, int x, int y) { return x == 4 && y == 3 ? 104 : 100; };
  struct Case {
    int dx, dy, want;
  };
  // The dot itself becomes 104 + 4 x 32 = 232. Around it, 60 is 100 - 4 x 10, 88 is 100 - 4 x 3
  // and 112 is 100 + 4 x 3. (2, 2) is out of reach and keeps 100.
  const Case cases[] = {{0, 0, 232}, {-1, -1, 60}, {1, 1, 60},  {0, -1, 88}, {1, -1, 88},
                        {-1, 0, 88}, {1, 0, 88},   {-1, 1, 88}, {0, 1, 112}, {2, 2, 100}};
  const auto out = Run<UBYTE>(mode, 24, 9, 7, dot, 2);
  const auto grey = Run<UBYTE>(mode, 8, 9, 7, dot, 2);
  for (const Case &k : cases) {
    EXPECT_EQ(out.At(1, 4 + k.dx, 3 + k.dy), k.want) << k.dx << "," << k.dy;
    EXPECT_EQ(grey.At(0, 4 + k.dx, 3 + k.dy), k.want) << k.dx << "," << k.dy;
  }
  const auto bright = Run<UBYTE>(mode, 24, 9, 7, [](int, int x, int y) { return x == 4 && y == 3 ? 200 : 100; });
  // A dot 100 above its surroundings goes far past both limits: 200 + 100 x 32 is held at 255, and
  // its upper left neighbour, 100 - 100 x 10, at 0.
  EXPECT_EQ(bright.At(0, 4, 3), 255);
  EXPECT_EQ(bright.At(0, 3, 2), 0);
}

TEST_F(NoiseStylize, ContourMapMovesByBrightnessAndSnapsToTheGrid) {
  const int w = 37, h = 29;
  // R = G = B = b(x, y), so v = 2b + trunc(b / 3).
  auto b = [](int x, int y) { return (x * 13 + y * 29 + x * y) % 120; };
  auto pixel = [b](int, int x, int y) { return b(x, y); };
  struct Case {
    LONG angle, strength, gx, gy;
    std::function<std::pair<int, int>(int x, int y)> source;
  };
  // A strength of 0 shifts nothing, so the first two cases show the grid alone: with a grid of 4 x
  // 3, pixel (7, 8) reads (4, 6).
  const Case cases[] = {
      {45, 0, 1, 1, [](int x, int y) { return std::pair{x, y}; }},
      {45, 0, 4, 3, [](int x, int y) { return std::pair{x - x % 4, y - y % 3}; }},
      // Angle 0: (cx, cy) = (0, 1025); S = 64: dym = 256, a shift of v / 4 rows.
      {0, 64, 1, 1,
       [b](int x, int y) {
         // For b = 30, v = 60 + 10 = 70 and the source lies 70 / 4 = 17 rows down, stopping at 28,
         // the last row. The shift is never negative, so no lower limit is needed.
         const int v = 2 * b(x, y) + b(x, y) / 3;
         return std::pair{x, std::min(y + v / 4, 28)};
       }},
      // Angle 90: (cx, cy) = (-1025, 0); S = 32: dxm = -128, v x -128 >> 10
      // rounds down; then snapped toward zero to columns of 5.
      {90, 32, 5, 1,
       [b](int x, int y) {
         const int v = 2 * b(x, y) + b(x, y) / 3;
         // For b = 30, 70 x -128 / 1024 = -8.75 rounds down to -9, so x = 23 gives 14 and snaps to
         // column 10. Cutting off the fraction instead would give 15 and the wrong column. A
         // negative nx ends at column 0.
         const int nx = x + int(std::floor(v * -128 / 1024.0));
         return std::pair{std::max(0, nx - nx % 5), y};
       }},
  };
  for (const Case &k : cases) {
    const ULONG mode = With("ContourMapMode", {{Qv_SetContourMapAngle, k.angle},
                                               {Qv_SetContourMapStrength, k.strength},
                                               {Qv_SetContourMapGridX, k.gx},
                                               {Qv_SetContourMapGridY, k.gy}});
    // The shift can reach many rows below a band of three, so sources have to come from the whole
    // input, not just the band.
    const auto out = Run<UBYTE>(mode, 24, w, h, pixel, 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Red alone is compared, as the input has the same value in all three planes.
        const auto [sx, sy] = k.source(x, y);
        ASSERT_EQ(out.At(0, x, y), b(sx, sy)) << "angle " << k.angle << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace modetest
