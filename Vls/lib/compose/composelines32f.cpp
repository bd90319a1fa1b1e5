// The float mixing steps of the compositor (composelines.h): the lines the
// compositor spends its time in run four pixels at a time with SSE, the
// rest are plain loops. Coverage above 1 (a brush that over-painted) is
// limited to 1. The SSE forms compute what the scalar tails compute, in the
// same order, so a pixel's result does not depend on where it falls.
#include <xmmintrin.h>

#include <algorithm>

#include "Vls/lib/compose/composelines.h"

namespace {

constexpr float kInv255 = 0.00392156862745098f;

// Limits written as plain selects on values, which the vectoriser takes
// (std::min returns a reference and reads as control flow).
inline float AtMost1(float v) { return v < 1.0f ? v : 1.0f; }
inline float Unit(float v) { return AtMost1(v > 0.0f ? v : 0.0f); }

// o += (t - o) * min(c, 1) * k per channel; also the Paint line (t a
// constant colour, given as one-element lines with a zero step).
void MixKernel(float *__restrict r, float *__restrict g, float *__restrict b,
               const float *__restrict tr, const float *__restrict tg, const float *__restrict tb,
               const float *__restrict c, float kr, float kg, float kb, LONG count) {
  LONG i = 0;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 vkr = _mm_set1_ps(kr), vkg = _mm_set1_ps(kg), vkb = _mm_set1_ps(kb);
  for (; i + 4 <= count; i += 4) {
    // min(1, c) takes 1 where c is not a number, as the scalar form does not;
    // coverage is never that.
    const __m128 w = _mm_min_ps(_mm_loadu_ps(c + i), one);
    const __m128 ro = _mm_loadu_ps(r + i), go = _mm_loadu_ps(g + i), bo = _mm_loadu_ps(b + i);
    _mm_storeu_ps(r + i, _mm_add_ps(ro, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(tr + i), ro),
                                                   _mm_mul_ps(w, vkr))));
    _mm_storeu_ps(g + i, _mm_add_ps(go, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(tg + i), go),
                                                   _mm_mul_ps(w, vkg))));
    _mm_storeu_ps(b + i, _mm_add_ps(bo, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(tb + i), bo),
                                                   _mm_mul_ps(w, vkb))));
  }
  for (; i < count; ++i) {
    const float w = AtMost1(c[i]);
    r[i] += (tr[i] - r[i]) * (w * kr);
    g[i] += (tg[i] - g[i]) * (w * kg);
    b[i] += (tb[i] - b[i]) * (w * kb);
  }
}

void PaintKernel(float *__restrict r, float *__restrict g, float *__restrict b,
                 const float *__restrict c, float cr, float cg, float cb, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    const float w = AtMost1(c[i]);
    r[i] += (cr - r[i]) * w;
    g[i] += (cg - g[i]) * w;
    b[i] += (cb - b[i]) * w;
  }
}

void OverKernel(float *__restrict r, float *__restrict g, float *__restrict b,
                const float *__restrict lr, const float *__restrict lg, const float *__restrict lb,
                const float *__restrict c, const float *__restrict a, float kO, LONG count) {
  LONG i = 0;
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), vk = _mm_set1_ps(kO);
  for (; i + 4 <= count; i += 4) {
    const __m128 ai = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(a + i), zero), one);
    const __m128 ci = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(c + i), zero), one);
    const __m128 w = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, ai), ci), ai), vk);
    const __m128 ro = _mm_loadu_ps(r + i), go = _mm_loadu_ps(g + i), bo = _mm_loadu_ps(b + i);
    _mm_storeu_ps(r + i, _mm_add_ps(ro, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lr + i), ro), w)));
    _mm_storeu_ps(g + i, _mm_add_ps(go, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lg + i), go), w)));
    _mm_storeu_ps(b + i, _mm_add_ps(bo, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lb + i), bo), w)));
  }
  for (; i < count; ++i) {
    const float ai = Unit(a[i]);
    const float w = ((1.0f - ai) * Unit(c[i]) + ai) * kO;
    r[i] += (lr[i] - r[i]) * w;
    g[i] += (lg[i] - g[i]) * w;
    b[i] += (lb[i] - b[i]) * w;
  }
}

void OverCoverageKernel(float *__restrict r, float *__restrict g, float *__restrict b,
                        const float *__restrict lr, const float *__restrict lg,
                        const float *__restrict lb, const float *__restrict c, float scale,
                        LONG count) {
  LONG i = 0;
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), vk = _mm_set1_ps(scale);
  for (; i + 4 <= count; i += 4) {
    const __m128 w = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(c + i), zero), one), vk);
    const __m128 ro = _mm_loadu_ps(r + i), go = _mm_loadu_ps(g + i), bo = _mm_loadu_ps(b + i);
    _mm_storeu_ps(r + i, _mm_add_ps(ro, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lr + i), ro), w)));
    _mm_storeu_ps(g + i, _mm_add_ps(go, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lg + i), go), w)));
    _mm_storeu_ps(b + i, _mm_add_ps(bo, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(lb + i), bo), w)));
  }
  for (; i < count; ++i) {
    const float w = Unit(c[i]) * scale;
    r[i] += (lr[i] - r[i]) * w;
    g[i] += (lg[i] - g[i]) * w;
    b[i] += (lb[i] - b[i]) * w;
  }
}

}  // namespace

void Qv__PaintColourLine32f(Qv_Line32f o, const float *c, const float colour[3], LONG count) {
  PaintKernel(o.r, o.g, o.b, c, colour[0], colour[1], colour[2], count);
}

void Qv__MergeLine32f(Qv_Line32f o, Qv_CLine32f t, const float *c, const float k[3], LONG count) {
  MixKernel(o.r, o.g, o.b, t.r, t.g, t.b, c, k[0], k[1], k[2], count);
}

void Qv__MergeLineAlpha24_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine8 a,
                              const float k[3], LONG count) {
  float *r = o.r, *g = o.g, *b = o.b;
  for (LONG i = 0; i < count; ++i) {
    const float w = AtMost1(c[i]);
    r[i] += float(a.r[i]) * kInv255 * (t.r[i] - r[i]) * w * k[0];
    g[i] += float(a.g[i]) * kInv255 * (t.g[i] - g[i]) * w * k[1];
    b[i] += float(a.b[i]) * kInv255 * (t.b[i] - b[i]) * w * k[2];
  }
}

void Qv__MergeLineAlpha96_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine32f a,
                              const float k[3], LONG count) {
  float *r = o.r, *g = o.g, *b = o.b;
  for (LONG i = 0; i < count; ++i) {
    const float w = AtMost1(c[i]);
    r[i] += (t.r[i] - r[i]) * AtMost1(a.r[i]) * w * k[0];
    g[i] += (t.g[i] - g[i]) * AtMost1(a.g[i]) * w * k[1];
    b[i] += (t.b[i] - b[i]) * AtMost1(a.b[i]) * w * k[2];
  }
}

void Qv__ImageLayerLine32f(Qv_Line32f o, Qv_CLine32f L, const float *c, const float *a, float kO,
                           BOOL preserve, LONG count) {
  if (preserve || !a)
    OverCoverageKernel(o.r, o.g, o.b, L.r, L.g, L.b, c, preserve ? 1.0f : kO, count);
  else
    OverKernel(o.r, o.g, o.b, L.r, L.g, L.b, c, a, kO, count);
}
