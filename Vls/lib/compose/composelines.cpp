// The 8-bit mixing steps of the compositor (composelines.h), plain and wide.
//
// The plain forms test coverage four bytes at a time: a block of zeros
// leaves its pixels alone (no arithmetic, no writes) and a block of 255s is
// copied, which is most of a painted layer. The wide forms (composewide.h)
// do the same on 32 bytes with AVX2 where the processor has it, then on 16
// with SSE2, which every x86-64 processor has.
#include "Vls/lib/compose/composelines.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "host/exec/cpu.h"
#include "Vls/lib/compose/composewide.h"
#include "Vls/lib/compose/modeband.h"

namespace {

// 0 undecided, 1 plain, 2 SSE2, 3 AVX2.
std::atomic<int> g_wide{0};

int WidestLevel() {
  const ULONG features = detect_cpu_features(nullptr);
  if (Qv_CpuHasAvx2()) return 3;
  return (features & QvCPU_SSE2) ? 2 : 1;
}

inline Qv_Line8 From(Qv_Line8 o, LONG i) { return {o.r + i, o.g + i, o.b + i}; }
inline Qv_CLine8 From(Qv_CLine8 o, LONG i) { return {o.r + i, o.g + i, o.b + i}; }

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

// The wide Paint line's rounding for one channel: (v + (v >> 7)) >> 8 of
// v = colour * c + o * (255 - c), as its blocks compute it.
inline UBYTE WidePaint(UBYTE o, UBYTE colour, uint32_t c) {
  const uint32_t v = uint32_t(colour) * c + uint32_t(o) * (255 - c);
  return UBYTE((v + (v >> 7)) >> 8);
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

int Qv__ComposeWideLevel() {
  int state = g_wide.load(std::memory_order_relaxed);
  if (state == 0) {
    state = WidestLevel();
    g_wide.store(state, std::memory_order_relaxed);
  }
  return state - 1;
}

BOOL Qv__ComposeWidePaths() { return Qv__ComposeWideLevel() >= 1; }

void Qv__SetComposeWidePaths(BOOL wide) { g_wide.store(wide ? WidestLevel() : 1); }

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

void Qv__PaintColourLineMMX(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count) {
  LONG i = Qv__ComposeWideLevel() >= 2 ? Qv__PaintColourBlocksAvx2(o, c, colour, count) : 0;
  i += wide::PaintColourBlocks<wide::V128>(From(o, i), c + i, colour, count - i);
  // The pixels after the last block round as the blocks do: a pixel's value
  // must not depend on where the span being composited starts and ends, or
  // recompositing a rectangle (an undo, a stroke beside it) changes the
  // strokes it holds.
  for (; i < count; ++i) {
    o.r[i] = WidePaint(o.r[i], colour[0], c[i]);
    o.g[i] = WidePaint(o.g[i], colour[1], c[i]);
    o.b[i] = WidePaint(o.b[i], colour[2], c[i]);
  }
}

// ---- a mode's byte tables by coverage --------------------------------------------

namespace {

// The pixel's mapped values.
inline void MapPixel(Qv_Line8 o, LONG i, const Qv_ModeTables &t, UBYTE out[3]) {
  if (t.key == QvModeTables_Brightest) {
    const UBYTE m = std::max({o.r[i], o.g[i], o.b[i]});
    out[0] = t.map[0][m], out[1] = t.map[1][m], out[2] = t.map[2][m];
  } else {
    out[0] = t.map[0][o.r[i]], out[1] = t.map[1][o.g[i]], out[2] = t.map[2][o.b[i]];
  }
}

inline void MapMixPixel(Qv_Line8 o, LONG i, const Qv_ModeTables &t, uint32_t c) {
  UBYTE m[3];
  MapPixel(o, i, t, m);
  const uint32_t w = c * 257;
  o.r[i] = Mix(o.r[i], m[0], w);
  o.g[i] = Mix(o.g[i], m[1], w);
  o.b[i] = Mix(o.b[i], m[2], w);
}

}  // namespace

void Qv__MapModeLine(Qv_Line8 o, const UBYTE *c, const Qv_ModeTables &tables, LONG count) {
  LONG i = Qv__ComposeWideLevel() >= 2 && Qv__HasMapModeBlocksVbmi()
               ? Qv__MapModeBlocksVbmi(o, c, tables, count)
               : 0;
  for (; i + 4 <= count; i += 4) {
    const uint32_t block = Block4(c + i);
    if (block == 0) continue;
    if (block == 0xFFFFFFFFu) {
      for (LONG k = i; k < i + 4; ++k) {
        UBYTE m[3];
        MapPixel(o, k, tables, m);
        o.r[k] = m[0], o.g[k] = m[1], o.b[k] = m[2];
      }
      continue;
    }
    for (LONG k = i; k < i + 4; ++k) MapMixPixel(o, k, tables, c[k]);
  }
  for (; i < count; ++i) MapMixPixel(o, i, tables, c[i]);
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

void Qv__MergeLineOpaqueWide(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count) {
  LONG i = Qv__ComposeWideLevel() >= 2 ? Qv__MergeOpaqueBlocksAvx2(o, t, c, count) : 0;
  i += wide::MergeOpaqueBlocks<wide::V128>(From(o, i), From(t, i), c + i, count - i);
  if (i < count) Qv__MergeLineOpaque(From(o, i), From(t, i), c + i, count - i);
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

void Qv__ImageLayerLineWide(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                            BOOL preserve, LONG count) {
  if (overall > 256) overall = 256;
  LONG i = Qv__ComposeWideLevel() >= 2
               ? Qv__ImageLayerBlocksAvx2(o, L, c, a, overall, preserve != 0, count)
               : 0;
  i += wide::ImageLayerBlocks<wide::V128>(From(o, i), From(L, i), c + i, a ? a + i : nullptr,
                                          overall, preserve != 0, count - i);
  if (i < count)
    Qv__ImageLayerLine(From(o, i), From(L, i), c + i, a ? a + i : nullptr, overall, preserve,
                       count - i);
}
