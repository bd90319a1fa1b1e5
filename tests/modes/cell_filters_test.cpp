// The cell filters (pixelize, honeycomb, bizarre pixelize) against models
// written here from their definitions.
#include <cstdint>

#include "modes/cellbands.h"
#include "modes/filter_bands.h"

namespace modetest {
namespace {

using namespace qv::modes;

class CellFilters : public ModeFixture {};

TEST_F(CellFilters, PixelizeGivesEachBlockItsTopLeftPixel) {
  const int w = 23, h = 17;
  const RefPicture pic{w, h, Varied};
  const struct {
    LONG bw, bh, x1, y1, x2, y2;
  } cases[] = {{1, 1, 0, 0, 22, 16},   {6, 6, 0, 0, 22, 16},   {6, 6, 7, 5, 13, 5},
               {4, 7, 21, 15, 22, 16}, {256, 3, 9, 0, 22, 4},  {5, 256, 0, 10, 22, 16}};
  for (const auto &k : cases)
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      Qv_Image *image = Picture(depth, w, h, Varied);
      const Pixelize p{k.bw, k.bh};
      auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &r) { return PixelizeBand(m, r, p); };
      const int planes = depth == 8 || depth == 32 ? 1 : 3;
      auto check = [&](const auto &out) {
        for (int c = 0; c < planes; ++c)
          for (LONG y = k.y1; y <= k.y2; ++y)
            for (LONG x = k.x1; x <= k.x2; ++x)
              ASSERT_NEAR(OnByteScale(out.At(planes == 1 ? 3 : c, x, y)),
                          double(pic.At(c, x / k.bw * k.bw, y / k.bh * k.bh)), 1e-3)
                  << k.bw << "x" << k.bh << " depth " << depth << " at " << x << "," << y;
      };
      const Reach reach = PixelizeReach(p);
      if (depth >= 32)
        check(RunBand<float>(image, Varied, k.x1, k.y1, k.x2, k.y2, reach, band));
      else
        check(RunBand<UBYTE>(image, Varied, k.x1, k.y1, k.x2, k.y2, reach, band));
    }
}

TEST(Honeycomb, CentresAndTies) {
  // r = 3: tiles of 18 x 12, corners (0, 0) .. (18, 12), the middle (9, 6).
  // A pixel (tx, ty) of a tile is as far from its corner (0, 0) as from the
  // middle where 6 tx + 4 ty = 13 r: never for an odd r, on a line for r = 2.
  const struct {
    LONG r, x, y, sx, sy;
  } cases[] = {
      {3, 9, 6, 9, 6},      // the middle itself
      {3, 1, 1, 0, 0},      // 2 from the corner, 89 from the middle (squared)
      {3, 17, 11, 18, 12},  // the corner of the next tiles
      {3, 20, 2, 18, 0},    // the next tile's top-left corner
      {3, 5, 3, 9, 6},      // 34 from the corner, 25 from the middle
      {3, 6, 1, 9, 6},      // 37 against 34
      {1, 1, 1, 0, 0},      // r = 1, middle (3, 2): 2 against 5
      {1, 2, 1, 3, 2},      // 5 against 2
      {2, 3, 2, 6, 4},      // r = 2: 13 from both, the middle wins the tie
      {2, 27, 10, 30, 12},  // the same place in the tile at (24, 8)
  };
  for (const auto &k : cases) {
    LONG sx = -1, sy = -1;
    HoneycombSource(k.r, k.x, k.y, &sx, &sy);
    EXPECT_EQ(sx, k.sx) << "r " << k.r << " at " << k.x << "," << k.y;
    EXPECT_EQ(sy, k.sy) << "r " << k.r << " at " << k.x << "," << k.y;
  }
}

