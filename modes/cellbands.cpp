// The cell filters' bands (cellbands.h).
#include "modes/cellbands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// Computes the pixels of the three cell filters, one band at a time. Each public band function
// first holds its settings to their ranges, then has ForEachPlane call the matching plane template
// for the sample type in use. The templates work in picture coordinates, so cells line up across
// bands, and subtract the band's x1 and y1 only to index the output. The reach functions state how
// far outside a band the sources may lie.
template <class T>
void PixelizePlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Pixelize &p) {
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const T *row = in.Row(y - y % p.bh);
    T *o = out[y - v.y1];
    for (LONG x = v.x1; x <= v.x2;) {
      const LONG left = x - x % p.bw;
      // With bw = 6 and a band starting at column 8, left is 6 and end is 11, so columns 8 to 11
      // take column 6, which lies outside the band.
      const LONG end = std::min(v.x2, left + p.bw - 1);
      std::fill(o + (x - v.x1), o + (end - v.x1 + 1), row[in.ClampColumn(left)]);
      x = end + 1;
    }
  }
}

// A run of the columns of one tile's width that take the same centre: its
// first column and the centre's column, both from the tile's left edge,
// and the centre's row.
struct CellRun {
  LONG start, sx, sy;
};

// The runs of row y over one tile's width; the centres repeat every tile
// along the row, moved by its width.
void HoneycombRuns(LONG r, LONG y, std::vector<CellRun> *runs) {
  runs->clear();
  // With r = 3 and y = 0 the 18 columns give three runs: from 0 centre (0, 0), from 7 centre (9,
  // 6), from 12 centre (18, 0). The first run starts at 0, which HoneycombPlane relies on.
  for (LONG tx = 0; tx < 6 * r; ++tx) {
    LONG sx, sy;
    HoneycombSource(r, tx, y, &sx, &sy);
    if (runs->empty() || runs->back().sx != sx || runs->back().sy != sy) runs->push_back({tx, sx, sy});
  }
}

template <class T>
void HoneycombPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, LONG r) {
  const LONG w = 6 * r;
  thread_local std::vector<CellRun> runs;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    HoneycombRuns(r, y, &runs);
    T *o = out[y - v.y1];
    // The left edge of the tile that holds x1; the loop below then finds the run x1 falls in, as a
    // band may start inside a tile.
    LONG tile = v.x1 - v.x1 % w;
    size_t i = 0;
    while (i + 1 < runs.size() && runs[i + 1].start <= v.x1 - tile) ++i;
    for (LONG x = v.x1; x <= v.x2;) {
      const CellRun &run = runs[i];
      // The run ends before the next one starts, or at the tile's last column.
      const LONG end = std::min(v.x2, tile + (i + 1 < runs.size() ? runs[i + 1].start : w) - 1);
      const T value = in.At(tile + run.sx, run.sy);
      for (; x <= end; ++x) o[x - v.x1] = value;
      if (++i == runs.size()) i = 0, tile += w;
    }
  }
}

template <class T>
void BizarrePlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out,
                  const BizarrePixelize &b) {
  using S = SumOf<T>;
  LONG step = 1, count = 1;
  BizarreSteps(b, &step, &count);
  const int64_t fw = 100 * (100 - b.width), fh = 100 * (100 - b.height);
  const LONG n = v.Count();
  S *sum = ScratchLine<S>(size_t(n));
  // The horizontal offset of each column, wrapped to 16 bits.
  thread_local std::vector<LONG> offsets;
  offsets.resize(size_t(n));
  LONG *offset = offsets.data();
  // At width 85 the factor fw is 1500, so 21 columns from the centre give 31500, but 22 give
  // 33000, which wraps to -32536 and points the other way.
  for (LONG x = v.x1; x <= v.x2; ++x) offset[x - v.x1] = LONG(WORD((b.cx - x) * fw));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG oy = LONG(WORD((b.cy - y) * fh));
    std::fill(sum, sum + n, S(0));
    // Length 10 and step 5 take k = 11, 6, 1, the three samples BizarreSteps counts. The shift
    // rounds down, so an offset of 1500 moves one column and -1500 moves two.
    for (LONG k = b.length + 1; k > 0; k -= step) {
      // The row of this sample is the same across the row of pixels.
      const T *row = in.Row(y + ((k * oy) >> 10));
      for (LONG j = 0; j < n; ++j) sum[j] += S(row[in.ClampColumn(v.x1 + j + ((k * offset[j]) >> 10))]);
    }
    T *o = out[y - v.y1];
    // Count must equal the number of loop passes above, or a uniform area would change its value.
    for (LONG j = 0; j < n; ++j) o[j] = T(sum[j] / S(count));
  }
}

}  // namespace

