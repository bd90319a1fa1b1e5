// Layer blending: between a paint layer's mode and the coverage merge, the
// compositor pulls the mode's output line t back towards the pixels below b
// by the layer's opacities (u16, 256 = opaque) and its vignette. Only t is
// written; b is read.
//
//   8-bit: red, green and blue opacities pull each channel; any of hue,
//          saturation, value below 256 recombines t in HSV (hue from t,
//          saturation and value mixed); highlight, midtone and shadow weigh
//          by a tone table over the sum R + G + B below; then the vignette.
//   float: the tone weight by the mean below, then the vignette.
//
// Each 8-bit step is its own pass over the line and is skipped when its
// opacities are 256. The formulas are in blendformulas.h.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// The layer settings the blend reads, and the tone table it keeps. The
// Qv_Image forms below fill it from the record; the pipeline may use either.
struct Qv_BlendLayer {
  ULONG width = 0, height = 0;  // of the layer
  ULONG vignette_mode = 0;      // 0 off, 1 rectangular border, 2 circular, 3 elliptical
  ULONG vignette_size = 30;     // percent
  ULONG vignette_softness = 50; // percent
  ULONG vignette_invert = 0;    // read as a 16-bit word; non-zero: the effect shows inside
  UBYTE **tone_buffer = nullptr;  // the layer's tone table slot (malloc'd 768 bytes, made on demand)
  UWORD *tone_flag = nullptr;     // non-zero: the table must be rebuilt
};

constexpr ULONG QV_TONE_TABLE_BYTES = 768;  // entries 0..765 used

// 8-bit blend of count pixels in place; x, y are the image column of
// element 0 and the row. Returns the number of passes applied among the
// channel, HSV and tone passes (callers may ignore it). When the tone table
// cannot be allocated, neither the tone pass nor the vignette runs.
LONG Qv__BlendLine(Qv_BlendLayer *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                   const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count, ULONG red,
                   ULONG green, ULONG blue, ULONG hue, ULONG saturation, ULONG value,
                   ULONG highlight, ULONG midtone, ULONG shadow);
// Float blend; reads only highlight, midtone and shadow of the opacities.
// Returns 1 when the tone step ran, else 0.
LONG Qv__BlendLine32f(const Qv_BlendLayer *layer, float *tR, float *tG, float *tB,
                      const float *bR, const float *bG, const float *bB, LONG x, LONG y,
                      LONG count, ULONG highlight, ULONG midtone, ULONG shadow);
// Builds the tone table (allocating it when missing; without memory it does
// nothing) and clears the flag.
void Qv__BuildToneTableFor(Qv_BlendLayer *layer, ULONG highlight, ULONG midtone, ULONG shadow);
// The vignette step alone; both return 0.
LONG Qv__VignetteLine(const Qv_BlendLayer *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB,
                      const UBYTE *bR, const UBYTE *bG, const UBYTE *bB, LONG x, LONG y,
                      LONG count);
LONG Qv__VignetteLine32f(const Qv_BlendLayer *layer, float *tR, float *tG, float *tB,
                         const float *bR, const float *bG, const float *bB, LONG x, LONG y,
                         LONG count);

// The same on an image record (layer fields width, height, vignette_*,
// opacity, tone_buffer, tone_flag).
Qv_BlendLayer Qv__BlendLayerOf(Qv_Image *layer);
LONG Qv__BlendLayerLine(Qv_Image *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                        const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count, ULONG red,
                        ULONG green, ULONG blue, ULONG hue, ULONG saturation, ULONG value,
                        ULONG highlight, ULONG midtone, ULONG shadow);
LONG Qv__BlendLayerLine32f(Qv_Image *layer, float *tR, float *tG, float *tB, const float *bR,
                           const float *bG, const float *bB, LONG x, LONG y, LONG count,
                           ULONG red, ULONG green, ULONG blue, ULONG hue, ULONG saturation,
                           ULONG value, ULONG highlight, ULONG midtone, ULONG shadow);
// Builds the layer's tone table from its highlight, midtone and shadow
// opacities and clears its tone_flag.
void Qv__BuildToneTable(Qv_Image *layer);
LONG Qv__VignetteLayerLine(Qv_Image *layer, UBYTE *tR, UBYTE *tG, UBYTE *tB, const UBYTE *bR,
                           const UBYTE *bG, const UBYTE *bB, LONG x, LONG y, LONG count);
LONG Qv__VignetteLayerLine32f(Qv_Image *layer, float *tR, float *tG, float *tB, const float *bR,
                              const float *bG, const float *bB, LONG x, LONG y, LONG count);
