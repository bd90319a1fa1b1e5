// The float mixing steps of the compositor (composelines.h). The loops are
// branch-free over their pixels so that the compiler turns them into vector
// code; coverage above 1 (a brush that over-painted) is limited to 1.
#include <algorithm>

#include "Vls/lib/composelines.h"

namespace {

constexpr float kInv255 = 0.00392156862745098f;

// Limits both ends, so a negative value weighs nothing; a NaN passes through both comparisons
// unchanged.
inline float Unit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

void Qv__PaintColourLine32f(Qv_Line32f o, const float *c, const float colour[3], LONG count) {
  const float cr = colour[0], cg = colour[1], cb = colour[2];
  // The restrict qualifiers promise that the three output planes don't overlap; the vectorised
  // loop relies on it.
  float *__restrict r = o.r, *__restrict g = o.g, *__restrict b = o.b;
  for (LONG i = 0; i < count; ++i) {
    // Only the upper end is limited, so coverage must not be negative: a negative weight would
    // push the pixel away from the colour.
    const float w = std::min(c[i], 1.0f);
    r[i] += (cr - r[i]) * w;
    g[i] += (cg - g[i]) * w;
    b[i] += (cb - b[i]) * w;
  }
}

void Qv__MergeLine32f(Qv_Line32f o, Qv_CLine32f t, const float *c, const float k[3], LONG count) {
  // The planes of t must not share memory with those of o either, since o is written through
  // restrict pointers.
  float *__restrict r = o.r, *__restrict g = o.g, *__restrict b = o.b;
  for (LONG i = 0; i < count; ++i) {
    const float w = std::min(c[i], 1.0f);
    // k scales each channel's step separately: from 0.2 towards 0.6 with w 0.5 and k 0.5 gives
    // 0.3, and k 0 keeps the channel.
    r[i] += (t.r[i] - r[i]) * w * k[0];
    g[i] += (t.g[i] - g[i]) * w * k[1];
    b[i] += (t.b[i] - b[i]) * w * k[2];
  }
}

void Qv__MergeLineAlpha24_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine8 a,
                              const float k[3], LONG count) {
  float *__restrict r = o.r, *__restrict g = o.g, *__restrict b = o.b;
  for (LONG i = 0; i < count; ++i) {
    const float w = std::min(c[i], 1.0f);
    // Each channel has its own byte alpha, brought to 0..1 first: 51 lets through a fifth of the
    // step.
    r[i] += float(a.r[i]) * kInv255 * (t.r[i] - r[i]) * w * k[0];
    g[i] += float(a.g[i]) * kInv255 * (t.g[i] - g[i]) * w * k[1];
    b[i] += float(a.b[i]) * kInv255 * (t.b[i] - b[i]) * w * k[2];
  }
}

void Qv__MergeLineAlpha96_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine32f a,
                              const float k[3], LONG count) {
  float *__restrict r = o.r, *__restrict g = o.g, *__restrict b = o.b;
  for (LONG i = 0; i < count; ++i) {
    const float w = std::min(c[i], 1.0f);
    // Float alpha above 1 counts as 1, so with w and k within 0..1 the result can't overshoot t.
    r[i] += (t.r[i] - r[i]) * std::min(a.r[i], 1.0f) * w * k[0];
    g[i] += (t.g[i] - g[i]) * std::min(a.g[i], 1.0f) * w * k[1];
    b[i] += (t.b[i] - b[i]) * std::min(a.b[i], 1.0f) * w * k[2];
  }
}

void Qv__ImageLayerLine32f(Qv_Line32f o, Qv_CLine32f L, const float *c, const float *a, float kO,
                           BOOL preserve, LONG count) {
  float *__restrict r = o.r, *__restrict g = o.g, *__restrict b = o.b;
  // preserve takes precedence: both a and kO are then ignored and coverage alone sets the weight.
  if (preserve || !a) {
    const float scale = preserve ? 1.0f : kO;
    for (LONG i = 0; i < count; ++i) {
      const float w = Unit(c[i]) * scale;
      r[i] += (L.r[i] - r[i]) * w;
      g[i] += (L.g[i] - g[i]) * w;
      b[i] += (L.b[i] - b[i]) * w;
    }
    return;
  }
  for (LONG i = 0; i < count; ++i) {
    const float av = Unit(a[i]);
    // Coverage fills only what alpha leaves open: a 0.5, c 0.5 and kO 0.8 give 0.75 * 0.8 = 0.6.
    // Alpha 1 gives kO whatever the coverage.
    const float w = ((1.0f - av) * Unit(c[i]) + av) * kO;
    r[i] += (L.r[i] - r[i]) * w;
    g[i] += (L.g[i] - g[i]) * w;
    b[i] += (L.b[i] - b[i]) * w;
  }
}
