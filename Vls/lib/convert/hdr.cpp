// The weighted merge of HDR assembly.
#include "Vls/lib/convert/hdr.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"

#include <emmintrin.h>

#include "host/exec/cpu.h"
#include "host/exec/workers.h"
#include "Vls/lib/convert/hdrwide.h"

namespace {

// e^x for x <= 0, written so that the compiler can run it on several values
// at once: no call, no branch (the constants and the table: hdrwide.h).
// Every value below is computed on every path; the selects only choose
// between computed values, which the vectoriser needs. Below -708 the
// result is 0 (the weight is then far below anything a float holds).
inline double ExpNonPositive(double x) {
  using namespace hdrwide;
  const bool underflow = x < -708.0;
  x = underflow ? -708.0 : x;
  const double t = x * kExpLog2eTimes32 + kExpRound;
  const double n = t - kExpRound;
  const double r = (x - n * kExpLn2HiBy32) - n * kExpLn2LoBy32;
  double p = 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  uint64_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  bits += kExpBias;
  const uint64_t whole_bits = (bits >> 5) << 52;
  double whole;
  std::memcpy(&whole, &whole_bits, sizeof whole);
  const double e = (p * kExp2Fractions[bits & 31]) * whole;
  return underflow ? 0.0 : e;
}

// The weight with the threshold's fall-off: threshold is -inf-like when the
// fall-off is off, inverseThreshold its reciprocal (0 when off).
inline double Weight(double v, double threshold, double inverseThreshold) {
  const double d = QV_HDR_WEIGHT_CENTRE - v;
  const double w = QV_HDR_WEIGHT_PEAK * ExpNonPositive(-QV_HDR_WEIGHT_WIDTH * d * d);
  // A negative value, which only a float exposure can hold, weighs nothing
  // rather than pulling the result away from itself.
  const double positive = v > 0.0 ? v : 0.0;
  const double fallen = w * (positive * inverseThreshold);
  return v < threshold ? fallen : w;
}

// A threshold of 0 (or below) turns the fall-off off.
double EffectiveThreshold(float threshold) { return threshold > 0.0f ? double(threshold) : -1.0e308; }
double InverseOf(float threshold) { return threshold > 0.0f ? 1.0 / double(threshold) : 0.0; }

// The per-value part of the 8-bit merge, done once for each byte value: the
// same arithmetic as the float line.
struct ByteWeights {
  double keep[256], add[256];
  ByteWeights(double ratio, float threshold, const float *lut) {
    for (int b = 0; b < 256; ++b) {
      double v = lut[b];
      double w = Qv__HDRWeight(v, threshold);
      keep[b] = 1.0 - w;
      add[b] = w * (v * ratio);
    }
  }
  void Merge(float *acc, const UBYTE *values, ULONG count) const {
    for (ULONG x = 0; x < count; ++x) {
      UBYTE b = values[x];
      acc[x] = static_cast<float>(keep[b] * acc[x] + add[b]);
    }
  }
};

}  // namespace

double Qv__HDRWeight(double v, float threshold) {
  return Weight(v, EffectiveThreshold(threshold), InverseOf(threshold));
}

namespace {

// Two doubles (SSE2, every x86-64 processor) for hdrwide.h.
struct VD2 {
  using D = __m128d;
  static constexpr ULONG kCount = 2;
  static D set(double v) { return _mm_set1_pd(v); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static D max(D a, D b) { return _mm_max_pd(a, b); }
  static D lt(D a, D b) { return _mm_cmplt_pd(a, b); }
  static D select(D mask, D yes, D no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
  static D andnot(D mask, D v) { return _mm_andnot_pd(mask, v); }
  // From t = n + 1.5 x 2^52: 2^(j / 32) and 2^k (hdrwide.h).
  static D fraction_of(D t) {
    alignas(16) uint64_t m[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(m),
                    _mm_add_epi64(_mm_castpd_si128(t), _mm_set1_epi64x(int64_t(hdrwide::kExpBias))));
    return _mm_setr_pd(hdrwide::kExp2Fractions[m[0] & 31], hdrwide::kExp2Fractions[m[1] & 31]);
  }
  static D whole_of(D t) {
    const __m128i m = _mm_add_epi64(_mm_castpd_si128(t), _mm_set1_epi64x(int64_t(hdrwide::kExpBias)));
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_srli_epi64(m, 5), 52));
  }
  static D load_floats(const float *p) {
    return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(p))));
  }
  static void store_floats(float *p, D v) {
    _mm_store_sd(reinterpret_cast<double *>(p), _mm_castps_pd(_mm_cvtpd_ps(v)));
  }
};

