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

// Each output value of a band's rows the mean of the samples at the
// offsets (ox[i], oy[i]), i < offsets.n, around its pixel: 8-bit sums
// divided with truncation (so a uniform area keeps its value), float sums
// in double.
template <class T, class Offsets>
void MeanOfOffsets(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Offsets &o) {
  using S = SumOf<T>;
  const LONG n = v.Count();
  S *sum = ScratchLine<S>(size_t(n));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    std::fill(sum, sum + n, S(0));
    for (LONG i = 0; i < o.n; ++i)
      ForShifted(in, y + o.oy[i], v.x1, v.x2, o.ox[i], [sum](LONG j, T value) { sum[j] += S(value); });
    T *row = out[y - v.y1];
    if constexpr (sizeof(T) == 1) {
      const ULONG count = ULONG(o.n);
      for (LONG j = 0; j < n; ++j) row[j] = T(ULONG(sum[j]) / count);
    } else {
      const double reciprocal = 1.0 / double(o.n);
      for (LONG j = 0; j < n; ++j) row[j] = T(sum[j] * reciprocal);
    }
  }
}

// floor(s / d) for 0 <= s < 2^31 by a multiply and a shift: with
// L = ceil(log2 d) and m = ceil(2^(31 + L) / d) it is (s m) >> (31 + L).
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

}  // namespace qv::modes
