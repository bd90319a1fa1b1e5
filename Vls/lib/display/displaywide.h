// What the display line makers (displaylines.cpp), the lines through a
// column map (displaymap.cpp) and the display tables' curve
// (displaycurve.cpp) share: the two output forms of a pixel, the wide
// blocks of float pixels and the curve they compute in place of the
// tables. Private to this folder.
//
// The curve: a gather waits on memory three times per eight pixels, so the
// wide lines compute the gamma tables' bytes instead. Index i (above 0) is
// x = i / 4096 = m 2^-k with m in [1, 2) and k in 0 ... 12, and
// 256 x^g = 256 2^(-k g) m^g: the octave factor 256 2^(-k g) comes from a
// 16-entry table held in two vector registers (entries 13 on, for index 0,
// are 0) and m^g from a cubic through m^g at the four Chebyshev points of
// [1, 2]. The curve is fitted to the tables' key whenever the tables
// change and used only where it gives every entry of all three tables
// within one level (a calibration curve loaded into the tables is read by
// gathers): the wide float lines give the tables' bytes within one level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/exec/cpu.h"
#include "Vls/lib/display/display.h"

namespace qv::display {

// The fused multiply-add of the wide curve: every processor with AVX2 but
// a few has it; asked of the processor once.
inline bool HasFma() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
  return has;
}

// The display tables as arithmetic for the wide float lines (see the top).
struct DisplayCurve {
  bool fitted = false;             // tables holds what it was fitted to
  bool usable = false;             // every entry within one level
  float cubic[4] = {};             // m^g = c0 + c1 m + c2 m^2 + c3 m^3
  alignas(64) float octave[16] = {};  // 256 2^(-k g); 0 from 13 on
  UBYTE tables[3][QV_DISPLAY_LUT_ENTRIES] = {};  // red, green, blue
};

// The curve of the process-wide tables (displaycurve.cpp); refitted by
// Qv__CheckDisplayCurve, under the same rule as the tables.
extern DisplayCurve g_curve;

// Source index of output pixel x; 64-bit so that a wide image cannot wrap
// the product (identical to the 32-bit form wherever that does not wrap).
inline ULONG SourceIndex(ULONG x, ULONG step) {
  return static_cast<ULONG>((uint64_t(x) * step) >> 16);
}

// Table index of one float channel value: f x scale clamped to 0 ... 4096
// (NaN to 0), rounded to nearest with ties to even.
inline LONG TableIndex(float f, float scale) {
  float v = f * scale;
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 4096.0f) v = 4096.0f;
  return static_cast<LONG>(std::nearbyintf(v));
}

// Output pixels come as packed blue, green, red (a display line, UBYTE)
// or as 0x00RRGGBB words (a frame buffer's pixels, ULONG).
template <class Out>
inline Out *PixelAt(Out *out, ULONG i) {
  return out + (sizeof(Out) == 1 ? 3 * size_t(i) : size_t(i));
}

inline void PutPixel(UBYTE *out, LONG r, LONG g, LONG b, const Qv_DisplayLUT &t) {
  out[0] = t.blue[b];
  out[1] = t.green[g];
  out[2] = t.red[r];
}
inline void PutPixel(ULONG *out, LONG r, LONG g, LONG b, const Qv_DisplayLUT &t) {
  *out = ULONG{t.blue[b]} | ULONG{t.green[g]} << 8 | ULONG{t.red[r]} << 16;
}
inline void PutBytes(UBYTE *out, UBYTE r, UBYTE g, UBYTE b) {
  out[0] = b;
  out[1] = g;
  out[2] = r;
}
inline void PutBytes(ULONG *out, UBYTE r, UBYTE g, UBYTE b) {
  *out = ULONG{b} | ULONG{g} << 8 | ULONG{r} << 16;
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) inline void StorePacked(__m256i words, UBYTE *out);

// Eight pixels a step: the table indices worked out as in the SSE2 form
// (the same rounding), the three tables read by one gather each, and the
// bytes packed to blue, green, red. A gather reads four bytes from the
// index on; the tables sit in one record, and the bytes past the last
// entry of the blue table are the record's key, so no read leaves it.
struct FloatBlocksAvx2 {
  __m256 scale, zero = _mm256_setzero_ps(), top = _mm256_set1_ps(4096.0f);
  __m256i low = _mm256_set1_epi32(0xFF);
  // The curve's terms, where it stands in for the tables.
  bool curved = false;
  __m256 cubic[4] = {}, octave_low = {}, octave_high = {};

