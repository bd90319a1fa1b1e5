// Line functions that fetch a projectively placed source through the
// inverse matrix of its placement (imagepos.h): each destination pixel is
// mapped back into the source and sampled bilinearly there.
//
// Plane arguments are row-pointer arrays:
//  - source planes are indexed by source row 0 .. height - 1, each row
//    pointing at column 0; width and height bound every read;
//  - destination planes have one entry per destination row, the first for
//    row y1, each pointing at the first pixel of the span (column x1);
//  - below planes (rub-through) have one entry per destination row, the
//    first for row y1, each pointing at column 0 (indexed by absolute x).
//
// The matrix is the placement's `inverse` (destination -> source), stepped
// incrementally along each row in single precision. A row whose w is 0 at
// its first pixel, or an empty span, is left unwritten. Nothing allocates
// and nothing keeps state between calls. The words marked unused are passed
// as 0 by callers; `sampling` 0 selects bilinear sampling, the only kind.
#pragma once

#include "host/exec/types.h"
#include "Vls/lib/compose/modeband.h"  // Qv_RubThruOp

// ----------------------------------------------------------------------------
// Sampling lines: outside the source, and fading to zero across the source's
// outermost pixels, the destination gets 0.

void Qv__TransformLayerLine(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                            UBYTE *const *dest_r, UBYTE *const *dest_g, UBYTE *const *dest_b,
                            const UBYTE *const *src_r, const UBYTE *const *src_g,
                            const UBYTE *const *src_b, IPTR unused1, IPTR unused2, ULONG sampling,
                            const double *inverse);
void Qv__TransformLayerLinePlane(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                                 UBYTE *const *dest, const UBYTE *const *src, IPTR unused1,
                                 IPTR unused2, ULONG sampling, const double *inverse);
void Qv__TransformLayerLine32f(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                               float *const *dest_r, float *const *dest_g, float *const *dest_b,
                               const float *const *src_r, const float *const *src_g,
                               const float *const *src_b, IPTR unused1, IPTR unused2,
                               ULONG sampling, const double *inverse);
void Qv__TransformLayerLinePlane32f(LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height,
                                    float *const *dest, const float *const *src, IPTR unused1,
                                    IPTR unused2, ULONG sampling, const double *inverse);

// ----------------------------------------------------------------------------
// Rub-through lines: the sampled source, optionally combined with the pixel
// below by a mode's operator, mixed over the pixels below - once with a soft
// border (plain members) or repeated as a tile (tiled members, which write
// the operator's result unmixed).

// The operator of a mode is Qv_RubThruOp (modeband.h): called as
// op(&r, &g, &b, &below_r, &below_g, &below_b) for one pixel. With an 8-bit
// destination r, g, b are LONG holding the sampled 0..255 values and the
// below pointers address the bytes below; with a float destination r, g, b
// are float and the below pointers address the float pixels below. The
// operator replaces r, g, b in place. 0 for none.

#define QV_RUBTHRU_ARGS(D, S)                                                                 \
  LONG x1, LONG y1, LONG x2, LONG y2, LONG width, LONG height, D *const *dest_r,              \
      D *const *dest_g, D *const *dest_b, const S *const *src_r, const S *const *src_g,       \
      const S *const *src_b, const D *const *below_r, const D *const *below_g,                \
      const D *const *below_b, IPTR unused

// Same depth: the table is not read (pass 0).
void Qv__RubThruLine(QV_RUBTHRU_ARGS(UBYTE, UBYTE), const void *table, ULONG sampling,
                     const double *inverse, Qv_RubThruOp op);
void Qv__RubThruLineTiled(QV_RUBTHRU_ARGS(UBYTE, UBYTE), const void *table, ULONG sampling,
                          const double *inverse, Qv_RubThruOp op);
void Qv__RubThruLine32f(QV_RUBTHRU_ARGS(float, float), const void *table, ULONG sampling,
                        const double *inverse, Qv_RubThruOp op);
void Qv__RubThruLineTiled32f(QV_RUBTHRU_ARGS(float, float), const void *table, ULONG sampling,
                             const double *inverse, Qv_RubThruOp op);
// 8-bit source into a float destination through 256 floats indexed by the byte.
void Qv__RubThruLine8To32f(QV_RUBTHRU_ARGS(float, UBYTE), const float *table, ULONG sampling,
                           const double *inverse, Qv_RubThruOp op);
void Qv__RubThruLineTiled8To32f(QV_RUBTHRU_ARGS(float, UBYTE), const float *table,
                                ULONG sampling, const double *inverse, Qv_RubThruOp op);
// Float source into an 8-bit destination through 4097 bytes indexed by
// trunc(v * 4096) for 0 <= v <= 1.
void Qv__RubThruLine32fTo8(QV_RUBTHRU_ARGS(UBYTE, float), const UBYTE *table, ULONG sampling,
                           const double *inverse, Qv_RubThruOp op);
void Qv__RubThruLineTiled32fTo8(QV_RUBTHRU_ARGS(UBYTE, float), const UBYTE *table,
                                ULONG sampling, const double *inverse, Qv_RubThruOp op);

#undef QV_RUBTHRU_ARGS
