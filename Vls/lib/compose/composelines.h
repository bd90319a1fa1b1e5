// The per-row mixing steps of the compositors: putting a layer's colour, its
// mode's output line or an image layer's pixels into the output row o of the
// composite. Every function works on one span of `count` pixels; element 0
// of every line argument is the span's first pixel.
//
// 8-bit weights follow one scheme: a weight w of 0..0xFFFF mixes by
// o + (((t - o) * w + 257) >> 16) (arithmetic shift of the signed product,
// low 8 bits kept), which gives o at w = 0 and exactly t at w = 0xFFFF for
// every difference -255..255, with no division by 255.
//
// Channel factors of a layer (ComposeFactors8): f = overall x channel / 255
// with the opacities in 0..256, so f is 257 when both are 256 and a coverage
// byte c scales to f x c <= 0xFFFF.
//
// Each line comes as a plain loop; the lines the compositor spends its time
// in have an SSE2 form (suffix Wide) that gives the plain result exactly,
// except the Paint colour line, whose wide form rounds by
// (v + (v >> 7)) >> 8 and may differ from the plain form by one step.
#pragma once

#include "host/exec/types.h"

// Three channel lines of one type.
template <class T>
struct Qv_RGBLine {
  T *r, *g, *b;
};
using Qv_Line8 = Qv_RGBLine<UBYTE>;
using Qv_CLine8 = Qv_RGBLine<const UBYTE>;
using Qv_Line32f = Qv_RGBLine<float>;
using Qv_CLine32f = Qv_RGBLine<const float>;

// Whether the wide forms are used: set from the processor's features on
// first use; tests switch it to compare both forms. The level says which:
// 0 plain, 1 SSE2 (every x86-64 processor), 2 AVX2 where the processor has
// it; the widest form does its blocks first, the narrower ones the rest.
BOOL Qv__ComposeWidePaths();
void Qv__SetComposeWidePaths(BOOL wide);
int Qv__ComposeWideLevel();

// The AVX2 blocks of the wide lines (composewide_avx2.cpp): each does whole
// blocks from the start of the line and returns the pixels done.
LONG Qv__PaintColourBlocksAvx2(Qv_RGBLine<UBYTE> o, const UBYTE *c, const UBYTE *colour,
                               LONG count);
LONG Qv__MergeOpaqueBlocksAvx2(Qv_RGBLine<UBYTE> o, Qv_RGBLine<const UBYTE> t, const UBYTE *c,
                               LONG count);
LONG Qv__ImageLayerBlocksAvx2(Qv_RGBLine<UBYTE> o, Qv_RGBLine<const UBYTE> L, const UBYTE *c,
                              const UBYTE *a, ULONG overall, bool preserve, LONG count);
LONG Qv__MixBlocksAvx2(Qv_RGBLine<float> o, Qv_RGBLine<const float> t, const float *c,
                       const float *k, LONG count);
LONG Qv__PaintBlocksAvx2(Qv_RGBLine<float> o, const float *c, const float *colour, LONG count);
LONG Qv__OverBlocksAvx2(Qv_RGBLine<float> o, Qv_RGBLine<const float> L, const float *c,
                        const float *a, float kO, LONG count);
// The streamed Paint line; the three o rows on a 32-byte boundary.
LONG Qv__PaintStreamBlocksAvx2(Qv_RGBLine<float> o, Qv_RGBLine<const float> u, const float *c, const float *colour,
                               LONG count);

// ---- 8-bit ------------------------------------------------------------------

// Paint colour by coverage c: four zero coverage bytes leave their pixels,
// four 255 bytes set them to the colour, else per pixel
// o + (((colour - o) * (c * 257) + 257) >> 16).
void Qv__PaintColourLine(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count);
// The wide form: sixteen pixels at a time, full blocks set to the colour,
// empty ones left, else o = (v + (v >> 7)) >> 8 with
// v = colour * c + o * (255 - c). The tail rounds the same way, so every
// pixel's value is the same whatever span it is composited in.
void Qv__PaintColourLineMMX(Qv_Line8 o, const UBYTE *c, const UBYTE colour[3], LONG count);