  __attribute__((target("avx2,fma"))) explicit FloatBlocksAvx2(float s, const DisplayCurve *curve = &g_curve)
      : scale(_mm256_set1_ps(s)) {
    if (!curve || !curve->usable) return;
    curved = true;
    for (int c = 0; c < 4; ++c) cubic[c] = _mm256_set1_ps(curve->cubic[c]);
    octave_low = _mm256_load_ps(curve->octave), octave_high = _mm256_load_ps(curve->octave + 8);
  }

  // The rounded index of eight values; maxps hands back its second operand
  // when the first is NaN: NaN -> 0.
  __attribute__((target("avx2,fma"))) __m256 Clamped(__m256 v) const {
    return _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, scale), zero), top);
  }
  __attribute__((target("avx2,fma"))) __m256i Index(__m256 v) const { return _mm256_cvtps_epi32(Clamped(v)); }
  __attribute__((target("avx2,fma"))) __m256i Look(const UBYTE *table, __m256 v) const {
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(table), Index(v), 1), low);
  }
  // The curve's byte of eight values: the index rounded as cvtps does,
  // x = index / 4096 split into its octave k and m in [1, 2), both read
  // from the index's own bits (index = m 2^(12 - k); 0 has exponent bits 0,
  // so k comes out 13 or more, held to 13).
  __attribute__((target("avx2,fma"))) __m256i Curve(__m256 v) const {
    const __m256i bits = _mm256_castps_si256(_mm256_round_ps(Clamped(v), _MM_FROUND_CUR_DIRECTION));
    const __m256i k = _mm256_min_epu32(_mm256_sub_epi32(_mm256_set1_epi32(127 + 12), _mm256_srli_epi32(bits, 23)),
                                       _mm256_set1_epi32(13));
    const __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 p = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(cubic[3], m, cubic[2]), m, cubic[1]), m, cubic[0]);
    const __m256 factor = _mm256_blendv_ps(_mm256_permutevar8x32_ps(octave_low, k),
                                           _mm256_permutevar8x32_ps(octave_high, k),
                                           _mm256_castsi256_ps(_mm256_slli_epi32(k, 28)));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_mul_ps(p, factor), _mm256_set1_ps(255.0f)));
  }
  // Eight pixels as 0x00RRGGBB words.
  __attribute__((target("avx2,fma"))) __m256i Pixels(__m256 r, __m256 g, __m256 b) const {
    if (curved)
      return _mm256_or_si256(Curve(b), _mm256_or_si256(_mm256_slli_epi32(Curve(g), 8), _mm256_slli_epi32(Curve(r), 16)));
    const Qv_DisplayLUT &t = Qv_DisplayTables;
    return _mm256_or_si256(Look(t.blue, b),
                           _mm256_or_si256(_mm256_slli_epi32(Look(t.green, g), 8), _mm256_slli_epi32(Look(t.red, r), 16)));
  }
  __attribute__((target("avx2,fma"))) void Put(__m256 r, __m256 g, __m256 b, UBYTE *out) const {
    StorePacked(Pixels(r, g, b), out);
  }
  __attribute__((target("avx2,fma"))) void Put(__m256 r, __m256 g, __m256 b, ULONG *out) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), Pixels(r, g, b));
  }
};

// Eight 0x00RRGGBB words as packed blue, green, red; each store writes 16
// bytes of which the last 4 belong to the next pixels, so two more pixels
// must follow.
__attribute__((target("avx2,fma"))) inline void StorePacked(__m256i words, UBYTE *out) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(words, pack);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), _mm256_extracti128_si256(packed, 1));
}

// Pixels left when an eight-pixel step stops: the packed stores write past
// their pixels.
template <class Out>
constexpr ULONG kWideSlack = sizeof(Out) == 1 ? 2 : 0;

// GCC 12 warns of its own AVX-512 intrinsics' deliberately undefined
// registers (the pass-through of the unmasked forms) once they are inlined;
// the warning is off for the AVX-512 blocks (here and in displaymap.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Sixteen pixels a step on processors with AVX-512, where the curve stands
// in for the tables: the same arithmetic as FloatBlocksAvx2::Curve (so the
// same bytes), the words stored whole. The octave factor is looked up by
// the low four bits of the rounded index's exponent field (139 - k for
// k = 0 ... 12, 0 for index 0) rather than by k: the octave table sits in
// one register in that order (by_exponent), and index 0, whose exponent
// field would pick the entry of k = 11, is given a factor of 0 by a mask.
struct CurveBlocksAvx512 {
  __m512 scale, zero, top, most, cubic[4], by_exponent;