TEST_F(CellFilters, HoneycombReadsAsFarAsItsCellsReach) {
  // Bands one column wide read their nearest centres, however far within
  // 13r/6 columns they lie (r = 6: the pixel (5, 12) of a tile ties between
  // the corner (0, 24) and the middle (18, 12), 13 columns away).
  const int w = 61, h = 43;
  const RefPicture pic{w, h, Varied};
  for (LONG r : {1, 3, 6, 12})
    for (ULONG depth : {8u, 24u, 96u}) {
      Qv_Image *image = Picture(depth, w, h, Varied);
      const Honeycomb hc{r};
      auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
        return HoneycombBand(m, rows, hc);
      };
      const int planes = depth == 8 ? 1 : 3;
      for (LONG x0 = 0; x0 < w; ++x0) {
        auto check = [&](const auto &out) {
          for (int c = 0; c < planes; ++c)
            for (LONG y = 0; y < h; ++y) {
              LONG sx, sy;
              HoneycombSource(r, x0, y, &sx, &sy);
              ASSERT_NEAR(OnByteScale(out.At(planes == 1 ? 3 : c, x0, y)), double(pic.At(c, sx, sy)),
                          1e-3)
                  << "r " << r << " depth " << depth << " at " << x0 << "," << y;
            }
        };
        if (depth == 96)
          check(RunBand<float>(image, Varied, x0, 0, x0, h - 1, HoneycombReach(hc), band));
        else
          check(RunBand<UBYTE>(image, Varied, x0, 0, x0, h - 1, HoneycombReach(hc), band));
      }
    }
}

// The honeycomb's centre for (x, y) found directly: the tile's nearest
// corner (half way between two, the right or lower one) unless the middle
// is as near.
void HoneycombModel(long r, long x, long y, long *sx, long *sy) {
  const long ox = x / (6 * r) * 6 * r, oy = y / (4 * r) * 4 * r;
  auto square = [&](long cx, long cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
  long best = -1;
  for (long cy : {oy, oy + 4 * r})
    for (long cx : {ox, ox + 6 * r})
      if (best < 0 || square(cx, cy) <= best) best = square(cx, cy), *sx = cx, *sy = cy;
  if (square(ox + 3 * r, oy + 2 * r) <= best) *sx = ox + 3 * r, *sy = oy + 2 * r;
}

TEST_F(CellFilters, HoneycombBandsMatchTheModelExactly) {
  const int w = 67, h = 45;
  const RefPicture pic{w, h, Varied};
  const struct {
    LONG r, x1, y1, x2, y2;
  } cases[] = {{1, 0, 0, 66, 44},  {2, 5, 3, 60, 20},   {3, 0, 0, 66, 44}, {3, 17, 11, 18, 40},
               {5, 29, 0, 66, 9},  {12, 0, 20, 40, 44}, {256, 0, 0, 66, 44}};
  for (const auto &k : cases)
    for (ULONG depth : {8u, 24u, 96u}) {
      const Honeycomb hc{k.r};
      auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
        return HoneycombBand(m, rows, hc);
      };
      const int planes = depth == 8 ? 1 : 3;
      auto check = [&](const auto &out) {
        for (int c = 0; c < planes; ++c)
          for (LONG y = k.y1; y <= k.y2; ++y)
            for (LONG x = k.x1; x <= k.x2; ++x) {
              long sx = 0, sy = 0;
              HoneycombModel(k.r, x, y, &sx, &sy);
              const int v = pic.At(c, sx, sy);
              const auto got = out.At(planes == 1 ? 3 : c, x, y);
              if constexpr (sizeof(got) == 1)
                ASSERT_EQ(got, v) << "r " << k.r << " at " << x << "," << y;
              else
                ASSERT_EQ(got, float(v) / 255.0f) << "r " << k.r << " at " << x << "," << y;
            }
      };
      Qv_Image *image = Picture(depth, w, h, Varied);
      if (depth == 96)
        check(RunBand<float>(image, Varied, k.x1, k.y1, k.x2, k.y2, HoneycombReach(hc), band));
      else
        check(RunBand<UBYTE>(image, Varied, k.x1, k.y1, k.x2, k.y2, HoneycombReach(hc), band));
    }
}

