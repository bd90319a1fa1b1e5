// The 8-bit mixing steps of the compositor (composelines.h), plain and wide.
//
// The plain forms test coverage four bytes at a time: a block of zeros
// leaves its pixels alone (no arithmetic, no writes) and a block of 255s is
// copied, which is most of a painted layer. The wide forms do the same on
// sixteen bytes with SSE2, which every x86-64 processor has.
#include "Vls/lib/compose/composelines.h"

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "host/exec/cpu.h"

namespace {

// 0 undecided, 1 plain, 2 wide.
std::atomic<int> g_wide{0};

inline uint32_t Block4(const UBYTE *c) {
  uint32_t block;
  std::memcpy(&block, c, 4);
  return block;
}

// o + (((t - o) * w + 257) >> 16), low 8 bits kept.
inline UBYTE Mix(UBYTE o, UBYTE t, uint32_t w) {
  const int32_t d = int32_t(t) - int32_t(o);
  return UBYTE(int32_t(o) + ((d * int32_t(w) + 257) >> 16));
}

inline void MixPixel(Qv_Line8 o, Qv_CLine8 t, LONG i, uint32_t wr, uint32_t wg, uint32_t wb) {
  o.r[i] = Mix(o.r[i], t.r[i], wr);
  o.g[i] = Mix(o.g[i], t.g[i], wg);
  o.b[i] = Mix(o.b[i], t.b[i], wb);
}

inline void PaintPixel(Qv_Line8 o, LONG i, const UBYTE colour[3], uint32_t c) {
  const uint32_t w = c * 257;
  o.r[i] = Mix(o.r[i], colour[0], w);
  o.g[i] = Mix(o.g[i], colour[1], w);
  o.b[i] = Mix(o.b[i], colour[2], w);
}

// ((o * (255 - w) + L * w + 1) * 257) >> 16: "over" with the layer colour
// weighted by its coverage, at most 255.
inline UBYTE Over(UBYTE o, UBYTE L, uint32_t w) {
  return UBYTE(((uint32_t(o) * (255 - w) + uint32_t(L) * w + 1) * 257) >> 16);
}

// Exact x / 255 for 0 <= x <= 65280.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

inline uint32_t ImageLayerWeight(uint32_t c, uint32_t a, uint32_t overall) {
  return ((Div255((255 - a) * c) + a) * overall) >> 8;
}

}  // namespace

BOOL Qv__ComposeWidePaths() {
  int state = g_wide.load(std::memory_order_relaxed);
  if (state == 0) {
    state = (detect_cpu_features(nullptr) & QvCPU_SSE2) ? 2 : 1;
    g_wide.store(state, std::memory_order_relaxed);
  }
  return state == 2;
}

void Qv__SetComposeWidePaths(BOOL wide) { g_wide.store(wide ? 2 : 1); }

// ---- Paint colour -----------------------------------------------------------

void Qv__PaintColourLine(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count) {
  LONG i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint32_t block = Block4(c + i);
    if (block == 0) continue;
    if (block == 0xFFFFFFFFu) {
      std::memset(o.r + i, colour[0], 4);
      std::memset(o.g + i, colour[1], 4);
      std::memset(o.b + i, colour[2], 4);
      continue;
    }
    for (LONG k = i; k < i + 4; ++k) PaintPixel(o, k, colour, c[k]);
  }
  for (; i < count; ++i) PaintPixel(o, i, colour, c[i]);
}

namespace {

// (v + (v >> 7)) >> 8 of v = colour * c + o * (255 - c) on eight 16-bit lanes.
inline __m128i PaintLanes(__m128i o16, __m128i colour16, __m128i c16, __m128i ic16) {
  __m128i v = _mm_add_epi16(_mm_mullo_epi16(colour16, c16), _mm_mullo_epi16(o16, ic16));
  v = _mm_add_epi16(v, _mm_srli_epi16(v, 7));
  return _mm_srli_epi16(v, 8);
}

inline void PaintChannel16(UBYTE *o, __m128i colour16, __m128i clo, __m128i chi, __m128i iclo,
                           __m128i ichi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o));
  const __m128i lo = PaintLanes(_mm_unpacklo_epi8(ov, zero), colour16, clo, iclo);
  const __m128i hi = PaintLanes(_mm_unpackhi_epi8(ov, zero), colour16, chi, ichi);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(lo, hi));
}

}  // namespace

