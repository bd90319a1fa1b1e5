// The AVX2 forms of the compositor's hot lines: the kernels of
// composewide.h built for 32-byte vectors. Only called where the processor
// has AVX2 (Qv__ComposeWideLevel). Clang builds (the fuzzers) take the
// narrower forms: their entries here do no blocks.
#include <immintrin.h>

#include <cstring>

#include "Vls/lib/compose/composelines.h"

#if defined(__clang__)

// Runs the compositor's line kernels on 32-byte vectors and returns each kernel's LONG result.
// Outside Clang, an entry hands its lines and factors to a wide:: template, with V256 supplying
// the vector operations. The entries take only pointers and scalars, so callers need not be built
// for AVX2 themselves. Under Clang each entry returns 0 and touches no pixel, which leaves the
// whole line to the caller.
LONG Qv__PaintColourBlocksAvx2(Qv_Line8, const UBYTE *, const UBYTE *, LONG) { return 0; }
LONG Qv__MergeOpaqueBlocksAvx2(Qv_Line8, Qv_CLine8, const UBYTE *, LONG) { return 0; }
LONG Qv__ImageLayerBlocksAvx2(Qv_Line8, Qv_CLine8, const UBYTE *, const UBYTE *, ULONG, bool,
                              LONG) {
  return 0;
}
LONG Qv__MixBlocksAvx2(Qv_Line32f, Qv_CLine32f, const float *, const float *, LONG) { return 0; }
LONG Qv__PaintBlocksAvx2(Qv_Line32f, const float *, const float *, LONG) { return 0; }
LONG Qv__OverBlocksAvx2(Qv_Line32f, Qv_CLine32f, const float *, const float *, float, LONG) {
  return 0;
}
LONG Qv__PaintStreamBlocksAvx2(Qv_Line32f, Qv_CLine32f, const float *, const float *, LONG) { return 0; }

#else

#pragma GCC push_options
#pragma GCC target("avx2")

#include "Vls/lib/compose/composewide.h"

namespace {

// The unnamed namespace gives each wide:: template instantiated on V256 internal linkage, so the
// linker can't merge this AVX2 code with an instantiation from a unit built for another processor
// level.
struct V256 {
  using I = __m256i;
  using F = __m256;
  // Both sizes describe one register: 32 bytes, or 8 floats of 4 bytes. A load or store always
  // moves all of it, so p[0] to p[31] must be accessible.
  static constexpr LONG kBytes = 32, kFloats = 8;
  static I zero() { return _mm256_setzero_si256(); }
  static I set8(char v) { return _mm256_set1_epi8(v); }
  static I set16(short v) { return _mm256_set1_epi16(v); }
  static I set32(int v) { return _mm256_set1_epi32(v); }
  static I load(const UBYTE *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  }
  static void store(UBYTE *p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
  // The mask has one bit per byte, so 32 equal bytes set all 32 bits, which read as an int is -1.
  static bool all_equal8(I a, I b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)) == -1; }
  static I or_(I a, I b) { return _mm256_or_si256(a, b); }
  // The unpacks and packs work within each 128-bit half. unpacklo8 takes bytes 0-7 and 16-23,
  // unpackhi8 takes 8-15 and 24-31; packing the low result before the high one restores the order
  // 0-31.
  static I unpacklo8(I a, I b) { return _mm256_unpacklo_epi8(a, b); }
  static I unpackhi8(I a, I b) { return _mm256_unpackhi_epi8(a, b); }
  static I unpacklo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
  static I unpackhi16(I a, I b) { return _mm256_unpackhi_epi16(a, b); }
  // Reads signed words and clamps them to 0..255: -5 becomes 0 and 300 becomes 255.
  static I packus16(I a, I b) { return _mm256_packus_epi16(a, b); }
  static I packs32(I a, I b) { return _mm256_packs_epi32(a, b); }
  static I add16(I a, I b) { return _mm256_add_epi16(a, b); }
  static I sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
  static I mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  static I mulhi16(I a, I b) { return _mm256_mulhi_epi16(a, b); }
  // Signedness matters once the top bit is set: 0x8000 times 2 has high half 1 here, but -1 in
  // mulhi16.
  static I mulhi16u(I a, I b) { return _mm256_mulhi_epu16(a, b); }
  static I srli16(I a, int n) { return _mm256_srli_epi16(a, n); }
  static I add32(I a, I b) { return _mm256_add_epi32(a, b); }
  static I slli32(I a, int n) { return _mm256_slli_epi32(a, n); }
  static I srai32(I a, int n) { return _mm256_srai_epi32(a, n); }
  static F setf(float v) { return _mm256_set1_ps(v); }
  static F loadf(const float *p) { return _mm256_loadu_ps(p); }
  static void storef(float *p, F v) { _mm256_storeu_ps(p, v); }
  // Streamed stores are weakly ordered, so another thread can rely on the data only after a store
  // fence.
  static void streamf(float *p, F v) { _mm256_stream_ps(p, v); }  // p on a 32-byte boundary
  static F addf(F a, F b) { return _mm256_add_ps(a, b); }
  static F subf(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mulf(F a, F b) { return _mm256_mul_ps(a, b); }
  // If either operand is NaN, minf and maxf return b, so swapping operands can change the result.
  static F minf(F a, F b) { return _mm256_min_ps(a, b); }
  static F maxf(F a, F b) { return _mm256_max_ps(a, b); }
};

}  // namespace

LONG Qv__PaintColourBlocksAvx2(Qv_Line8 o, const UBYTE *c, const UBYTE *colour, LONG count) {
  return wide::PaintColourBlocks<V256>(o, c, colour, count);
}
LONG Qv__MergeOpaqueBlocksAvx2(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count) {
  return wide::MergeOpaqueBlocks<V256>(o, t, c, count);
}
LONG Qv__ImageLayerBlocksAvx2(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a,
                              ULONG overall, bool preserve, LONG count) {
  return wide::ImageLayerBlocks<V256>(o, L, c, a, overall, preserve, count);
}
// k must hold three factors, one per channel, since all are read even when count is 0.
LONG Qv__MixBlocksAvx2(Qv_Line32f o, Qv_CLine32f t, const float *c, const float *k, LONG count) {
  return wide::MixBlocks<V256>(o.r, o.g, o.b, t.r, t.g, t.b, c, k[0], k[1], k[2], count);
}
LONG Qv__PaintBlocksAvx2(Qv_Line32f o, const float *c, const float *colour, LONG count) {
  return wide::PaintBlocks<V256>(o.r, o.g, o.b, c, colour[0], colour[1], colour[2], count);
}
// The pixels below come from u, not from o as in Qv__PaintBlocksAvx2.
LONG Qv__PaintStreamBlocksAvx2(Qv_Line32f o, Qv_CLine32f u, const float *c, const float *colour, LONG count) {
  return wide::PaintStreamBlocks<V256>(o.r, o.g, o.b, u.r, u.g, u.b, c, colour[0], colour[1], colour[2], count);
}
LONG Qv__OverBlocksAvx2(Qv_Line32f o, Qv_CLine32f L, const float *c, const float *a, float kO,
                        LONG count) {
  return wide::OverBlocks<V256>(o.r, o.g, o.b, L.r, L.g, L.b, c, a, kO, count);
}

#pragma GCC pop_options

#endif