// The model of bizarre pixelize: 32-bit arithmetic with the 16-bit wraps of
// the offsets, written out.
int BizarreModel(const RefPicture &pic, int c, long x, long y, long length, long quality, long cx,
                 long cy, long pw, long ph) {
  long s = 100 / quality;
  if (s > length) s = length;
  if (s < 2) s = 1;
  const long n = length / s + 1;
  const long fw = 100 * (100 - pw), fh = 100 * (100 - ph);
  const long ox = int16_t(uint16_t((cx - x) * fw)), oy = int16_t(uint16_t((cy - y) * fh));
  long sum = 0, taken = 0;
  for (long k = length + 1; k > 0; k -= s, ++taken) {
    const long sx = x + long(std::floor(double(k * ox) / 1024.0));
    const long sy = y + long(std::floor(double(k * oy) / 1024.0));
    sum += pic.At(c, sx, sy);
  }
  EXPECT_EQ(taken, n);
  return int(sum / n);
}

TEST_F(CellFilters, BizarrePixelizeMatchesTheModel) {
  const int w = 64, h = 48;
  const RefPicture pic{w, h, Varied};
  const BizarrePixelize cases[] = {
      {1, 7, 32, 24, 85, 85},  {10, 7, 32, 24, 85, 85}, {40, 100, 5, 40, 60, 95},
      {100, 1, 70, -3, 1, 30}, {7, 30, 0, 0, 99, 2},
  };
  for (const BizarrePixelize &b : cases)
    for (ULONG depth : {8u, 24u}) {
      Qv_Image *image = Picture(depth, w, h, Varied);
      auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
        return BizarrePixelizeBand(m, rows, b);
      };
      const BandOut<UBYTE> out = RunBand<UBYTE>(image, Varied, 0, 0, w - 1, h - 1, {w, h}, band);
      const int planes = depth == 8 ? 1 : 3;
      for (int c = 0; c < planes; ++c)
        for (LONG y = 0; y < h; ++y)
          for (LONG x = 0; x < w; ++x)
            ASSERT_EQ(out.At(planes == 1 ? 3 : c, x, y),
                      BizarreModel(pic, c, x, y, b.length, b.quality, b.cx, b.cy, b.width, b.height))
                << "length " << b.length << " depth " << depth << " at " << x << "," << y;
    }
}

TEST_F(CellFilters, BizarrePixelizeKeepsUniformAreasAndItsIdentity) {
  const int w = 30, h = 20;
  auto white = [](int, int, int) { return 255; };
  // Thirteen samples of 255 stay 255 (a truncated reciprocal would make 254).
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = Picture(depth, w, h, white);
    const BizarrePixelize b{12, 100, 3, 4, 85, 85};
    auto band = [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
      return BizarrePixelizeBand(m, rows, b);
    };
    if (depth == 96) {
      const BandOut<float> out = RunBand<float>(image, white, 0, 0, w - 1, h - 1, {w, h}, band);
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) ASSERT_EQ(out.At(1, x, y), 1.0f);
    } else {
      const BandOut<UBYTE> out = RunBand<UBYTE>(image, white, 0, 0, w - 1, h - 1, {w, h}, band);
      for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) ASSERT_EQ(out.At(1, x, y), 255);
    }
  }
  // Width and height at 100 %: every sample is the pixel itself.
  Qv_Image *image = Picture(24, w, h, Varied);
  const BizarrePixelize same{1, 7, 15, 10, 100, 100};
  const BandOut<UBYTE> out =
      RunBand<UBYTE>(image, Varied, 0, 0, w - 1, h - 1, {w, h},
                     [&](const Qv_ModeBandMsg &m, const Qv_ImageLock &rows) {
                       return BizarrePixelizeBand(m, rows, same);
                     });
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) ASSERT_EQ(out.At(2, x, y), Varied(2, x, y));
}

}  // namespace
}  // namespace modetest