// The widest form the processor runs: 8 (AVX-512), 4 (AVX2) or 2 (SSE2),
// or what a test asked for (Qv__SetHDRMergeWidth).
std::atomic<ULONG> g_merge_width{0};

ULONG MergeWidth() {
  ULONG width = g_merge_width.load(std::memory_order_relaxed);
  if (!width) {
    width = Qv_CpuHasAvx512() ? 8 : Qv_CpuHasAvx2() ? 4 : 2;
    g_merge_width.store(width, std::memory_order_relaxed);
  }
  return width;
}

}  // namespace

void Qv__MergeHDRLine32f(float *acc, const float *values, ULONG count, double ratio,
                         float threshold) {
  const double t = EffectiveThreshold(threshold), inv = InverseOf(threshold);
  const ULONG width = MergeWidth();
  ULONG x = width == 8 ? Qv__MergeHDRBlocksAvx512(acc, values, count, ratio, t, inv)
            : width == 4 ? Qv__MergeHDRBlocksAvx2(acc, values, count, ratio, t, inv)
                         : 0;
  if (width >= 2) x += hdrwide::MergeBlocks<VD2>(acc + x, values + x, count - x, ratio, t, inv);
  for (; x < count; ++x) {
    const double v = values[x];
    const double w = Weight(v, t, inv);
    acc[x] = static_cast<float>((1.0 - w) * acc[x] + w * (v * ratio));
  }
}

ULONG Qv__SetHDRMergeWidth(ULONG width) {
  const ULONG most = Qv_CpuHasAvx512() ? 8 : Qv_CpuHasAvx2() ? 4 : 2;
  const ULONG chosen = width == 1 || width == 2 || width == 4 || width == 8 ? std::min(width, most) : most;
  g_merge_width.store(chosen);
  return chosen;
}

void Qv__MergeHDRLine8(float *acc, const UBYTE *values, ULONG count, double ratio,
                       float threshold, const float *lut) {
  ByteWeights(ratio, threshold, lut).Merge(acc, values, count);
}

// Rows per band of a merge on the worker pool; every row is independent.
constexpr ULONG kBandRows = 16;

BOOL Qv__MergeHDRExposure(Qv_Image *reference, Qv_Image *exposure, double ratio,
                          float threshold) {
  if (!reference || !exposure || reference->depth != 96) return 0;
  if (exposure->depth != 24 && exposure->depth != 96) return 0;
  float *const *acc[3] = {reference->fdata_r, reference->fdata_g, reference->fdata_b};
  if (!acc[0] || !acc[1] || !acc[2]) return 0;
  const ULONG width = std::min(reference->width, exposure->width);
  const ULONG height = std::min(reference->height, exposure->height);

  if (exposure->depth == 96) {
    float *const *in[3] = {exposure->fdata_r, exposure->fdata_g, exposure->fdata_b};
    if (!in[0] || !in[1] || !in[2]) return 0;
    auto rows = [&](ULONG band, ULONG) {
      for (ULONG y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y)
        for (int c = 0; c < 3; ++c) Qv__MergeHDRLine32f(acc[c][y], in[c][y], width, ratio, threshold);
    };
    Qv_RunBandsWith((height + kBandRows - 1) / kBandRows, rows);
    return 1;
  }

  UBYTE *const *in[3] = {exposure->data_r, exposure->data_g, exposure->data_b};
  if (!in[0] || !in[1] || !in[2]) return 0;
  Qv_InitDepthConversionLUTs(exposure);
  float own[QV_DEPTH_LUT8_ENTRIES];
  const float *lut = Qv_DepthLUT8(exposure);
  if (!lut) {  // the table could not be kept with the record
    Qv__FillDepthLUT8(own, exposure->inv_gamma);
    lut = own;
  }
  const ByteWeights weights(ratio, threshold, lut);
  auto rows = [&](ULONG band, ULONG) {
    for (ULONG y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y)
      for (int c = 0; c < 3; ++c) weights.Merge(acc[c][y], in[c][y], width);
  };
  Qv_RunBandsWith((height + kBandRows - 1) / kBandRows, rows);
  return 1;
}
