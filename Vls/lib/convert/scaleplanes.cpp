// Plane scalers: nearest pixel and smooth, 8-bit and float.
//
// Every position is worked out in 64-bit integers, so sizes up to the
// record's limits cannot wrap a product. Work tables (column maps, sums) are
// made once per call; nothing is allocated per row.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/convert/scale.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Progress of one scaling run, which may span several planes: plane p of n
// reports rows as p x rows + row of n x rows.
struct Progress {
  Qv_ProgressDisplay *display = nullptr;
  ULONG base = 0, total = 0, interval = 1;

  Progress(Qv_ProgressDisplay *d, ULONG rows, ULONG plane, ULONG planes)
      : display(d), base(rows * plane), total(rows * planes), interval(std::max(rows / 20, 1u)) {}
  // 1 to go on; polled every interval rows.
  bool Row(ULONG row) const {
    if (row % interval != 0) return true;
    return Qv__PollProgress(display, base + row, total);
  }
};

// First source index of destination bin d when source index k belongs to
// bin k x dn / sn: ceil(d x sn / dn). Bin dn starts at sn.
std::vector<ULONG> BinStarts(ULONG dn, ULONG sn) {
  std::vector<ULONG> start(size_t(dn) + 1);
  for (ULONG d = 0; d <= dn; ++d) start[d] = static_cast<ULONG>((uint64_t(d) * sn + dn - 1) / dn);
  return start;
}

// floor(sum / n) through a reciprocal: (sum + 1/2) / n lies at least 1/(2n)
// away from a whole number, far more than the rounding of the product.
inline ULONG Mean(uint64_t sum, double reciprocal) {
  return static_cast<ULONG>((double(sum) + 0.5) * reciprocal);
}

// ---- nearest pixel ---------------------------------------------------------

template <typename T>
bool NearestPlane(T *const *dest, T *const *source, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                  const Progress &progress) {
  std::vector<ULONG> column(dw);
  for (ULONG x = 0; x < dw; ++x) column[x] = static_cast<ULONG>(uint64_t(x) * sw / dw);
  for (ULONG y = 0; y < dh; ++y) {
    const T *in = source[uint64_t(y) * sh / dh];
    T *out = dest[y];
    for (ULONG x = 0; x < dw; ++x) out[x] = in[column[x]];
    if (!progress.Row(y)) return false;
  }
  return true;
}

// ---- 8-bit interpolation in both axes --------------------------------------

// Sample position of destination index i: the source index, its neighbour on
// the side the sample lies and the distance from the source pixel's centre
// in 1/256 (0 ... 128).
struct Tap {
  ULONG own, next, weight;
};

Tap InterpolationTap(ULONG i, ULONG dn, ULONG sn) {
  int64_t own = int64_t(i) * sn / dn;
  int64_t f = int64_t(i) * sn * 256 / dn - own * 256 - 128;
  int64_t next = f < 0 ? own - 1 : own + 1;
  next = std::clamp<int64_t>(next, 0, int64_t(sn) - 1);
  return {static_cast<ULONG>(own), static_cast<ULONG>(next), static_cast<ULONG>(f < 0 ? -f : f)};
}

bool InterpolatePlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                       ULONG sh, const Progress &progress) {
  std::vector<Tap> columns(dw);
  for (ULONG x = 0; x < dw; ++x) columns[x] = InterpolationTap(x, dw, sw);
  for (ULONG y = 0; y < dh; ++y) {
    Tap row = InterpolationTap(y, dh, sh);
    const UBYTE *own = source[row.own], *near = source[row.next];
    const ULONG wy = row.weight;
    UBYTE *out = dest[y];
    for (ULONG x = 0; x < dw; ++x) {
      const Tap &c = columns[x];
      ULONG a = ((256 - wy) * c.weight) >> 8;  // neighbour column
      ULONG b = ((256 - c.weight) * wy) >> 8;  // neighbour row
      ULONG d = (wy * c.weight) >> 8;          // diagonal neighbour
      out[x] = static_cast<UBYTE>((((256 - a - b - d) * own[c.own]) >> 8) + ((b * near[c.own]) >> 8) +
                                  ((a * own[c.next]) >> 8) + ((d * near[c.next]) >> 8));
    }
    if (!progress.Row(y)) return false;
  }
  return true;
}

// Linear position in 1/64 steps for the axis that is interpolated while the
// other is averaged: (i x sn x 64) / dn - 32, at least 0.
struct Lerp {
  ULONG own, next, weight;  // weight of next in 1/64
};

