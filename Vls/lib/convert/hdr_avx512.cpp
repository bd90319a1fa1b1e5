// The HDR merge line on eight doubles at a time (hdrwide.h), for processors
// with AVX-512. Clang builds (the fuzzers) take the narrower forms.
//
// A multiply and an add are never fused here: 512-bit registers come with
// fused multiply-add, which rounds once where the plain form rounds twice.
//
// GCC 12 warns of its own intrinsics' deliberately undefined registers once
// they are inlined here; the warning is off for this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include "Vls/lib/convert/hdr.h"

#if defined(__clang__)

ULONG Qv__MergeHDRBlocksAvx512(float *, const float *, ULONG, double, double, double) { return 0; }

#else

#pragma GCC push_options
#pragma GCC target("avx512f")
#pragma GCC optimize("fp-contract=off")

#include "Vls/lib/convert/hdrwide.h"

namespace {

struct VD8 {
  using D = __m512d;
  static constexpr ULONG kCount = 8;
  static D set(double v) { return _mm512_set1_pd(v); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D max(D a, D b) { return _mm512_max_pd(a, b); }
  // Comparisons give masks here; as all-ones lanes they serve select and
  // andnot as the narrower forms' masks do.
  static D lt(D a, D b) {
    return _mm512_castsi512_pd(_mm512_maskz_set1_epi64(_mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), -1));
  }
  static D select(D mask, D yes, D no) {
    const __m512i m = _mm512_castpd_si512(mask);
    return _mm512_castsi512_pd(_mm512_or_si512(_mm512_and_si512(m, _mm512_castpd_si512(yes)),
                                               _mm512_andnot_si512(m, _mm512_castpd_si512(no))));
  }
  static D andnot(D mask, D v) {
    return _mm512_castsi512_pd(_mm512_andnot_si512(_mm512_castpd_si512(mask), _mm512_castpd_si512(v)));
  }
  // From t = n + 1.5 x 2^52: 2^(j / 32) picked from the table held in four
  // registers (two two-register permutes and a blend on bit 4 of j), and
  // 2^k (hdrwide.h).
  static D fraction_of(D t) {
    const __m512i j = _mm512_and_si512(
        _mm512_add_epi64(_mm512_castpd_si512(t), _mm512_set1_epi64(int64_t(hdrwide::kExpBias))), _mm512_set1_epi64(31));
    const double *f = hdrwide::kExp2Fractions;
    const D low = _mm512_permutex2var_pd(_mm512_loadu_pd(f), j, _mm512_loadu_pd(f + 8));
    const D high = _mm512_permutex2var_pd(_mm512_loadu_pd(f + 16), j, _mm512_loadu_pd(f + 24));
    return _mm512_mask_blend_pd(_mm512_test_epi64_mask(j, _mm512_set1_epi64(16)), low, high);
  }
  static D whole_of(D t) {
    const __m512i m = _mm512_add_epi64(_mm512_castpd_si512(t), _mm512_set1_epi64(int64_t(hdrwide::kExpBias)));
    return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_srli_epi64(m, 5), 52));
  }
  static D load_floats(const float *p) { return _mm512_cvtps_pd(_mm256_loadu_ps(p)); }
  static void store_floats(float *p, D v) { _mm256_storeu_ps(p, _mm512_cvtpd_ps(v)); }
};

}  // namespace

ULONG Qv__MergeHDRBlocksAvx512(float *acc, const float *values, ULONG count, double ratio,
                               double threshold, double inverse) {
  return hdrwide::MergeBlocks<VD8>(acc, values, count, ratio, threshold, inverse);
}

#pragma GCC pop_options

#endif
