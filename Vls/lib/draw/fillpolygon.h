// Polygon fill: scan conversion of a polygon into the coverage (or colour)
// planes of an image record, as flat coverage with smooth edges or as one of
// five linear ramps over the polygon's box.
//
// Coordinates are sub-pixel units: pixel x s, s the gradient's sub-pixel
// scale (4 gives 4 x 4 samples per pixel for smooth flat edges; ramps are
// filled at whole pixels, a finer scale is reduced to 1). The scan converter
// is integer only: an edge steps its x by whole steps and an error term. A
// scanline's spans run from an edge's x to the next edge's x - 1 (pairs of
// edges in x order, so crossing polygons fill by the even-odd rule), and the
// bottom scanline of an edge is not filled. A flat span is widened by s - 1
// samples to the right, so each sample stands for a pixel-wide box.
//
// What each fill adds, per pixel (o the opacity, -255..255; float planes take
// o / 255 and are not clamped without a selection; 8-bit values are clamped
// to 0..255):
//   flat      each sample adds sign(o) x ((|o| + 1) / s^2): full coverage
//             adds 256 (or removes 256), so an erasing fill leaves no residue
//   1, 2      (w - i) x o / w and i x o / w, i the column in the box of width w
//   3, 4      (h - j) x o / h and j x o / h, j the row in the box of height h
//   5         rises from the span's ends to its middle and from the box's top
//             and bottom to its middle row, the second half mirroring the
//             first: (d x o / (n / 2)) x t / 255, d the pixel's distance from
//             the span's start (mirrored past its middle) in a span n wide, t
//             the row factor |o| x (rows from the box's top, mirrored past
//             its middle row) / (h / 2)
// With a selection on the image, each sub-scanline's additions (magnitudes)
// go through the selection mask (Qv__AddLineToTransparency) once: the
// selection limits how much is added or removed; the current value is not
// added again.
//
// Threads: all scan state belongs to one call, so fills may run at once on
// different records. A fill that covers many rows paints them in bands on
// the worker pool. The caller holds the record's lock; the selection of the
// record's top-level image is locked shared (never made) for the call.
#pragma once

#include "host/exec/types.h"
#include "Vls/lib/record/actionids.h"  // Qv_Gradient

struct Qv_Image;

// The polygon handed to Qv_FillPolygon: count (x, y) pairs in sub-pixel
// units; the caller owns both.
struct PointListHeader {
  LONG count;
  LONG *points;
};

// Fills the polygon into the record's planes (depth 8, 24, 32 or 96) by the
// gradient's type, opacity and sub-pixel scale; the ramp box is the
// gradient's box. 1 on success and when there is nothing to draw (fewer than
// 3 points, no rows, a record without planes); 0 when the working storage
// cannot be had (nothing is drawn). The pixel rows changed lie within the
// polygon's bounds divided by s; nothing is marked modified here.
ULONG Qv_FillPolygon(Qv_Image *image, const PointListHeader *polygon, const Qv_Gradient *gradient);