Lerp LerpTap(ULONG i, ULONG dn, ULONG sn) {
  int64_t s = std::max<int64_t>(int64_t(i) * sn * 64 / dn - 32, 0);
  ULONG own = static_cast<ULONG>(std::min<int64_t>(s >> 6, int64_t(sn) - 1));
  ULONG next = own + 1 < sn ? own + 1 : own;
  return {own, next, static_cast<ULONG>(s & 63)};
}

// ---- 8-bit: columns averaged, rows interpolated ----------------------------

bool AverageColumnsPlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                          ULONG sh, const Progress &progress) {
  std::vector<ULONG> start = BinStarts(dw, sw);
  std::vector<double> reciprocal(dw);
  for (ULONG x = 0; x < dw; ++x) reciprocal[x] = 1.0 / (start[x + 1] - start[x]);
  for (ULONG y = 0; y < dh; ++y) {
    Lerp row = LerpTap(y, dh, sh);
    const UBYTE *r0 = source[row.own], *r1 = source[row.next];
    const ULONG fy = row.weight;
    UBYTE *out = dest[y];
    for (ULONG x = 0; x < dw; ++x) {
      uint64_t sum = 0;
      for (ULONG k = start[x]; k < start[x + 1]; ++k) sum += (r0[k] * (64 - fy) + r1[k] * fy) >> 6;
      out[x] = static_cast<UBYTE>(Mean(sum, reciprocal[x]));
    }
    if (!progress.Row(y)) return false;
  }
  return true;
}

// ---- 8-bit: columns interpolated, rows averaged ----------------------------

bool AverageRowsPlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                       ULONG sh, const Progress &progress) {
  std::vector<Lerp> columns(dw);
  for (ULONG x = 0; x < dw; ++x) columns[x] = LerpTap(x, dw, sw);
  std::vector<ULONG> rowStart = BinStarts(dh, sh);
  std::vector<uint64_t> sums(dw);
  for (ULONG dy = 0; dy < dh; ++dy) {
    std::fill(sums.begin(), sums.end(), 0);
    for (ULONG y = rowStart[dy]; y < rowStart[dy + 1]; ++y) {
      const UBYTE *in = source[y];
      for (ULONG x = 0; x < dw; ++x) {
        const Lerp &c = columns[x];
        sums[x] += (in[c.own] * (64 - c.weight) + in[c.next] * c.weight) >> 6;
      }
      if (!progress.Row(y)) return false;
    }
    double reciprocal = 1.0 / (rowStart[dy + 1] - rowStart[dy]);
    UBYTE *out = dest[dy];
    for (ULONG x = 0; x < dw; ++x) out[x] = static_cast<UBYTE>(Mean(sums[x], reciprocal));
  }
  return true;
}

// ---- 8-bit: box averaging --------------------------------------------------

// Adds one source row into the per-column sums of its destination row.
template <typename Sum>
void AddRowToBins(const UBYTE *in, Sum *sums, ULONG dw, ULONG sw, const ULONG *start) {
  if (sw == 2 * dw) {  // halving: the common case, kept simple enough to vectorise
    for (ULONG x = 0; x < dw; ++x) sums[x] += Sum(in[2 * x]) + Sum(in[2 * x + 1]);
    return;
  }
  if (sw == dw) {
    for (ULONG x = 0; x < dw; ++x) sums[x] += in[x];
    return;
  }
  for (ULONG x = 0; x < dw; ++x) {
    Sum s = 0;
    for (ULONG k = start[x]; k < start[x + 1]; ++k) s += in[k];
    sums[x] += s;
  }
}

template <typename Sum>
bool BoxPlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
               const Progress &progress) {
  std::vector<ULONG> colStart = BinStarts(dw, sw), rowStart = BinStarts(dh, sh);
  std::vector<Sum> sums(dw);
  std::vector<double> reciprocal(dw);
  for (ULONG dy = 0; dy < dh; ++dy) {
    std::fill(sums.begin(), sums.end(), Sum(0));
    for (ULONG y = rowStart[dy]; y < rowStart[dy + 1]; ++y) {
      AddRowToBins(source[y], sums.data(), dw, sw, colStart.data());
      if (!progress.Row(y)) return false;
    }
    ULONG rows = rowStart[dy + 1] - rowStart[dy];
    if (dy == 0 || rows != rowStart[dy] - rowStart[dy - 1])
      for (ULONG x = 0; x < dw; ++x) reciprocal[x] = 1.0 / (double(rows) * (colStart[x + 1] - colStart[x]));
    UBYTE *out = dest[dy];
    for (ULONG x = 0; x < dw; ++x) out[x] = static_cast<UBYTE>(Mean(sums[x], reciprocal[x]));
  }
  return true;
}

