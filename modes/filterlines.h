// Row loops of the line-sampling filters (the motion, relief and
// multiple-vision families): a fetched row read at a column offset with
// only the ends clamped, the sum type of a channel type, and a per-thread
// scratch line.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"

namespace qv::modes {

// f(i, value) for each column x = x1..x2, i = x - x1 and value the pixel
// of row y at column x + ox held to the fetched columns; only the columns
// near the ends clamp, the middle is a plain run the compiler vectorises.
template <class T, class F>
inline void ForShifted(const PlaneRows<T> &p, LONG y, LONG x1, LONG x2, LONG ox, F &&f) {
  const T *row = p.Row(y);
  LONG x = x1;
  for (const LONG end = std::min<LONG>(x2, p.x1 - ox - 1); x <= end; ++x) f(x - x1, row[p.x1]);
  for (const LONG end = std::min<LONG>(x2, p.x2 - ox); x <= end; ++x) f(x - x1, row[x + ox]);
  for (; x <= x2; ++x) f(x - x1, row[p.x2]);
}

// The same for the pixel at column base - x (a row read mirrored).
template <class T, class F>
inline void ForMirrored(const PlaneRows<T> &p, LONG y, LONG x1, LONG x2, LONG base, F &&f) {
  const T *row = p.Row(y);
  LONG x = x1;
  for (const LONG end = std::min<LONG>(x2, base - p.x2 - 1); x <= end; ++x) f(x - x1, row[p.x2]);
  for (const LONG end = std::min<LONG>(x2, base - p.x1); x <= end; ++x) f(x - x1, row[base - x]);
  for (; x <= x2; ++x) f(x - x1, row[p.x1]);
}

// The sum type of a channel type: 32-bit integers for bytes, double for
// floats.
template <class T>
using SumOf = std::conditional_t<sizeof(T) == 1, LONG, double>;

// A per-thread scratch line of at least n values (the bands of a pass run
// on several threads at once).
template <class S>
inline S *ScratchLine(size_t n) {
  thread_local std::vector<S> line;
  if (line.size() < n) line.resize(n);
  return line.data();
}

// floor(s / d) for 0 <= s < 2^31 by a multiply and a shift: with
// L = ceil(log2 d) and m = ceil(2^(31 + L) / d) it is (s m) >> (31 + L).
// m lies below 2^32, so a vector unit multiplies it 32 by 32 bits.
struct FloorDivider {
  uint64_t m;
  int shift;
  explicit FloorDivider(ULONG d) {
    const int L = std::bit_width(uint64_t(d) - 1);
    shift = 31 + L;
    m = ((uint64_t(1) << shift) + d - 1) / d;
  }
  ULONG operator()(ULONG s) const { return ULONG((uint64_t(s) * m) >> shift); }
};

// The row loops of the means, built for AVX2 and for every other processor
// alike: sum[i] += src[i]; out[i] = floor(sum[i] / d) of sums 0 <= sum <
// 2^31; out[i] = float(sum[i] x reciprocal).
void AddRow(LONG *sum, const UBYTE *src, LONG n);
void AddRow(double *sum, const float *src, LONG n);
void DivideRow(const LONG *sum, UBYTE *out, const FloorDivider &d, LONG n);
void ScaleRow(const double *sum, float *out, double reciprocal, LONG n);

// sum[x - x1] += the pixel of row y at column x + ox held to the fetched
// columns, for x = x1..x2 (ForShifted with the middle run in AddRow).
template <class T, class S>
inline void AddShifted(const PlaneRows<T> &p, LONG y, LONG x1, LONG x2, LONG ox, S *sum) {
  const T *row = p.Row(y);
  LONG x = x1;
  for (const LONG end = std::min<LONG>(x2, p.x1 - ox - 1); x <= end; ++x) sum[x - x1] += S(row[p.x1]);
  const LONG end = std::min<LONG>(x2, p.x2 - ox);
  if (x <= end) {
    AddRow(sum + (x - x1), row + (x + ox), end - x + 1);
    x = end + 1;
  }
  for (; x <= x2; ++x) sum[x - x1] += S(row[p.x2]);
}

// Each output value of a band's rows the mean of the samples at the
// offsets (ox[i], oy[i]), i < offsets.n, around its pixel: 8-bit sums
// divided with truncation (so a uniform area keeps its value), float sums
// in double, added in the order of the offsets. A row is summed in blocks
// of columns whose sums stay in the nearest cache while every offset's row
// is added to them.
template <class T, class Offsets>
void MeanOfOffsets(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Offsets &o) {
  using S = SumOf<T>;
  constexpr LONG kBlock = 1024;
  S sum[kBlock];
  const FloorDivider divide(ULONG(o.n));
  const double reciprocal = 1.0 / double(o.n);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    T *row = out[y - v.y1];
    for (LONG a = v.x1; a <= v.x2; a += kBlock) {
      const LONG b = std::min(v.x2, a + kBlock - 1), m = b - a + 1;
      std::fill(sum, sum + m, S(0));
      for (LONG i = 0; i < o.n; ++i) AddShifted(in, y + o.oy[i], a, b, o.ox[i], sum);
      if constexpr (sizeof(T) == 1)
        DivideRow(sum, row + (a - v.x1), divide, m);
      else
        ScaleRow(sum, row + (a - v.x1), reciprocal, m);
    }
  }
}

}  // namespace qv::modes
