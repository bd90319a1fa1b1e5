// The wide forms of the compositor's hot lines, written once over the
// vector width: V is a set of integer and float vector operations, 16 bytes
// (SSE2, composelines*.cpp) or 32 bytes (AVX2, composewide_avx2.cpp, which
// includes this file after switching its code to AVX2). Every operation is
// element-wise or works within 16-byte lanes in pairs that undo each other
// (unpack and pack), so both widths give the same bytes.
//
// Each kernel does whole blocks of V::kBytes pixels (float: V::kFloats)
// and returns how many pixels it did; the caller finishes the line.
//
// Everything here has internal linkage: the two widths are built from the
// same text with different instruction sets and must not be merged by the
// linker.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "Vls/lib/compose/composelines.h"

namespace {
namespace wide {

// The 16-byte operations (SSE2, every x86-64 processor). The AVX2 set in
// composewide_avx2.cpp has the same names.
struct V128 {
  using I = __m128i;
  using F = __m128;
  static constexpr LONG kBytes = 16, kFloats = 4;
  static I zero() { return _mm_setzero_si128(); }
  static I set8(char v) { return _mm_set1_epi8(v); }
  static I set16(short v) { return _mm_set1_epi16(v); }
  static I set32(int v) { return _mm_set1_epi32(v); }
  static I load(const UBYTE *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
  static void store(UBYTE *p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
  static bool all_equal8(I a, I b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF; }
  static I or_(I a, I b) { return _mm_or_si128(a, b); }
  static I unpacklo8(I a, I b) { return _mm_unpacklo_epi8(a, b); }
  static I unpackhi8(I a, I b) { return _mm_unpackhi_epi8(a, b); }
  static I unpacklo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
  static I unpackhi16(I a, I b) { return _mm_unpackhi_epi16(a, b); }
  static I packus16(I a, I b) { return _mm_packus_epi16(a, b); }
  static I packs32(I a, I b) { return _mm_packs_epi32(a, b); }
  static I add16(I a, I b) { return _mm_add_epi16(a, b); }
  static I sub16(I a, I b) { return _mm_sub_epi16(a, b); }
  static I mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
  static I mulhi16(I a, I b) { return _mm_mulhi_epi16(a, b); }
  static I mulhi16u(I a, I b) { return _mm_mulhi_epu16(a, b); }
  static I srli16(I a, int n) { return _mm_srli_epi16(a, n); }
  static I add32(I a, I b) { return _mm_add_epi32(a, b); }
  static I slli32(I a, int n) { return _mm_slli_epi32(a, n); }
  static I srai32(I a, int n) { return _mm_srai_epi32(a, n); }
  static F setf(float v) { return _mm_set1_ps(v); }
  static F loadf(const float *p) { return _mm_loadu_ps(p); }
  static void storef(float *p, F v) { _mm_storeu_ps(p, v); }
  static void streamf(float *p, F v) { _mm_stream_ps(p, v); }  // p on a 16-byte boundary
  static F addf(F a, F b) { return _mm_add_ps(a, b); }
  static F subf(F a, F b) { return _mm_sub_ps(a, b); }
  static F mulf(F a, F b) { return _mm_mul_ps(a, b); }
  static F minf(F a, F b) { return _mm_min_ps(a, b); }
  static F maxf(F a, F b) { return _mm_max_ps(a, b); }
};

// ---- 8-bit ------------------------------------------------------------------

// (v + (v >> 7)) >> 8 of v = colour * c + o * (255 - c) on 16-bit lanes.
template <class V>
inline typename V::I PaintLanes(typename V::I o16, typename V::I colour16, typename V::I c16,
                                typename V::I ic16) {
  typename V::I v = V::add16(V::mullo16(colour16, c16), V::mullo16(o16, ic16));
  v = V::add16(v, V::srli16(v, 7));
  return V::srli16(v, 8);
}

template <class V>
inline void PaintChannel(UBYTE *o, typename V::I colour16, typename V::I clo, typename V::I chi,
                         typename V::I iclo, typename V::I ichi) {
  const typename V::I zero = V::zero(), ov = V::load(o);
  const typename V::I lo = PaintLanes<V>(V::unpacklo8(ov, zero), colour16, clo, iclo);
  const typename V::I hi = PaintLanes<V>(V::unpackhi8(ov, zero), colour16, chi, ichi);
  V::store(o, V::packus16(lo, hi));
}

// The Paint colour line (composelines.h): empty blocks left, full blocks
// set to the colour, else the rounding of the wide form.
template <class V>
LONG PaintColourBlocks(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count) {
  using I = typename V::I;
  const I zero = V::zero(), ones = V::set8(-1), c255 = V::set16(255);
  const I colR = V::set16(colour[0]), colG = V::set16(colour[1]), colB = V::set16(colour[2]);
  const I fillR = V::set8(char(colour[0])), fillG = V::set8(char(colour[1])),
          fillB = V::set8(char(colour[2]));
  LONG i = 0;
  for (; i + V::kBytes <= count; i += V::kBytes) {
    const I cv = V::load(c + i);
    if (V::all_equal8(cv, zero)) continue;
    if (V::all_equal8(cv, ones)) {
      V::store(o.r + i, fillR);
      V::store(o.g + i, fillG);
      V::store(o.b + i, fillB);
      continue;
    }
    const I clo = V::unpacklo8(cv, zero), chi = V::unpackhi8(cv, zero);
    const I iclo = V::sub16(c255, clo), ichi = V::sub16(c255, chi);
    PaintChannel<V>(o.r + i, colR, clo, chi, iclo, ichi);
    PaintChannel<V>(o.g + i, colG, clo, chi, iclo, ichi);
    PaintChannel<V>(o.b + i, colB, clo, chi, iclo, ichi);
  }
  return i;
}

// o + (((t - o) * c * 257 + 257) >> 16), exact: the product d * c
// (|d| <= 255, c <= 255) is formed in 32 bits from the 16-bit low and high
// halves, and * 257 + 257 is (p << 8) + p + 257.
template <class V>
inline typename V::I MergeLanes(typename V::I o16, typename V::I t16, typename V::I c16) {
  using I = typename V::I;
  const I d = V::sub16(t16, o16);
  const I plo16 = V::mullo16(d, c16), phi16 = V::mulhi16(d, c16);
  const I k257 = V::set32(257);
  I p0 = V::unpacklo16(plo16, phi16), p1 = V::unpackhi16(plo16, phi16);
  p0 = V::srai32(V::add32(V::add32(V::slli32(p0, 8), p0), k257), 16);
  p1 = V::srai32(V::add32(V::add32(V::slli32(p1, 8), p1), k257), 16);
  return V::add16(o16, V::packs32(p0, p1));
}

template <class V>
inline void MergeChannel(UBYTE *o, const UBYTE *t, typename V::I clo, typename V::I chi) {
  const typename V::I zero = V::zero(), ov = V::load(o), tv = V::load(t);
  const typename V::I lo = MergeLanes<V>(V::unpacklo8(ov, zero), V::unpacklo8(tv, zero), clo);
  const typename V::I hi = MergeLanes<V>(V::unpackhi8(ov, zero), V::unpackhi8(tv, zero), chi);
  V::store(o, V::packus16(lo, hi));
}

// The mode's line by coverage at full opacity: zero blocks left, full
// blocks copied.
template <class V>
LONG MergeOpaqueBlocks(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count) {
  using I = typename V::I;
  const I zero = V::zero(), ones = V::set8(-1);
  LONG i = 0;
  for (; i + V::kBytes <= count; i += V::kBytes) {
    const I cv = V::load(c + i);
    if (V::all_equal8(cv, zero)) continue;
    if (V::all_equal8(cv, ones)) {
      std::memcpy(o.r + i, t.r + i, V::kBytes);
      std::memcpy(o.g + i, t.g + i, V::kBytes);
      std::memcpy(o.b + i, t.b + i, V::kBytes);
      continue;
    }
    const I clo = V::unpacklo8(cv, zero), chi = V::unpackhi8(cv, zero);
    MergeChannel<V>(o.r + i, t.r + i, clo, chi);
    MergeChannel<V>(o.g + i, t.g + i, clo, chi);
    MergeChannel<V>(o.b + i, t.b + i, clo, chi);
  }
  return i;
}

// ((o * (255 - w) + L * w + 1) * 257) >> 16 on 16-bit lanes; the sum stays
// below 65536 and * 257 >> 16 is the high half of an unsigned product.
template <class V>
inline typename V::I OverLanes(typename V::I o16, typename V::I L16, typename V::I w16,
                               typename V::I iw16) {
  const typename V::I y =
      V::add16(V::add16(V::mullo16(o16, iw16), V::mullo16(L16, w16)), V::set16(1));
  return V::mulhi16u(y, V::set16(257));
}

template <class V>
inline void OverChannel(UBYTE *o, const UBYTE *L, typename V::I wlo, typename V::I whi,
                        typename V::I iwlo, typename V::I iwhi) {
  const typename V::I zero = V::zero(), ov = V::load(o), lv = V::load(L);
  const typename V::I lo = OverLanes<V>(V::unpacklo8(ov, zero), V::unpacklo8(lv, zero), wlo, iwlo);
  const typename V::I hi = OverLanes<V>(V::unpackhi8(ov, zero), V::unpackhi8(lv, zero), whi, iwhi);
  V::store(o, V::packus16(lo, hi));
}

// The coverage union: ((x / 255 + a) * overall) >> 8 with x = (255 - a) * c,
// all below 65536.
template <class V>
inline typename V::I WeightLanes(typename V::I c16, typename V::I a16, typename V::I overall16) {
  using I = typename V::I;
  const I x = V::mullo16(V::sub16(V::set16(255), a16), c16);
  const I q = V::srli16(V::add16(V::add16(x, V::set16(1)), V::srli16(x, 8)), 8);
  return V::srli16(V::mullo16(V::add16(q, a16), overall16), 8);
}

// An image layer's colour over o (composelines.h); overall at most 256.
// Fully covered blocks at full opacity take the layer's colour exactly
// ("over" at w = 255 gives L), so they are copied.
template <class V>
LONG ImageLayerBlocks(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                      bool preserve, LONG count) {
  using I = typename V::I;
  const I zero = V::zero(), ones = V::set8(-1), c255 = V::set16(255);
  const I overall16 = V::set16(short(overall));
  const bool full = preserve || overall == 256;
  LONG i = 0;
  for (; i + V::kBytes <= count; i += V::kBytes) {
    const I cv = V::load(c + i);
    const I av = a ? V::load(a + i) : zero;
    if (V::all_equal8(V::or_(cv, av), zero)) continue;
    if (full && V::all_equal8(cv, ones)) {
      std::memcpy(o.r + i, L.r + i, V::kBytes);
      std::memcpy(o.g + i, L.g + i, V::kBytes);
      std::memcpy(o.b + i, L.b + i, V::kBytes);
      continue;
    }
    I wlo = V::unpacklo8(cv, zero), whi = V::unpackhi8(cv, zero);
    if (!preserve && a) {
      wlo = WeightLanes<V>(wlo, V::unpacklo8(av, zero), overall16);
      whi = WeightLanes<V>(whi, V::unpackhi8(av, zero), overall16);
    } else if (!preserve) {
      // Nothing painted: the union is c itself (255 * c / 255 is exact).
      wlo = V::srli16(V::mullo16(wlo, overall16), 8);
      whi = V::srli16(V::mullo16(whi, overall16), 8);
    }
    const I iwlo = V::sub16(c255, wlo), iwhi = V::sub16(c255, whi);
    OverChannel<V>(o.r + i, L.r + i, wlo, whi, iwlo, iwhi);
    OverChannel<V>(o.g + i, L.g + i, wlo, whi, iwlo, iwhi);
    OverChannel<V>(o.b + i, L.b + i, wlo, whi, iwlo, iwhi);
  }
  return i;
}

// ---- float --------------------------------------------------------------------
// The same operations in the same order as the plain loops of
// composelines32f.cpp, so a pixel's result does not depend on the width.
// min(c, 1) takes 1 where c is not a number, as the plain form does.

// o += (t - o) * (min(c, 1) * k) per channel.
template <class V>
LONG MixBlocks(float *r, float *g, float *b, const float *tr, const float *tg, const float *tb,
               const float *c, float kr, float kg, float kb, LONG count) {
  using F = typename V::F;
  const F one = V::setf(1.0f), vkr = V::setf(kr), vkg = V::setf(kg), vkb = V::setf(kb);
  LONG i = 0;
  for (; i + V::kFloats <= count; i += V::kFloats) {
    const F w = V::minf(V::loadf(c + i), one);
    const F ro = V::loadf(r + i), go = V::loadf(g + i), bo = V::loadf(b + i);
    V::storef(r + i, V::addf(ro, V::mulf(V::subf(V::loadf(tr + i), ro), V::mulf(w, vkr))));
    V::storef(g + i, V::addf(go, V::mulf(V::subf(V::loadf(tg + i), go), V::mulf(w, vkg))));
    V::storef(b + i, V::addf(bo, V::mulf(V::subf(V::loadf(tb + i), bo), V::mulf(w, vkb))));
  }
  return i;
}

// How a Paint block is stored: where it lies, or past the cache.
struct StoreInPlace {
  template <class V>
  static void Put(float *p, typename V::F v) { V::storef(p, v); }
};
struct StoreStreamed {
  template <class V>
  static void Put(float *p, typename V::F v) { V::streamf(p, v); }
};

// The Paint line, its three channels in one pass (the coverage read once):
// o = u + (colour - u) * min(c, 1), each block stored by Store; u may be o
// itself.
template <class V, class Store>
LONG PaintRows(float *r, float *g, float *b, const float *ur, const float *ug, const float *ub, const float *c,
               float cr, float cg, float cb, LONG count) {
  using F = typename V::F;
  const F one = V::setf(1.0f), vr = V::setf(cr), vg = V::setf(cg), vb = V::setf(cb);
  LONG i = 0;
  for (; i + V::kFloats <= count; i += V::kFloats) {
    const F w = V::minf(V::loadf(c + i), one);
    const F ri = V::loadf(ur + i), gi = V::loadf(ug + i), bi = V::loadf(ub + i);
    Store::template Put<V>(r + i, V::addf(ri, V::mulf(V::subf(vr, ri), w)));
    Store::template Put<V>(g + i, V::addf(gi, V::mulf(V::subf(vg, gi), w)));
    Store::template Put<V>(b + i, V::addf(bi, V::mulf(V::subf(vb, bi), w)));
  }
  return i;
}

// o += (colour - o) * min(c, 1).
template <class V>
LONG PaintBlocks(float *r, float *g, float *b, const float *c, float cr, float cg, float cb, LONG count) {
  return PaintRows<V, StoreInPlace>(r, g, b, r, g, b, c, cr, cg, cb, count);
}

// The streamed Paint line (the six rows as streams side by side), stored
// past the cache; the three o rows lie on a V::kBytes boundary.
template <class V>
LONG PaintStreamBlocks(float *r, float *g, float *b, const float *ur, const float *ug, const float *ub,
                       const float *c, float cr, float cg, float cb, LONG count) {
  return PaintRows<V, StoreStreamed>(r, g, b, ur, ug, ub, c, cr, cg, cb, count);
}

// o += (L - o) * w with w = ((1 - a) * c + a) * kO, a and c held to 0..1;
// without a: w = c * kO.
template <class V>
LONG OverBlocks(float *r, float *g, float *b, const float *lr, const float *lg, const float *lb,
                const float *c, const float *a, float kO, LONG count) {
  using F = typename V::F;
  const F zero = V::setf(0.0f), one = V::setf(1.0f), vk = V::setf(kO);
  LONG i = 0;
  for (; i + V::kFloats <= count; i += V::kFloats) {
    const F ci = V::minf(V::maxf(V::loadf(c + i), zero), one);
    F w;
    if (a) {
      const F ai = V::minf(V::maxf(V::loadf(a + i), zero), one);
      w = V::mulf(V::addf(V::mulf(V::subf(one, ai), ci), ai), vk);
    } else {
      w = V::mulf(ci, vk);
    }
    const F ro = V::loadf(r + i), go = V::loadf(g + i), bo = V::loadf(b + i);
    V::storef(r + i, V::addf(ro, V::mulf(V::subf(V::loadf(lr + i), ro), w)));
    V::storef(g + i, V::addf(go, V::mulf(V::subf(V::loadf(lg + i), go), w)));
    V::storef(b + i, V::addf(bo, V::mulf(V::subf(V::loadf(lb + i), bo), w)));
  }
  return i;
}

}  // namespace wide
}  // namespace