// Box averaging of exactly two by two pixels (an even size halved): the
// result of the general box, floor(sum / 4), without the sums.
bool HalvePlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh,
                 const Progress &progress) {
  for (ULONG y = 0; y < dh; ++y) {
    const UBYTE *__restrict r0 = source[2 * y];
    const UBYTE *__restrict r1 = source[2 * y + 1];
    UBYTE *__restrict out = dest[y];
    ULONG x = 0;
#if defined(__SSE2__)
    // Sixteen output pixels per step: the byte pairs of both rows summed in
    // 16-bit lanes, divided by 4, packed back to bytes.
    const __m128i low = _mm_set1_epi16(0x00FF);
    auto pairs = [&](const UBYTE *p) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
    };
    for (; x + 16 <= dw; x += 16) {
      __m128i first = _mm_add_epi16(pairs(r0 + 2 * x), pairs(r1 + 2 * x));
      __m128i second = _mm_add_epi16(pairs(r0 + 2 * x + 16), pairs(r1 + 2 * x + 16));
      __m128i packed = _mm_packus_epi16(_mm_srli_epi16(first, 2), _mm_srli_epi16(second, 2));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), packed);
    }
#endif
    for (; x < dw; ++x)
      out[x] = static_cast<UBYTE>((UWORD(r0[2 * x]) + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1]) >> 2);
    if (!progress.Row(2 * y) || !progress.Row(2 * y + 1)) return false;
  }
  return true;
}

bool SmoothPlane8(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                  ULONG sh, Qv_ProgressDisplay *display, ULONG plane, ULONG planes) {
  const bool narrower = dw < sw, shorter = dh < sh;
  if (!narrower && !shorter)
    return InterpolatePlane8(dest, source, dw, dh, sw, sh, Progress(display, dh, plane, planes));
  if (narrower && !shorter)
    return AverageColumnsPlane8(dest, source, dw, dh, sw, sh, Progress(display, dh, plane, planes));
  if (!narrower)
    return AverageRowsPlane8(dest, source, dw, dh, sw, sh, Progress(display, sh, plane, planes));
  Progress progress(display, sh, plane, planes);
  if (sw == 2 * uint64_t(dw) && sh == 2 * uint64_t(dh)) return HalvePlane8(dest, source, dw, dh, progress);
  // A box holds at most ceil(sw / dw) x ceil(sh / dh) bytes; 32-bit sums
  // while that cannot overflow them.
  uint64_t box = (uint64_t(sw) / dw + 1) * (uint64_t(sh) / dh + 1) * 255;
  if (box <= 0xFFFFFFFFu) return BoxPlane8<uint32_t>(dest, source, dw, dh, sw, sh, progress);
  return BoxPlane8<uint64_t>(dest, source, dw, dh, sw, sh, progress);
}

// ---- float: bilinear -------------------------------------------------------

struct FTap {
  ULONG own, next;
  float frac;
};

FTap FloatTap(ULONG i, float step, ULONG sn) {
  float s = static_cast<float>(i) * step;
  ULONG own = std::min(static_cast<ULONG>(s), sn - 1);
  float frac = std::clamp(s - static_cast<float>(own), 0.0f, 1.0f);
  return {own, own + 1 < sn ? own + 1 : own, frac};
}

bool BilinearPlane32f(float *const *dest, float *const *source, ULONG dw, ULONG dh, ULONG sw,
                      ULONG sh, const Progress &progress) {
  const float xstep = static_cast<float>(double(sw) / dw);
  const float ystep = static_cast<float>(double(sh) / dh);
  if (sw % dw == 0 && sh % dh == 0) {
    // Whole-number reductions land on pixel centres: every fraction is 0,
    // so the sample is the source pixel itself.
    const ULONG kx = sw / dw, ky = sh / dh;
    for (ULONG y = 0; y < dh; ++y) {
      const float *in = source[uint64_t(y) * ky];
      float *out = dest[y];
      for (ULONG x = 0; x < dw; ++x) out[x] = in[uint64_t(x) * kx];
      if (!progress.Row(y)) return false;
    }
    return true;
  }
  std::vector<FTap> columns(dw);
  for (ULONG x = 0; x < dw; ++x) columns[x] = FloatTap(x, xstep, sw);
  for (ULONG y = 0; y < dh; ++y) {
    FTap row = FloatTap(y, ystep, sh);
    const float *r0 = source[row.own], *r1 = source[row.next];
    const float fy = row.frac;
    float *out = dest[y];
    for (ULONG x = 0; x < dw; ++x) {
      const FTap &c = columns[x];
      float top = r0[c.next] * c.frac + r0[c.own] * (1.0f - c.frac);
      float bottom = r1[c.next] * c.frac + r1[c.own] * (1.0f - c.frac);
      out[x] = bottom * fy + top * (1.0f - fy);
    }
    if (!progress.Row(y)) return false;
  }
  return true;
}