constexpr WholeRange kHoneycombRadius = RangeOf(Qv_HoneycombModeSettings, Qv_SetModeRadius);
constexpr const Setting *kBizarre = Qv_BizarrePixelizeModeSettings;

// The source is at most bw - 1 columns to the left and bh - 1 rows up.
Reach PixelizeReach(const Pixelize &p) { return {p.bw, p.bh}; }

BandResult PixelizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Pixelize &p) {
  // Holding both sizes to at least 1 also keeps the remainders in PixelizePlane from dividing by
  // zero.
  const Pixelize q{RangeOf(Qv_PixelizeModeSettings, Qv_SetPixelizeWidth).Hold(p.bw),
                   RangeOf(Qv_PixelizeModeSettings, Qv_SetPixelizeHeight).Hold(p.bh)};
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        PixelizePlane(v, in, out, q);
                        return true;
                      });
}

void HoneycombSource(LONG r, LONG x, LONG y, LONG *sx, LONG *sy) {
  const LONG w = 6 * r, h = 4 * r;
  const LONG tx = x % w, ty = y % h;
  // Only the corner of the pixel's own quarter can compete with the middle. For r = 3, pixel (20,
  // 10) has tx = 2, ty = 10 and corner (0, 12); the squared distances are 8 and 65, so the source
  // is (18, 12).
  const LONG corner_x = tx < 3 * r ? 0 : w, corner_y = ty < 2 * r ? 0 : h;
  auto square = [](LONG d) { return d * d; };
  const LONG to_corner = square(tx - corner_x) + square(ty - corner_y);
  const LONG to_middle = square(tx - 3 * r) + square(ty - 2 * r);
  const bool corner = to_corner < to_middle;  // a tie goes to the middle
  *sx = x - tx + (corner ? corner_x : 3 * r);
  *sy = y - ty + (corner ? corner_y : 2 * r);
}

Reach HoneycombReach(const Honeycomb &h) {
  const LONG r = kHoneycombRadius.Hold(h.r);
  // Adding 5 rounds 13r / 6 up, and one more is margin: r = 3 gives 8 columns and 7 rows.
  return {(13 * r + 5) / 6 + 1, 2 * r + 1};
}

BandResult HoneycombBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Honeycomb &h) {
  const LONG r = kHoneycombRadius.Hold(h.r);
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        HoneycombPlane(v, in, out, r);
                        return true;
                      });
}

void BizarreSteps(const BizarrePixelize &b, LONG *step, LONG *count) {
  const LONG length = RangeOf(kBizarre, Qv_SetBizarreLength).Hold(b.length);
  // The held quality is never 0, so the division is defined. Quality 20 with length 10 gives step
  // 5 and count 3; a higher quality shortens the step.
  LONG s = std::min(100 / RangeOf(kBizarre, Qv_SetBizarreQuality).Hold(b.quality), length);
  if (s < 2) s = 1;
  *step = s;
  *count = length / s + 1;
}

BandResult BizarrePixelizeBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                               const BizarrePixelize &b) {
  BizarrePixelize c = b;
  c.length = RangeOf(kBizarre, Qv_SetBizarreLength).Hold(b.length);
  c.width = RangeOf(kBizarre, Qv_SetBizarreWidth).Hold(b.width);
  // A percentage of 100 makes the factor 0, so the samples do not move along that axis.
  c.height = RangeOf(kBizarre, Qv_SetBizarreHeight).Hold(b.height);
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        BizarrePlane(v, in, out, c);
                        return true;
                      });
}

}  // namespace qv::modes