void Qv__PaintColourLineMMX(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i colR = _mm_set1_epi16(colour[0]), colG = _mm_set1_epi16(colour[1]),
                colB = _mm_set1_epi16(colour[2]);
  const __m128i fillR = _mm_set1_epi8(char(colour[0])), fillG = _mm_set1_epi8(char(colour[1])),
                fillB = _mm_set1_epi8(char(colour[2]));
  LONG i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cv, zero)) == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cv, ones)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o.r + i), fillR);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o.g + i), fillG);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(o.b + i), fillB);
      continue;
    }
    const __m128i clo = _mm_unpacklo_epi8(cv, zero), chi = _mm_unpackhi_epi8(cv, zero);
    const __m128i iclo = _mm_sub_epi16(c255, clo), ichi = _mm_sub_epi16(c255, chi);
    PaintChannel16(o.r + i, colR, clo, chi, iclo, ichi);
    PaintChannel16(o.g + i, colG, clo, chi, iclo, ichi);
    PaintChannel16(o.b + i, colB, clo, chi, iclo, ichi);
  }
  for (; i < count; ++i) PaintPixel(o, i, colour, c[i]);
}

// ---- the mode's line by coverage ---------------------------------------------

void Qv__MergeLineOpaque(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count) {
  LONG i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint32_t block = Block4(c + i);
    if (block == 0) continue;
    if (block == 0xFFFFFFFFu) {
      std::memcpy(o.r + i, t.r + i, 4);
      std::memcpy(o.g + i, t.g + i, 4);
      std::memcpy(o.b + i, t.b + i, 4);
      continue;
    }
    for (LONG k = i; k < i + 4; ++k) {
      const uint32_t w = uint32_t(c[k]) * 257;
      MixPixel(o, t, k, w, w, w);
    }
  }
  for (; i < count; ++i) {
    const uint32_t w = uint32_t(c[i]) * 257;
    MixPixel(o, t, i, w, w, w);
  }
}

namespace {

// o + (((t - o) * c * 257 + 257) >> 16) on eight pixels, exact: the
// product d * c (|d| <= 255, c <= 255) is formed in 32 bits from the
// 16-bit low and high halves, and * 257 + 257 is (p << 8) + p + 257.
inline __m128i MergeLanes(__m128i o16, __m128i t16, __m128i c16) {
  const __m128i d = _mm_sub_epi16(t16, o16);
  const __m128i plo16 = _mm_mullo_epi16(d, c16), phi16 = _mm_mulhi_epi16(d, c16);
  const __m128i k257 = _mm_set1_epi32(257);
  __m128i p0 = _mm_unpacklo_epi16(plo16, phi16), p1 = _mm_unpackhi_epi16(plo16, phi16);
  p0 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(p0, 8), p0), k257), 16);
  p1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(p1, 8), p1), k257), 16);
  return _mm_add_epi16(o16, _mm_packs_epi32(p0, p1));
}

inline void MergeChannel16(UBYTE *o, const UBYTE *t, __m128i clo, __m128i chi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o));
  const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t));
  const __m128i lo = MergeLanes(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(tv, zero), clo);
  const __m128i hi = MergeLanes(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(tv, zero), chi);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(lo, hi));
}

}  // namespace

void Qv__MergeLineOpaqueWide(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi8(-1);
  LONG i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cv, zero)) == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cv, ones)) == 0xFFFF) {
      std::memcpy(o.r + i, t.r + i, 16);
      std::memcpy(o.g + i, t.g + i, 16);
      std::memcpy(o.b + i, t.b + i, 16);
      continue;
    }
    const __m128i clo = _mm_unpacklo_epi8(cv, zero), chi = _mm_unpackhi_epi8(cv, zero);
    MergeChannel16(o.r + i, t.r + i, clo, chi);
    MergeChannel16(o.g + i, t.g + i, clo, chi);
    MergeChannel16(o.b + i, t.b + i, clo, chi);
  }
  if (i < count) {
    Qv_Line8 ot{o.r + i, o.g + i, o.b + i};
    Qv_CLine8 tt{t.r + i, t.g + i, t.b + i};
    Qv__MergeLineOpaque(ot, tt, c + i, count - i);
  }
}

void Qv__MergeLineFactor(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, const ULONG f[3], LONG count) {
  for (LONG i = 0; i < count; ++i) {
    if ((i & 3) == 0 && i + 4 <= count && Block4(c + i) == 0) {
      i += 3;
      continue;
    }
    const uint32_t cv = c[i];
    MixPixel(o, t, i, f[0] * cv, f[1] * cv, f[2] * cv);
  }
}

void Qv__MergeLineAlpha8(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, const UBYTE *a, const ULONG f[3],
                         LONG count) {
  for (LONG i = 0; i < count; ++i) {
    const uint32_t w = (uint32_t(a[i]) * c[i]) >> 8;
    if (w == 0) continue;
    MixPixel(o, t, i, f[0] * w, f[1] * w, f[2] * w);
  }
}

void Qv__MergeLineAlpha24(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, Qv_CLine8 a, const ULONG f[3],
                          LONG count) {
  for (LONG i = 0; i < count; ++i) {
    const uint32_t cv = c[i];
    if (cv == 0) continue;
    const uint32_t wr = (((f[0] * cv) >> 8) * a.r[i]) & 0xFFFF;
    const uint32_t wg = (((f[1] * cv) >> 8) * a.g[i]) & 0xFFFF;
    const uint32_t wb = (((f[2] * cv) >> 8) * a.b[i]) & 0xFFFF;
    MixPixel(o, t, i, wr, wg, wb);
  }
}

