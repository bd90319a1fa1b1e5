// The zoom blur and the star burst (zoombands.h).
#include "modes/zoombands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Vls/lib/compose/vectorclones.h"
#include "host/exec/cpu.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// The column of sample k of the pixel x1 + j: (256 (x1 + j) + k move)
// >> 8 in 16 bits, held to the row's columns 0..last.
inline LONG SampleColumn(LONG x1, LONG j, LONG k, LONG move, LONG last) {
  return std::clamp<LONG>(WORD((256 * (x1 + j) + k * move) >> 8), 0, last);
}

#if defined(__x86_64__)
// Eight pixels at a time whose samples lie within sixteen columns of the
// first one's (neighbours' samples a column or two apart, as they are but
// for the longest blurs): the sixteen bytes read at once and the eight
// picked out by a shuffle. Eight whose samples spread wider or reach the
// row's last sixteen columns are read one by one. Returns the pixels done.
[[gnu::target("avx2")]] LONG AddSampleRunsAvx2(LONG *__restrict sum, const UBYTE *__restrict row,
                                               const LONG *__restrict move, LONG x1, LONG n,
                                               LONG k, LONG last) {
  const __m256i zero = _mm256_setzero_si256(), ends = _mm256_set1_epi32(last);
  const __m256i factor = _mm256_set1_epi32(k), past_run = _mm256_set1_epi32(~15);
  // The low byte of every 32-bit lane to the front of its half, then the
  // two halves' four side by side.
  const __m256i low_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1);
  const __m256i halves = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  __m256i at = _mm256_add_epi32(_mm256_set1_epi32(256 * x1),
                                _mm256_setr_epi32(0, 256, 512, 768, 1024, 1280, 1536, 1792));
  const __m256i eight = _mm256_set1_epi32(8 * 256);
  LONG j = 0;
  for (; j + 8 <= n; j += 8, at = _mm256_add_epi32(at, eight)) {
    const __m256i moves = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(move + j));
    __m256i sx = _mm256_srai_epi32(_mm256_add_epi32(at, _mm256_mullo_epi32(factor, moves)), 8);
    sx = _mm256_srai_epi32(_mm256_slli_epi32(sx, 16), 16);
    sx = _mm256_min_epi32(_mm256_max_epi32(sx, zero), ends);
    const LONG first = _mm256_cvtsi256_si32(sx);
    const __m256i offset = _mm256_sub_epi32(sx, _mm256_set1_epi32(first));
    __m256i *s = reinterpret_cast<__m256i *>(sum + j);
    if (first + 15 <= last && _mm256_testz_si256(offset, past_run)) {
      const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + first));
      const __m256i picks = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(offset, low_bytes), halves);
      const __m128i samples = _mm_shuffle_epi8(run, _mm256_castsi256_si128(picks));
      _mm256_storeu_si256(s, _mm256_add_epi32(_mm256_loadu_si256(s), _mm256_cvtepu8_epi32(samples)));
    } else {
      alignas(32) LONG columns[8];
      _mm256_store_si256(reinterpret_cast<__m256i *>(columns), sx);
      for (int i = 0; i < 8; ++i) sum[j + i] += row[columns[i]];
    }
  }
  return j;
}
#endif

// One sample of every column of a row: the sample lies in row `row` (the
// same for the whole row of pixels), read in place.
void AddSamples(LONG *sum, const UBYTE *row, const LONG *move, LONG x1, LONG n, LONG k, LONG last) {
  LONG j = 0;
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) j = AddSampleRunsAvx2(sum, row, move, x1, n, k, last);
#endif
  for (; j < n; ++j) sum[j] += row[SampleColumn(x1, j, k, move[j], last)];
}
QV_VECTOR_CLONES void AddSamples(double *sum, const float *row, const LONG *move, LONG x1, LONG n,
                                 LONG k, LONG last) {
  for (LONG j = 0; j < n; ++j) sum[j] += row[SampleColumn(x1, j, k, move[j], last)];
}

