// The float mixing steps of the compositor (composelines.h): the lines the
// compositor spends its time in run eight pixels at a time with AVX2 where
// the processor has it, then four with SSE (composewide.h); the rest are
// plain loops. Coverage above 1 (a brush that over-painted) is limited to
// 1. The wide forms compute what the plain tails compute, in the same
// order, so a pixel's result does not depend on where it falls.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/compose/composewide.h"

namespace {

constexpr float kInv255 = 0.00392156862745098f;

// Limits written as plain selects on values, which the vectoriser takes
// (std::min returns a reference and reads as control flow).
inline float AtMost1(float v) { return v < 1.0f ? v : 1.0f; }
inline float Unit(float v) { return AtMost1(v > 0.0f ? v : 0.0f); }

// The widest blocks the processor runs, then four at a time; none when the
// plain forms are asked for.
template <class Avx2, class Sse>
LONG WideBlocks(Avx2 avx2, Sse sse) {
  const int level = Qv__ComposeWideLevel();
  if (level == 0) return 0;
  const LONG done = level >= 2 ? avx2(0) : 0;
  return done + sse(done);
}

inline Qv_Line32f From(Qv_Line32f o, LONG i) { return {o.r + i, o.g + i, o.b + i}; }
inline Qv_CLine32f From(Qv_CLine32f o, LONG i) { return {o.r + i, o.g + i, o.b + i}; }

}  // namespace

void Qv__PaintColourLine32f(Qv_Line32f o, const float *c, const float colour[3], LONG count) {
  LONG i = WideBlocks([&](LONG) { return Qv__PaintBlocksAvx2(o, c, colour, count); },
                      [&](LONG d) {
                        const Qv_Line32f od = From(o, d);
                        return wide::PaintBlocks<wide::V128>(od.r, od.g, od.b, c + d, colour[0],
                                                             colour[1], colour[2], count - d);
                      });
  for (; i < count; ++i) {
    const float w = AtMost1(c[i]);
    o.r[i] += (colour[0] - o.r[i]) * w;
    o.g[i] += (colour[1] - o.g[i]) * w;
    o.b[i] += (colour[2] - o.b[i]) * w;
  }
}

// The plain rule up to the boundary the widest blocks store on and after
// the last whole block, streaming stores between, all three channels in
// one pass. The blocks compute what the plain rule computes, in its order.
// Rows of one record's planes share their place within a boundary; rows
// that do not (never met) take the plain rule throughout.
void Qv__PaintColourLineStream32f(Qv_Line32f o, Qv_CLine32f u, const float *c,
                                  const float colour[3], LONG count) {
  auto plain = [&](LONG i) {
    const float w = AtMost1(c[i]);
    o.r[i] = u.r[i] + (colour[0] - u.r[i]) * w;
    o.g[i] = u.g[i] + (colour[1] - u.g[i]) * w;
    o.b[i] = u.b[i] + (colour[2] - u.b[i]) * w;
  };
  const int level = Qv__ComposeWideLevel();
  const uintptr_t boundary = level >= 2 ? 31 : 15;
  auto place = [&](const float *p) { return reinterpret_cast<uintptr_t>(p) & boundary; };
  LONG i = 0;
  if (level >= 1 && place(o.r) == place(o.g) && place(o.r) == place(o.b)) {
    for (; i < count && place(o.r + i) != 0; ++i) plain(i);
    if (level >= 2) i += Qv__PaintStreamBlocksAvx2(From(o, i), From(u, i), c + i, colour, count - i);
    const Qv_Line32f oi = From(o, i);
    const Qv_CLine32f ui = From(u, i);
    i += wide::PaintStreamBlocks<wide::V128>(oi.r, oi.g, oi.b, ui.r, ui.g, ui.b, c + i, colour[0], colour[1],
                                             colour[2], count - i);
  }
  for (; i < count; ++i) plain(i);
  _mm_sfence();  // the streamed stores are seen before the band is reported done
}

void Qv__MergeLine32f(Qv_Line32f o, Qv_CLine32f t, const float *c, const float k[3], LONG count) {
  LONG i = WideBlocks([&](LONG) { return Qv__MixBlocksAvx2(o, t, c, k, count); },
                      [&](LONG d) {
                        const Qv_Line32f od = From(o, d);
                        const Qv_CLine32f td = From(t, d);
                        return wide::MixBlocks<wide::V128>(od.r, od.g, od.b, td.r, td.g, td.b,
                                                           c + d, k[0], k[1], k[2], count - d);
                      });
  for (; i < count; ++i) {
    const float w = AtMost1(c[i]);
    o.r[i] += (t.r[i] - o.r[i]) * (w * k[0]);
    o.g[i] += (t.g[i] - o.g[i]) * (w * k[1]);
    o.b[i] += (t.b[i] - o.b[i]) * (w * k[2]);
  }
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
  // With preserve the coverage alone counts, at full opacity.
  if (preserve) a = nullptr, kO = 1.0f;
  LONG i = WideBlocks([&](LONG) { return Qv__OverBlocksAvx2(o, L, c, a, kO, count); },
                      [&](LONG d) {
                        const Qv_Line32f od = From(o, d);
                        const Qv_CLine32f Ld = From(L, d);
                        return wide::OverBlocks<wide::V128>(od.r, od.g, od.b, Ld.r, Ld.g, Ld.b,
                                                            c + d, a ? a + d : nullptr, kO,
                                                            count - d);
                      });
  for (; i < count; ++i) {
    const float w = a ? ((1.0f - Unit(a[i])) * Unit(c[i]) + Unit(a[i])) * kO : Unit(c[i]) * kO;
    o.r[i] += (L.r[i] - o.r[i]) * w;
    o.g[i] += (L.g[i] - o.g[i]) * w;
    o.b[i] += (L.b[i] - o.b[i]) * w;
  }
}
