// A mode's byte tables looked up 64 pixels at a time with AVX-512 VBMI
// (composelines.h): two two-register byte permutes give the low and high
// halves of a 256-entry table, the top bit of the index picks between them.
// Only called where the processor has VBMI (Qv__HasMapModeBlocksVbmi).
// Clang builds (the fuzzers) do no blocks here.
#include <immintrin.h>

#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/compose/modeband.h"

#if defined(__clang__)

BOOL Qv__HasMapModeBlocksVbmi() { return FALSE; }
LONG Qv__MapModeBlocksVbmi(Qv_Line8, const UBYTE *, const Qv_ModeTables &, LONG) { return 0; }

#else

BOOL Qv__HasMapModeBlocksVbmi() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has ? TRUE : FALSE;
}

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
// GCC 12's AVX-512 headers build some results from a deliberately undefined
// vector, which its flow analysis takes for a use before setting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// One channel's table in four registers.
struct Table {
  __m512i q[4];
  explicit Table(const UBYTE *map) {
    for (int k = 0; k < 4; ++k) q[k] = _mm512_loadu_si512(map + 64 * k);
  }
  __m512i Look(__m512i index) const {
    const __m512i low = _mm512_permutex2var_epi8(q[0], index, q[1]);
    const __m512i high = _mm512_permutex2var_epi8(q[2], index, q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
  }
};

// o + (((t - o) * c * 257 + 257) >> 16) on 32 lanes of 16 bits, exact:
// with w = c * 257 and d = t - o, the signed high half of d * w is the
// high half of d times w read as signed, plus d where w has its top bit
// (c >= 128), plus the carry of 257 into the low half.
__m256i MixHalf(__m256i o8, __m256i t8, __m512i w, __mmask32 top) {
  const __m512i o16 = _mm512_cvtepu8_epi16(o8), t16 = _mm512_cvtepu8_epi16(t8);
  const __m512i d = _mm512_sub_epi16(t16, o16);
  __m512i high = _mm512_mulhi_epi16(d, w);
  high = _mm512_mask_add_epi16(high, top, high, d);
  const __m512i low = _mm512_mullo_epi16(d, w);
  const __mmask32 carry = _mm512_cmpgt_epu16_mask(low, _mm512_set1_epi16(short(65535 - 257)));
  high = _mm512_mask_add_epi16(high, carry, high, _mm512_set1_epi16(1));
  return _mm512_cvtepi16_epi8(_mm512_add_epi16(o16, high));
}

// The mapped line t into o by the block's coverage.
void MixBlock(UBYTE *o, __m512i ov, __m512i tv, const __m512i w[2], const __mmask32 top[2]) {
  const __m256i lo = MixHalf(_mm512_castsi512_si256(ov), _mm512_castsi512_si256(tv), w[0], top[0]);
  const __m256i hi = MixHalf(_mm512_extracti64x4_epi64(ov, 1), _mm512_extracti64x4_epi64(tv, 1), w[1],
                             top[1]);
  _mm512_storeu_si512(o, _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1));
}

}  // namespace

LONG Qv__MapModeBlocksVbmi(Qv_Line8 o, const UBYTE *c, const Qv_ModeTables &tables, LONG count) {
  const Table t[3] = {Table(tables.map[0]), Table(tables.map[1]), Table(tables.map[2])};
  const bool brightest = tables.key == QvModeTables_Brightest;
  const __m512i zero = _mm512_setzero_si512(), full = _mm512_set1_epi8(char(0xFF));
  const __m512i k257 = _mm512_set1_epi16(257), k127 = _mm512_set1_epi16(127);
  LONG i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i cv = _mm512_loadu_si512(c + i);
    if (_mm512_cmpneq_epi8_mask(cv, zero) == 0) continue;
    UBYTE *line[3] = {o.r + i, o.g + i, o.b + i};
    __m512i below[3], v[3];
    for (int k = 0; k < 3; ++k) below[k] = _mm512_loadu_si512(line[k]);
    if (brightest) {
      const __m512i m = _mm512_max_epu8(_mm512_max_epu8(below[0], below[1]), below[2]);
      for (int k = 0; k < 3; ++k) v[k] = t[k].Look(m);
    } else {
      for (int k = 0; k < 3; ++k) v[k] = t[k].Look(below[k]);
    }
    if (_mm512_cmpneq_epi8_mask(cv, full) == 0) {
      for (int k = 0; k < 3; ++k) _mm512_storeu_si512(line[k], v[k]);
      continue;
    }
    // Partial coverage: the mapped pixels mixed in as a mode's line is.
    const __m512i c16[2] = {_mm512_cvtepu8_epi16(_mm512_castsi512_si256(cv)),
                            _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(cv, 1))};
    const __m512i w[2] = {_mm512_mullo_epi16(c16[0], k257), _mm512_mullo_epi16(c16[1], k257)};
    const __mmask32 top[2] = {_mm512_cmpgt_epu16_mask(c16[0], k127),
                              _mm512_cmpgt_epu16_mask(c16[1], k127)};
    for (int k = 0; k < 3; ++k) MixBlock(line[k], below[k], v[k], w, top);
  }
  return i;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

#endif