// The samples' rows of a row of pixels are taken a group at a time, and
// the columns a block at a time, so that a block's sums and moves stay in
// the nearest cache while every sample of the group adds in.
constexpr LONG kSampleGroup = 16, kColumnBlock = 256;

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
  const LONG x1 = v.x1 - in.x1, last = in.x2 - in.x1;
  const T *rows[kSampleGroup];
  const FloorDivider divide{ULONG(count)};
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG move_y = sign * ((LONG(WORD(z.cy - y)) * step) >> 2);
    for (LONG g = 1; g <= count; g += kSampleGroup) {
      const LONG samples = std::min(kSampleGroup, count - g + 1);
      for (LONG i = 0; i < samples; ++i)
        rows[i] = in.Row(WORD((256 * y + (g + i) * move_y) >> 8)) + in.x1;
      for (LONG b = 0; b < n; b += kColumnBlock) {
        const LONG m = std::min(kColumnBlock, n - b);
        if (g == 1) std::fill(sum + b, sum + b + m, S(0));
        for (LONG i = 0; i < samples; ++i)
          AddSamples(sum + b, rows[i], move + b, x1 + b, m, g + i, last);
      }
    }
    T *o = out[y - v.y1];
    if constexpr (sizeof(T) == 1)
      DivideRow(sum, o, divide, n);
    else
      for (LONG j = 0; j < n; ++j) o[j] = T(sum[j] / S(count));
  }
}

// The burst's ray and core at an angle `theta` and a core `core`, as a
// value 0..255.
inline LONG BurstOf(const double ring[81], double theta, double core) {
  const double a = (0.51 - theta / M_PI) * 80.0;
  const double i = std::floor(a), f = a - i;
  const int j = (int(i) % 80 + 80) % 80, k = (j + 1) % 80;
  const double ray = (1.0 - f) * ring[j] + f * ring[k];
  const double value = (core + ray * ray) * 255.0;
  return value >= 255.0 ? 255 : value <= 0.0 ? 0 : LONG(value);
}

#if defined(__x86_64__)
// BurstCores four distances at a time, the same divisions and root.
[[gnu::target("avx2")]] LONG BurstCoresAvx2(LONG lo, LONG n, LONG dy, LONG length,
                                            double *__restrict q, double *__restrict core) {
  const __m256d vy = _mm256_set1_pd(double(dy)), vlength = _mm256_set1_pd(double(length));
  const __m256d dy2 = _mm256_mul_pd(vy, vy), four = _mm256_set1_pd(4.0);
  const __m256d small = _mm256_set1_pd(0.001), scale = _mm256_set1_pd(0.9);
  __m256d d = _mm256_add_pd(_mm256_set1_pd(double(lo)), _mm256_setr_pd(0, 1, 2, 3));
  LONG i = 0;
  for (; i + 4 <= n; i += 4, d = _mm256_add_pd(d, four)) {
    _mm256_storeu_pd(q + i, _mm256_div_pd(d, vy));
    const __m256d distance = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(d, d), dy2));
    _mm256_storeu_pd(core + i, _mm256_div_pd(scale, _mm256_add_pd(small, _mm256_div_pd(distance, vlength))));
  }
  return i;
}

// BurstOf four at a time. The angles lie within a right angle either side
// of 0, so the ring's place is 0..80, and 80 is 0 again.
[[gnu::target("avx2")]] LONG BurstValuesAvx2(const double *__restrict ring,
                                             const double *__restrict theta,
                                             const double *__restrict core, double sign, LONG n,
                                             LONG *__restrict value) {
  const __m256d vsign = _mm256_set1_pd(sign), pi = _mm256_set1_pd(M_PI);
  const __m256d offset = _mm256_set1_pd(0.51), places = _mm256_set1_pd(80.0);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const __m256d white = _mm256_set1_pd(255.0);
  const __m128i ring_size = _mm_set1_epi32(80), last = _mm_set1_epi32(79), step = _mm_set1_epi32(1);
  LONG i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d t = _mm256_mul_pd(vsign, _mm256_loadu_pd(theta + i));
    const __m256d a = _mm256_mul_pd(_mm256_sub_pd(offset, _mm256_div_pd(t, pi)), places);
    const __m256d whole = _mm256_floor_pd(a), f = _mm256_sub_pd(a, whole);
    __m128i j = _mm256_cvttpd_epi32(whole);
    j = _mm_sub_epi32(j, _mm_and_si128(_mm_cmpgt_epi32(j, last), ring_size));
    __m128i k = _mm_add_epi32(j, step);
    k = _mm_sub_epi32(k, _mm_and_si128(_mm_cmpgt_epi32(k, last), ring_size));
    const __m256d ray = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, f), _mm256_i32gather_pd(ring, j, 8)),
                                      _mm256_mul_pd(f, _mm256_i32gather_pd(ring, k, 8)));
    const __m256d v = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(core + i), _mm256_mul_pd(ray, ray)), white);
    // v >= 255 gives 255 and v <= 0 gives 0, as the held value truncates.
    const __m128i held = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), white));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(value + i), held);
  }
  return i;
}
#endif