// The smooth scaler of each element type: 8-bit picks interpolation or
// averaging per axis; float planes are always interpolated bilinearly.
bool SmoothPlane(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                 ULONG sh, Qv_ProgressDisplay *display, ULONG plane, ULONG planes) {
  return SmoothPlane8(dest, source, dw, dh, sw, sh, display, plane, planes);
}
bool SmoothPlane(float *const *dest, float *const *source, ULONG dw, ULONG dh, ULONG sw,
                 ULONG sh, Qv_ProgressDisplay *display, ULONG plane, ULONG planes) {
  return BilinearPlane32f(dest, source, dw, dh, sw, sh, Progress(display, dh, plane, planes));
}

bool Usable(const void *dest, const void *source, ULONG dw, ULONG dh, ULONG sw, ULONG sh) {
  return dest && source && dw && dh && sw && sh;
}

// Runs one scaling job; a work buffer that cannot be had is a failure, not
// an exception leaving the call.
template <class Work>
BOOL Guarded(Work work) {
  try {
    return work() ? 1 : 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

template <class T>
BOOL NearestOf(T *const *dest, T *const *source, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
               Qv_ProgressDisplay *progress) {
  if (!Usable(dest, source, dw, dh, sw, sh)) return 0;
  return Guarded([&] {
    return NearestPlane(dest, source, dw, dh, sw, sh, Progress(progress, dh, 0, 1));
  });
}

template <class T>
BOOL SmoothOf(T *const *dest, T *const *source, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
              Qv_ProgressDisplay *progress) {
  if (!Usable(dest, source, dw, dh, sw, sh)) return 0;
  return Guarded([&] { return SmoothPlane(dest, source, dw, dh, sw, sh, progress, 0, 1); });
}

// Three planes, reported as one run of three parts.
template <class T>
BOOL SmoothRGBOf(T *const *destR, T *const *destG, T *const *destB, T *const *sourceR,
                 T *const *sourceG, T *const *sourceB, ULONG dw, ULONG dh, ULONG sw, ULONG sh,
                 Qv_ProgressDisplay *progress) {
  if (!Usable(destR, sourceR, dw, dh, sw, sh) || !Usable(destG, sourceG, dw, dh, sw, sh) ||
      !Usable(destB, sourceB, dw, dh, sw, sh))
    return 0;
  return Guarded([&] {
    return SmoothPlane(destR, sourceR, dw, dh, sw, sh, progress, 0, 3) &&
           SmoothPlane(destG, sourceG, dw, dh, sw, sh, progress, 1, 3) &&
           SmoothPlane(destB, sourceB, dw, dh, sw, sh, progress, 2, 3);
  });
}

}  // namespace

BOOL Qv__ScalePlane(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                    ULONG sh, ULONG /*flags*/, Qv_ProgressDisplay *progress) {
  return NearestOf(dest, source, dw, dh, sw, sh, progress);
}

BOOL Qv__ScalePlane32f(float *const *dest, float *const *source, ULONG dw, ULONG dh, ULONG sw,
                       ULONG sh, ULONG /*flags*/, Qv_ProgressDisplay *progress) {
  return NearestOf(dest, source, dw, dh, sw, sh, progress);
}

BOOL Qv__SmoothScalePlane(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                          ULONG sh, ULONG /*flags*/, Qv_ProgressDisplay *progress) {
  return SmoothOf(dest, source, dw, dh, sw, sh, progress);
}

BOOL Qv__SmoothScaleRGB(UBYTE *const *destR, UBYTE *const *destG, UBYTE *const *destB,
                        UBYTE *const *sourceR, UBYTE *const *sourceG, UBYTE *const *sourceB,
                        ULONG dw, ULONG dh, ULONG sw, ULONG sh, ULONG /*flags*/,
                        Qv_ProgressDisplay *progress) {
  return SmoothRGBOf(destR, destG, destB, sourceR, sourceG, sourceB, dw, dh, sw, sh, progress);
}

BOOL Qv__SmoothScalePlane32f(float *const *dest, float *const *source, ULONG dw, ULONG dh,
                             ULONG sw, ULONG sh, ULONG /*flags*/, Qv_ProgressDisplay *progress) {
  return SmoothOf(dest, source, dw, dh, sw, sh, progress);
}

BOOL Qv__SmoothScaleRGB32f(float *const *destR, float *const *destG, float *const *destB,
                           float *const *sourceR, float *const *sourceG, float *const *sourceB,
                           ULONG dw, ULONG dh, ULONG sw, ULONG sh, ULONG /*flags*/,
                           Qv_ProgressDisplay *progress) {
  return SmoothRGBOf(destR, destG, destB, sourceR, sourceG, sourceB, dw, dh, sw, sh, progress);
}