void Qv__MergeLineColourCoverage(Qv_Line8 o, Qv_CLine8 t, Qv_CLine8 L, const ULONG f[3],
                                 LONG count) {
  // A full channel (L = 255 at f = 257) takes t exactly, like a full
  // coverage byte does.
  for (LONG i = 0; i < count; ++i)
    MixPixel(o, t, i, (L.r[i] * f[0]) & 0xFFFF, (L.g[i] * f[1]) & 0xFFFF, (L.b[i] * f[2]) & 0xFFFF);
}

// ---- image layers -------------------------------------------------------------

void Qv__ImageLayerLine(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                        BOOL preserve, LONG count) {
  if (overall > 256) overall = 256;
  for (LONG i = 0; i < count; ++i) {
    const uint32_t w = preserve ? c[i] : ImageLayerWeight(c[i], a ? a[i] : 0, overall);
    if (w == 0) continue;
    o.r[i] = Over(o.r[i], L.r[i], w);
    o.g[i] = Over(o.g[i], L.g[i], w);
    o.b[i] = Over(o.b[i], L.b[i], w);
  }
}

namespace {

// ((o * (255 - w) + L * w + 1) * 257) >> 16 on eight 16-bit lanes; the sum
// stays below 65536 and * 257 >> 16 is the high half of an unsigned product.
inline __m128i OverLanes(__m128i o16, __m128i L16, __m128i w16, __m128i iw16) {
  const __m128i y = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(o16, iw16), _mm_mullo_epi16(L16, w16)), _mm_set1_epi16(1));
  return _mm_mulhi_epu16(y, _mm_set1_epi16(257));
}

inline void OverChannel16(UBYTE *o, const UBYTE *L, __m128i wlo, __m128i whi, __m128i iwlo,
                          __m128i iwhi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ov = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o));
  const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(L));
  const __m128i lo = OverLanes(_mm_unpacklo_epi8(ov, zero), _mm_unpacklo_epi8(lv, zero), wlo, iwlo);
  const __m128i hi = OverLanes(_mm_unpackhi_epi8(ov, zero), _mm_unpackhi_epi8(lv, zero), whi, iwhi);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(lo, hi));
}

// The coverage union of eight pixels: ((x / 255 + a) * overall) >> 8 with
// x = (255 - a) * c, all below 65536.
inline __m128i WeightLanes(__m128i c16, __m128i a16, __m128i overall16) {
  const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a16), c16);
  const __m128i q =
      _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
  return _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(q, a16), overall16), 8);
}

}  // namespace

void Qv__ImageLayerLineWide(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                            BOOL preserve, LONG count) {
  if (overall > 256) overall = 256;
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i overall16 = _mm_set1_epi16(short(overall));
  const __m128i ones = _mm_set1_epi8(-1);
  // Full coverage gives w = 255 with preserve, or at an overall of 256.
  const bool full = preserve || overall == 256;
  LONG i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
    const __m128i av = a ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)) : zero;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(cv, av), zero)) == 0xFFFF) continue;
    // Sixteen fully covered pixels at full opacity take the layer's colour
    // exactly ("over" at w = 255 gives L), so they are copied.
    if (full && _mm_movemask_epi8(_mm_cmpeq_epi8(cv, ones)) == 0xFFFF) {
      std::memcpy(o.r + i, L.r + i, 16);
      std::memcpy(o.g + i, L.g + i, 16);
      std::memcpy(o.b + i, L.b + i, 16);
      continue;
    }
    __m128i wlo = _mm_unpacklo_epi8(cv, zero), whi = _mm_unpackhi_epi8(cv, zero);
    if (!preserve) {
      wlo = WeightLanes(wlo, _mm_unpacklo_epi8(av, zero), overall16);
      whi = WeightLanes(whi, _mm_unpackhi_epi8(av, zero), overall16);
    }
    const __m128i iwlo = _mm_sub_epi16(c255, wlo), iwhi = _mm_sub_epi16(c255, whi);
    OverChannel16(o.r + i, L.r + i, wlo, whi, iwlo, iwhi);
    OverChannel16(o.g + i, L.g + i, wlo, whi, iwlo, iwhi);
    OverChannel16(o.b + i, L.b + i, wlo, whi, iwlo, iwhi);
  }
  if (i < count) {
    Qv_Line8 ot{o.r + i, o.g + i, o.b + i};
    Qv_CLine8 Lt{L.r + i, L.g + i, L.b + i};
    Qv__ImageLayerLine(ot, Lt, c + i, a ? a + i : nullptr, overall, preserve, count - i);
  }
}
