// The HDR merge line on four doubles at a time (hdrwide.h), for processors
// with AVX2. Clang builds (the fuzzers) take the narrower form.
#include <immintrin.h>

#include "Vls/lib/convert/hdr.h"

#if defined(__clang__)

ULONG Qv__MergeHDRBlocksAvx2(float *, const float *, ULONG, double, double, double) { return 0; }

#else

#pragma GCC push_options
#pragma GCC target("avx2")

#include "Vls/lib/convert/hdrwide.h"

namespace {

struct VD4 {
  using D = __m256d;
  static constexpr ULONG kCount = 4;
  static D set(double v) { return _mm256_set1_pd(v); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static D lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static D select(D mask, D yes, D no) {
    return _mm256_or_pd(_mm256_and_pd(mask, yes), _mm256_andnot_pd(mask, no));
  }
  static D andnot(D mask, D v) { return _mm256_andnot_pd(mask, v); }
  // From t = n + 1.5 x 2^52: 2^(j / 32), by one gather from the table, and
  // 2^k (hdrwide.h).
  static D fraction_of(D t) {
    const __m256i m = _mm256_add_epi64(_mm256_castpd_si256(t), _mm256_set1_epi64x(int64_t(hdrwide::kExpBias)));
    return _mm256_i64gather_pd(hdrwide::kExp2Fractions, _mm256_and_si256(m, _mm256_set1_epi64x(31)), 8);
  }
  static D whole_of(D t) {
    const __m256i m = _mm256_add_epi64(_mm256_castpd_si256(t), _mm256_set1_epi64x(int64_t(hdrwide::kExpBias)));
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_srli_epi64(m, 5), 52));
  }
  static D load_floats(const float *p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static void store_floats(float *p, D v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
};

}  // namespace

ULONG Qv__MergeHDRBlocksAvx2(float *acc, const float *values, ULONG count, double ratio,
                             double threshold, double inverse) {
  return hdrwide::MergeBlocks<VD4>(acc, values, count, ratio, threshold, inverse);
}

#pragma GCC pop_options

#endif
