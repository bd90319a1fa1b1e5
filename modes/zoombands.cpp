// The zoom blur and the star burst (zoombands.h).
#include "modes/zoombands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Vls/lib/compose/vectorclones.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// One sample of every column of a row: the sample lies in row `row` (the
// same for the whole row of pixels) at column (256 x + k move) >> 8.
// (8-bit rows are read widened to 32 bits, which a vector unit gathers.)
QV_VECTOR_CLONES void AddSamples(LONG *__restrict sum, const LONG *__restrict row,
                                 const LONG *__restrict move, LONG x1, LONG n, LONG k, LONG last) {
  for (LONG j = 0; j < n; ++j) {
    const LONG sx = std::clamp<LONG>(WORD((256 * (x1 + j) + k * move[j]) >> 8), 0, last);
    sum[j] += row[sx];
  }
}
QV_VECTOR_CLONES void AddSamples(double *sum, const float *row, const LONG *move, LONG x1, LONG n,
                                 LONG k, LONG last) {
  for (LONG j = 0; j < n; ++j) {
    const LONG sx = std::clamp<LONG>(WORD((256 * (x1 + j) + k * move[j]) >> 8), 0, last);
    sum[j] += row[sx];
  }
}

QV_VECTOR_CLONES void Widen(const UBYTE *row, LONG n, LONG *wide) {
  for (LONG i = 0; i < n; ++i) wide[i] = row[i];
}

template <class T>
void ZoomPlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out, const Zoom &z) {
  using S = SumOf<T>;
  const bool inward = z.length > 0;
  const LONG length = std::abs(z.length);
  LONG step = 1, count = 1;
  ZoomSteps(length, z.quality, &step, &count);
  const LONG n = v.Count(), sign = inward ? 1 : -1;
  S *sum = ScratchLine<S>(size_t(n));
  thread_local std::vector<LONG> moves;
  moves.resize(size_t(n));
  LONG *move = moves.data();
  for (LONG j = 0; j < n; ++j) move[j] = sign * ((LONG(WORD(z.cx - (v.x1 + j))) * step) >> 2);
  const LONG first = in.x1, last = in.x2;
  // 8-bit: the row last widened, kept while the samples stay in it.
  thread_local std::vector<LONG> wide;
  if constexpr (sizeof(T) == 1) wide.resize(size_t(last - first + 1));
  const T *widened = nullptr;
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG move_y = sign * ((LONG(WORD(z.cy - y)) * step) >> 2);
    std::fill(sum, sum + n, S(0));
    for (LONG k = 1; k <= count; ++k) {
      const T *row = in.Row(WORD((256 * y + k * move_y) >> 8));
      if constexpr (sizeof(T) == 1) {
        if (row != widened) {
          Widen(row + first, last - first + 1, wide.data());
          widened = row;
        }
        AddSamples(sum, wide.data(), move, v.x1 - first, n, k, last - first);
      } else {
        AddSamples(sum, row + first, move, v.x1 - first, n, k, last - first);
      }
    }
    T *o = out[y - v.y1];
    for (LONG j = 0; j < n; ++j) o[j] = T(sum[j] / S(count));
  }
}

template <class T>
void BurstPlane(const Qv_BandView<T> &v, T **out, const Zoom &z) {
  double ring[81];
  SuperNovaRing(ULONG(z.quality), ring);
  for (LONG y = v.y1; y <= v.y2; ++y) {
    T *o = out[y - v.y1];
    for (LONG x = v.x1; x <= v.x2; ++x) {
      const LONG value = SuperNovaValue(ring, z.length, x - z.cx, y - z.cy);
      if constexpr (sizeof(T) == 1)
        o[x - v.x1] = T(value);
      else
        o[x - v.x1] = T(float(value) / 255.0f);
    }
  }
}

}  // namespace

// The zoom blur and the star burst declare one quality range.
constexpr WholeRange kQuality = RangeOf(Qv_RadialBlurModeSettings, Qv_SetModeQuality);
static_assert(kQuality.min == RangeOf(Qv_SuperNovaModeSettings, Qv_SetSuperNovaQuality).min &&
              kQuality.max == RangeOf(Qv_SuperNovaModeSettings, Qv_SetSuperNovaQuality).max);

void ZoomSteps(LONG length, LONG quality, LONG *step, LONG *count) {
  LONG s = std::min<LONG>(100 / kQuality.Hold(quality), length);
  if (s < 2) s = 1;
  *step = s;
  *count = length / s + 1;
}

BandResult ZoomBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Zoom &z) {
  if (z.length == 0) return BandResult::Unhandled;  // no blur: the picture as it is
  return ForEachPlane(msg, rows, kAllDepths,
                      [&](const auto &v, const auto &in, auto **out, int) {
                        ZoomPlane(v, in, out, z);
                        return true;
                      });
}

void SuperNovaRing(ULONG seed, double ring[81]) {
  ULONG state = seed;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return double((state >> 16) & 0x7FFF);
  };
  for (int i = 0; i < 81; ++i) {
    const double g1 = next(), g2 = next();
    ring[i] = (g1 / 32767.0 + g2 / 32767.0) * 0.5;
  }
}

LONG SuperNovaValue(const double ring[81], LONG length, LONG dx, LONG dy) {
  // At the centre the angle is undefined; the core alone is 900 there.
  if (dx == 0 && dy == 0) return 255;
  const double theta = dy != 0 ? std::atan(double(dx) / double(dy)) : dx > 0 ? M_PI / 2 : -M_PI / 2;
  const double a = (0.51 - theta / M_PI) * 80.0;
  const double i = std::floor(a), f = a - i;
  const int j = (int(i) % 80 + 80) % 80, k = (j + 1) % 80;
  const double ray = (1.0 - f) * ring[j] + f * ring[k];
  const double core = 0.9 / (0.001 + std::sqrt(double(dx) * dx + double(dy) * dy) / double(length));
  const double value = (core + ray * ray) * 255.0;
  return value >= 255.0 ? 255 : value <= 0.0 ? 0 : LONG(value);
}

BandResult SuperNovaBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Zoom &z) {
  if (z.length <= 0) return ZoomBlurBand(msg, rows, Zoom{z.length, z.quality, z.cx, z.cy});
  // The burst reads nothing below, and is grey: worked out once, for the
  // first plane, and copied to the other two.
  return ForEachOutput(msg, [&](auto tag, auto **out, int c) {
           using T = decltype(tag);
           const Qv_BandView<T> v = Qv_ViewOfBand<T>(msg);
           if (c == 0 || c == 3) return BurstPlane(v, out, z);
           for (LONG y = v.y1; y <= v.y2; ++y)
             std::memcpy(out[y - v.y1], v.OutRow(0, y), size_t(v.Count()) * sizeof(T));
         })
             ? BandResult::Done
             : BandResult::Unhandled;
}

}  // namespace qv::modes