  __attribute__((target("avx512f,fma"))) CurveBlocksAvx512(float s, const DisplayCurve &curve)
      : scale(_mm512_set1_ps(s)), zero(_mm512_setzero_ps()), top(_mm512_set1_ps(4096.0f)),
        most(_mm512_set1_ps(255.0f)) {
    // Entry e & 15 of exponent field e = 127 ... 139 holds octave[139 - e];
    // 12 ... 14 take octave[13], which is 0.
    static constexpr int kOfExponent[16] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 13, 13, 13, 12};
    alignas(64) float table[16];
    for (int e = 0; e < 16; ++e) table[e] = curve.octave[kOfExponent[e]];
    by_exponent = _mm512_load_ps(table);
    for (int c = 0; c < 4; ++c) cubic[c] = _mm512_set1_ps(curve.cubic[c]);
  }
  __attribute__((target("avx512f,fma"))) __m512i Curve(__m512 v) const {
    const __m512 clamped = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(v, scale), zero), top);
    const __m512i bits = _mm512_castps_si512(_mm512_roundscale_ps(clamped, _MM_FROUND_CUR_DIRECTION));
    // m: the mantissa bits under the exponent of 1 ((bits & mask) | one).
    const __m512 m = _mm512_castsi512_ps(
        _mm512_ternarylogic_epi32(bits, _mm512_set1_epi32(0x7FFFFF), _mm512_set1_epi32(0x3F800000), 0xEA));
    // Fused as in the AVX2 form, so both give the same bytes.
    const __m512 p = _mm512_fmadd_ps(_mm512_fmadd_ps(_mm512_fmadd_ps(cubic[3], m, cubic[2]), m, cubic[1]), m, cubic[0]);
    const __m512 factor =
        _mm512_mask_permutexvar_ps(zero, _mm512_test_epi32_mask(bits, bits), _mm512_srli_epi32(bits, 23), by_exponent);
    return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_mul_ps(p, factor), most));
  }
  __attribute__((target("avx512f,fma"))) void Put(__m512 r, __m512 g, __m512 b, ULONG *out) const {
    const __m512i words =
        _mm512_ternarylogic_epi32(Curve(b), _mm512_slli_epi32(Curve(g), 8), _mm512_slli_epi32(Curve(r), 16), 0xFE);
    _mm512_storeu_si512(out, words);
  }
};
#pragma GCC diagnostic pop

// Whether the wide lines compute the curve: the wide paths on and the
// curve standing in for the tables.
inline bool CurveStands() { return g_curve.usable && Qv__DisplayWidePaths(); }

// Whether its sixteen-pixel form runs too: AVX-512.
inline bool CurveWide512() {
  static const bool has = Qv_CpuHasAvx512();
  return has && CurveStands();
}

// n float pixels at 1:1 as words through the curve, sixteen a step (the
// processor has AVX-512); returns the pixels done (displaylines.cpp).
ULONG FloatWordsAvx512(const float *red, const float *green, const float *blue, ULONG *out, ULONG n,
                       float scale, const DisplayCurve &curve = g_curve);

// The last pixels of a line (fewer than a step) through the curve, copied
// into a step's room, so that every pixel of a line takes the same
// arithmetic.
template <class Out>
__attribute__((target("avx2,fma"))) void CurveRest(const float *red, const float *green, const float *blue, Out *out,
                                                 ULONG n, float scale) {
  const FloatBlocksAvx2 blocks(scale);
  for (ULONG i = 0; i < n; i += 8) {
    const ULONG count = std::min<ULONG>(8, n - i);
    alignas(32) float v[3][8] = {};
    for (ULONG k = 0; k < count; ++k) v[0][k] = red[i + k], v[1][k] = green[i + k], v[2][k] = blue[i + k];
    alignas(32) ULONG words[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(words),
                       blocks.Pixels(_mm256_load_ps(v[0]), _mm256_load_ps(v[1]), _mm256_load_ps(v[2])));
    for (ULONG k = 0; k < count; ++k)
      PutBytes(PixelAt(out, i + k), UBYTE(words[k] >> 16), UBYTE(words[k] >> 8), UBYTE(words[k]));
  }
}
#endif

// Runs the AVX2 form of a line first where it is used: the pixels it did,
// with out moved past them; 0 elsewhere.
template <class Out, class Run>
ULONG Avx2First(Out *&out, Run run) {
#if defined(__x86_64__)
  if (Qv__DisplayWidePaths()) {
    const ULONG done = run();
    out = PixelAt(out, done);
    return done;
  }
#endif
  (void)run;
  return 0;
}

}  // namespace qv::display