// The mode's line t into o by coverage c at full opacity: zero blocks left,
// full blocks copied, else o + (((t - o) * (c * 257) + 257) >> 16).
void Qv__MergeLineOpaque(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count);
void Qv__MergeLineOpaqueWide(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, LONG count);
// By coverage and the channel factors f: o + (((t - o) * f * c + 257) >> 16).
void Qv__MergeLineFactor(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, const ULONG f[3], LONG count);
// With an 8-bit alpha line a: w = (a * c) >> 8, then as the factor merge with w.
void Qv__MergeLineAlpha8(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, const UBYTE *a, const ULONG f[3],
                         LONG count);
// With a colour alpha line: per channel w = ((f * c) >> 8) * a (16 bits).
void Qv__MergeLineAlpha24(Qv_Line8 o, Qv_CLine8 t, const UBYTE *c, Qv_CLine8 a, const ULONG f[3],
                          LONG count);
// A colour coverage layer L (depth 24): per channel w = L * f.
void Qv__MergeLineColourCoverage(Qv_Line8 o, Qv_CLine8 t, Qv_CLine8 L, const ULONG f[3],
                                 LONG count);

// An image layer's colour L over o. Coverage is the union of the inner
// layer's c and the painted layer's a, w = ((255 - a) * c / 255 + a) *
// overall >> 8, and the pixel is "over": o = ((o * (255 - w) + L * w + 1) *
// 257) >> 16, which never passes 255. With preserve set the coverage is c
// alone and the overall opacity is not applied. a may be null (no painted
// layer: coverage c alone).
void Qv__ImageLayerLine(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                        BOOL preserve, LONG count);
void Qv__ImageLayerLineWide(Qv_Line8 o, Qv_CLine8 L, const UBYTE *c, const UBYTE *a, ULONG overall,
                            BOOL preserve, LONG count);

// A mode's byte tables (modeband.h) applied in place by coverage c at full
// opacity: zero blocks left, full blocks mapped, and partial ones mixed as
// Qv__MergeLineOpaque mixes the mapped pixels, so the result is that of
// the band's line merged. Processors with AVX-512 VBMI look the tables up
// 64 pixels at a time (Qv__MapModeBlocksVbmi, composewide_vbmi.cpp).
struct Qv_ModeTables;
void Qv__MapModeLine(Qv_Line8 o, const UBYTE *c, const Qv_ModeTables &tables, LONG count);
LONG Qv__MapModeBlocksVbmi(Qv_Line8 o, const UBYTE *c, const Qv_ModeTables &tables, LONG count);
BOOL Qv__HasMapModeBlocksVbmi();

// ---- float ------------------------------------------------------------------

// Paint colour by coverage: o + (colour - o) * min(c, 1).
void Qv__PaintColourLine32f(Qv_Line32f o, const float *c, const float colour[3], LONG count);
// The same from the row u into o: o = u + (colour - u) * min(c, 1), stored
// past the cache (o is not read); o and u must not overlap.
void Qv__PaintColourLineStream32f(Qv_Line32f o, Qv_CLine32f u, const float *c,
                                  const float colour[3], LONG count);
// The mode's line t into o: o + (t - o) * min(c, 1) * k (k the channel factors).
void Qv__MergeLine32f(Qv_Line32f o, Qv_CLine32f t, const float *c, const float k[3], LONG count);
// With an 8-bit colour alpha: o + (a / 255) * (t - o) * c * k.
void Qv__MergeLineAlpha24_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine8 a,
                              const float k[3], LONG count);
// With a float colour alpha: o + (t - o) * min(a, 1) * c * k. The sampled
// form (alpha sampled into float lines) uses the same call.
void Qv__MergeLineAlpha96_32f(Qv_Line32f o, Qv_CLine32f t, const float *c, Qv_CLine32f a,
                              const float k[3], LONG count);
// An image layer over o: w = ((1 - a) * c + a) * kO with a, c limited to
// 0..1, o = o * (1 - w) + L * w; with preserve: w = min(c, 1) alone. a may
// be null.
void Qv__ImageLayerLine32f(Qv_Line32f o, Qv_CLine32f L, const float *c, const float *a, float kO,
                           BOOL preserve, LONG count);