// The core 0.9 / (0.001 + distance / N) at (d, dy) from the centre, and
// the quotient d / dy whose arc tangent is the angle (dy != 0), for the
// distances d = lo .. lo + n - 1.
void BurstCores(LONG lo, LONG n, LONG dy, LONG length, double *__restrict q,
                double *__restrict core) {
  LONG i = 0;
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) i = BurstCoresAvx2(lo, n, dy, length, q, core);
#endif
  for (; i < n; ++i) {
    const double d = double(lo + i);
    q[i] = d / double(dy);
    core[i] = 0.9 / (0.001 + std::sqrt(d * d + double(dy) * dy) / double(length));
  }
}

// The burst's values at the angles sign x theta[i] with the cores core[i].
void BurstValues(const double ring[81], const double *theta, const double *core, double sign,
                 LONG n, LONG *value) {
  LONG i = 0;
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) i = BurstValuesAvx2(ring, theta, core, sign, n, value);
#endif
  for (; i < n; ++i) value[i] = BurstOf(ring, sign * theta[i], core[i]);
}

// The burst over the band's columns. The angle and the core depend on the
// distance |dx| from the centre's column alone but for the angle's sign:
// the arc tangent is odd, so a column left of the centre takes its
// mirror's angle negated, and both sides share one arc tangent a distance.
template <class T>
void BurstPlane(const Qv_BandView<T> &v, T **out, const Zoom &z) {
  double ring[81];
  SuperNovaRing(ULONG(z.quality), ring);
  const LONG dx1 = v.x1 - z.cx, dx2 = v.x2 - z.cx;
  // The distances the columns right of the centre (and on it) lie at, and
  // those left of it.
  const LONG right1 = std::max<LONG>(dx1, 0), right2 = dx2;
  const LONG left1 = std::max<LONG>(-dx2, 1), left2 = -dx1;
  const LONG lo = dx2 < 0 ? left1 : right1, hi = std::max(right2, left2);
  thread_local std::vector<double> q, theta, core;
  thread_local std::vector<LONG> right, left;
  for (auto *line : {&q, &theta, &core}) line->resize(size_t(hi - lo + 1));
  right.resize(size_t(std::max<LONG>(right2 - right1 + 1, 0)));
  left.resize(size_t(std::max<LONG>(left2 - left1 + 1, 0)));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    const LONG dy = y - z.cy;
    BurstCores(lo, hi - lo + 1, dy, z.length, q.data(), core.data());
    // On the centre's row the angle is a right one; the centre itself has
    // the core 900: white, whatever the angle.
    for (LONG d = lo; d <= hi; ++d)
      theta[size_t(d - lo)] = dy != 0 ? std::atan(q[size_t(d - lo)]) : d > 0 ? M_PI / 2 : 0.0;
    if (!right.empty())
      BurstValues(ring, &theta[size_t(right1 - lo)], &core[size_t(right1 - lo)], 1.0,
                  LONG(right.size()), right.data());
    if (!left.empty())
      BurstValues(ring, &theta[size_t(left1 - lo)], &core[size_t(left1 - lo)], -1.0,
                  LONG(left.size()), left.data());
    T *o = out[y - v.y1];
    for (LONG dx = dx1; dx <= dx2; ++dx) {
      const LONG value = dx >= 0 ? right[size_t(dx - right1)] : left[size_t(-dx - left1)];
      if constexpr (sizeof(T) == 1)
        o[dx - dx1] = T(value);
      else
        o[dx - dx1] = T(float(value) / 255.0f);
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
  return BurstOf(ring, theta,
                 0.9 / (0.001 + std::sqrt(double(dx) * dx + double(dy) * dy) / double(length)));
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
