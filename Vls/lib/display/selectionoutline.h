// The outline of a selection ("marching ants"): which pixels of a selection
// mask lie on its border, as a 1-bit plane, in a display line and as a mask
// for a rectangle of a view.
//
// A selection sample is set when it is above 127 (8-bit) or above 127/255
// (float). A pixel is on the outline when its own sample is set and at least
// one of the nine samples of its 3 x 3 neighbourhood is not. Samples outside
// the image (rows above the first and below the last, columns left and
// right) count as not set, so a fully selected image has ants along all four
// edges at every zoom.
//
// In a view the rule is applied at view resolution: zoomed pixel (zx, zy)
// reads image column (zx x step) >> 16 and image row zy x height / zoomed
// height, and its neighbours are the image pixels under zoomed columns
// zx - 1, zx + 1 and zoomed rows zy - 1, zy + 1. At 1:1 (step 0x10000,
// zoomed height = height) this is the plain rule.
//
// Ants colour: phase = (ants counter + zx + zy) mod 8; the outline pixel is
// white (255, 255, 255) when the phase is above 3, else black. The counter is
// the selection record's ants_counter, raised on timer ticks by the view.
//
// 1-bit outline plane (the selection's `outline`, (width + 8) / 8 bytes a
// row, height rows): bit k of byte b is pixel 8b + k, lowest bit first.
//
// Locking: the caller holds the selection's lock (shared is enough for
// reading; the plane is rebuilt by whoever changed the selection, under its
// exclusive lock or on the image thread).
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// How a view maps its zoomed pixels to image pixels.
struct Qv_OutlineMapping {
  ULONG step;           // 16.16 image columns per zoomed column (0x10000 at 1:1)
  ULONG zoomed_height;  // rows of the whole zoomed image (the image height at 1:1)
};

// The mapping of an image of the given size shown zoomedWidth x zoomedHeight
// (1:1 when the sizes are equal); step as Qv_DisplayZoomStep makes it.
Qv_OutlineMapping Qv_OutlineMappingFor(ULONG width, ULONG height, ULONG zoomedWidth,
                                       ULONG zoomedHeight);

// Whether zoomed pixel (zx, zy) is on the outline of the selection (8-bit or
// float, depth 8 or 32). 0 for a null record or a pixel outside the image.
BOOL Qv__IsSelectionOutline(const Qv_Image *selection, const Qv_OutlineMapping &mapping, LONG zx,
                            LONG zy);

// Allocates the selection's 1-bit outline plane when it has none (1 when
// it has one afterwards).
BOOL Qv__AllocSelectionOutline(Qv_Image *selection);
// Rebuilds rows y1 ... y2 of the selection's 1-bit outline plane, columns
// from x1 rounded down to a multiple of 8 through x2 (clamped to the image),
// by the 1:1 rule. The rows are the selection's 8-bit or float plane. Bits
// of pixels not on the outline are cleared. Nothing without an outline plane.
void Qv__MakeSelectionOutline(Qv_Image *selection, UBYTE *const *rows, LONG x1, LONG y1, LONG x2,
                              LONG y2);
void Qv__MakeSelectionOutline32f(Qv_Image *selection, float *const *rows, LONG x1, LONG y1, LONG x2,
                                 LONG y2);
// The whole plane for the selection's depth; 0 without a plane or data.
BOOL Qv__RebuildSelectionOutline(Qv_Image *selection);

// Draws the outline pixels of zoomed row zy, zoomed columns zx1 ... zx2 into a
// display line (3 bytes a pixel, blue, green, red; the line starts at zx1).
// Pixels off the outline keep their colour.
void Qv__RenderSelectionLine(const Qv_Image *selection, UBYTE *line, LONG zx1, LONG zx2, LONG zy,
                             const Qv_OutlineMapping &mapping);

// The ants of a rectangle of the view, for drawing them straight into the
// window: one byte per zoomed pixel of zx1 ... zx2, zy1 ... zy2 (row after
// row, `modulo` bytes apart): 0 off the outline, 1 for the white pen (phase
// above 3), 2 for the black one. Returns the number of outline pixels.
ULONG Qv__SelectionOutlineMask(const Qv_Image *selection, const Qv_OutlineMapping &mapping,
                               LONG zx1, LONG zy1, LONG zx2, LONG zy2, UBYTE *mask, ULONG modulo);

// The ants pen of an outline pixel: 1 (white) or 2 (black).
inline UBYTE Qv_AntsPen(ULONG counter, LONG zx, LONG zy) {
  return ((counter + ULONG(zx) + ULONG(zy)) & 7) > 3 ? 1 : 2;
}
