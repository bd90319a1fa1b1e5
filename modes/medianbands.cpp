// The median filters' band algorithms (medianbands.h).
#include "modes/medianbands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Vls/lib/compose/vectorclones.h"
#include "modes/DespeckleMode.h"
#include "modes/filterlines.h"
#include "modes/pointfilter.h"

namespace qv::modes {

namespace {

// ---- 3 x 3 --------------------------------------------------------------------

template <class T>
inline void Sort2(T &a, T &b) {
  const T lo = std::min(a, b), hi = std::max(a, b);
  a = lo, b = hi;
}
template <class T>
inline T Median3(T a, T b, T c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The columns of the three rows around a row, each sorted (lo, mid, hi):
// one sort serves the three windows that share the column. Then a window's
// median is the median of the largest low, the middle mid and the smallest
// high of its three columns.
template <class T>
QV_VECTOR_CLONES void SortColumns(const T *a, const T *b, const T *c, LONG n, T *lo, T *mid, T *hi) {
  for (LONG i = 0; i < n; ++i) {
    T p = a[i], q = b[i], r = c[i];
    Sort2(p, q), Sort2(q, r), Sort2(p, q);
    lo[i] = p, mid[i] = q, hi[i] = r;
  }
}

template <class T>
QV_VECTOR_CLONES void MedianRow(const T *lo, const T *mid, const T *hi, const T *centre, LONG n,
                                T threshold, T *out) {
  for (LONG j = 0; j < n; ++j) {
    const T l = std::max(std::max(lo[j], lo[j + 1]), lo[j + 2]);
    const T h = std::min(std::min(hi[j], hi[j + 1]), hi[j + 2]);
    const T m0 = Median3(mid[j], mid[j + 1], mid[j + 2]);
    const T m = Median3(l, m0, h);
    const T c = centre[j + 1];
    const T d = m > c ? T(m - c) : T(c - m);
    out[j] = d > threshold ? m : c;
  }
}

// ---- despeckle: exact median from a sliding histogram ---------------------------

// The rows y1 - r .. y2 + r of a plane over columns x1 - r .. x2 + r, edges
// repeated, one after another (stride n + 2r).
struct Padded {
  std::vector<UBYTE> v;
  LONG stride = 0, first_row = 0;
  const UBYTE *Row(LONG y) const { return v.data() + size_t(y - first_row) * size_t(stride); }
};

void PadRows(const PlaneRows<UBYTE> &in, const BandRect &b, LONG r, Padded *p) {
  p->stride = b.x2 - b.x1 + 1 + 2 * r;
  p->first_row = b.y1 - r;
  const LONG rows = b.y2 - b.y1 + 1 + 2 * r;
  p->v.resize(size_t(rows) * size_t(p->stride));
  for (LONG k = 0; k < rows; ++k)
    ReadClampedRow(in, p->first_row + k, b.x1 - r, b.x2 + r, p->v.data() + size_t(k) * size_t(p->stride));
}

// out[j] from the median m and the pixel c.
inline UBYTE Decide(UBYTE m, UBYTE c, const DespeckleSettings &s) {
  const LONG d = std::abs(LONG(m) - LONG(c));
  const bool near = d < s.threshold;
  return s.replace_above ? (near ? c : m) : (near ? m : c);
}

// The exact median of each window of a row, from a histogram of the window
// that slides one column at a time: the median m and the count of values
// below it move a few steps per pixel.
void ExactRow(const Padded &p, LONG y, LONG n, LONG r, UBYTE *medians) {
  const LONG side = 2 * r + 1, half = side * side / 2;
  LONG hist[256] = {};
  const UBYTE *rows[21];
  for (LONG k = 0; k < side; ++k) rows[k] = p.Row(y - r + k);
  for (LONG k = 0; k < side; ++k)
    for (LONG i = 0; i < side; ++i) ++hist[rows[k][i]];
  LONG m = 0, below = 0;
  while (below + hist[m] <= half) below += hist[m++];
  medians[0] = UBYTE(m);
  for (LONG j = 1; j < n; ++j) {
    const LONG gone = j - 1, come = j - 1 + side;
    for (LONG k = 0; k < side; ++k) {
      const LONG a = rows[k][gone], b = rows[k][come];
      --hist[a], ++hist[b];
      below += LONG(b < m) - LONG(a < m);
    }
    while (below > half) below -= hist[--m];
    while (below + hist[m] <= half) below += hist[m++];
    medians[j] = UBYTE(m);
  }
}

// The exact 3 x 3 median of each window of a row: remove noise's sorted
// columns over the padded rows, with threshold 0 (where the median equals
// the pixel, the pixel is the median).
void Exact3Row(const Padded &p, LONG y, LONG n, UBYTE *medians) {
  const LONG w = n + 2;
  UBYTE *lo = ScratchLine<UBYTE>(size_t(w) * 3), *mid = lo + w, *hi = mid + w;
  SortColumns(p.Row(y - 1), p.Row(y), p.Row(y + 1), w, lo, mid, hi);
  MedianRow(lo, mid, hi, p.Row(y), n, UBYTE(0), medians);
}

// The median of n small values (index n / 2 once sorted).
inline UBYTE SmallMedian(UBYTE *v, LONG n) {
  std::nth_element(v, v + n / 2, v + n);
  return v[n / 2];
}

// The separable median: the median of each column's 2r + 1 values, then of
// 2r + 1 neighbouring column medians.
void SeparableRow(const Padded &p, LONG y, LONG n, LONG r, UBYTE *medians) {
  const LONG side = 2 * r + 1, width = n + 2 * r;
  UBYTE *columns = ScratchLine<UBYTE>(size_t(width));
  UBYTE v[21];
  for (LONG i = 0; i < width; ++i) {
    for (LONG k = 0; k < side; ++k) v[k] = p.Row(y - r + k)[i];
    columns[i] = SmallMedian(v, side);
  }
  for (LONG j = 0; j < n; ++j) {
    std::memcpy(v, columns + j, size_t(side));
    medians[j] = SmallMedian(v, side);
  }
}

}  // namespace

template <class T>
void RemoveNoisePlane(const PlaneRows<T> &in, const BandRect &b, T *const *out, double threshold) {
  const LONG n = b.x2 - b.x1 + 1, w = n + 2;
  T *scratch = ScratchLine<T>(size_t(w) * 6);
  T *rows[3] = {scratch, scratch + w, scratch + 2 * w};
  T *lo = scratch + 3 * w, *mid = lo + w, *hi = mid + w;
  // 8 bits: |m - c| > t for whole t; floats: compared as they are.
  const T t = sizeof(T) == 1 ? T(std::clamp(threshold, 0.0, 255.0)) : T(threshold);
  ReadClampedRow(in, b.y1 - 1, b.x1 - 1, b.x2 + 1, rows[0]);
  ReadClampedRow(in, b.y1, b.x1 - 1, b.x2 + 1, rows[1]);
  for (LONG y = b.y1; y <= b.y2; ++y) {
    ReadClampedRow(in, y + 1, b.x1 - 1, b.x2 + 1, rows[2]);
    SortColumns(rows[0], rows[1], rows[2], w, lo, mid, hi);
    MedianRow(lo, mid, hi, rows[1], n, t, out[y - b.y1]);
    std::rotate(rows, rows + 1, rows + 3);
  }
}
template void RemoveNoisePlane<UBYTE>(const PlaneRows<UBYTE> &, const BandRect &, UBYTE *const *,
                                      double);
template void RemoveNoisePlane<float>(const PlaneRows<float> &, const BandRect &, float *const *,
                                      double);

void DespecklePlane(const PlaneRows<UBYTE> &in, const BandRect &b, UBYTE *const *out,
                    const DespeckleSettings &s) {
  const LONG r = RangeOf(Qv_DespeckleModeSettings, Qv_SetDespeckleRadius).Hold(s.radius);
  const LONG n = b.x2 - b.x1 + 1;
  thread_local Padded padded;
  PadRows(in, b, r, &padded);
  thread_local std::vector<UBYTE> medians;
  medians.resize(size_t(n));
  for (LONG y = b.y1; y <= b.y2; ++y) {
    if (s.exact && r == 1)
      Exact3Row(padded, y, n, medians.data());
    else if (s.exact)
      ExactRow(padded, y, n, r, medians.data());
    else
      SeparableRow(padded, y, n, r, medians.data());
    const UBYTE *centre = padded.Row(y) + r;
    UBYTE *o = out[y - b.y1];
    for (LONG j = 0; j < n; ++j) o[j] = Decide(medians[j], centre[j], s);
  }
}

BandResult RemoveNoiseBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, LONG threshold) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          using T = std::remove_cvref_t<decltype(**out)>;
                          // Floats: the threshold over 255 as a float.
                          const double t = sizeof(T) == 1 ? double(threshold)
                                                          : double(float(threshold * (1.0 / 255)));
                          RemoveNoisePlane(in, {v.x1, v.y1, v.x2, v.y2}, out, t);
                          return true;
                        });
  });
}

BandResult DespeckleBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                         const DespeckleSettings &s) {
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachBytePlane(part, rows, kGrey8 | kColour8,
                            [&](const auto &v, const PlaneRows<UBYTE> &in, UBYTE **out, int) {
                              DespecklePlane(in, {v.x1, v.y1, v.x2, v.y2}, out, s);
                              return true;
                            });
  });
}

}  // namespace qv::modes
