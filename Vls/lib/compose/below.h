// Reading the image below a layer, and two small services of layers.
//
// A mode (or any reader) that needs more than the row the compositor hands
// it fills a Qv_ImageLock (imagelock.h): image, layer, frame and an
// inclusive rectangle whose columns lie in the image and whose rows may
// reach beyond it. Qv_GetImageDataBelowLayer then fills the row arrays of
// the image's depth, indexed by absolute row and column:
//
//   layer 0, rows inside     -> the image data planes' own row arrays
//   another sequence frame   -> that frame's image data (frame cache)
//   bottom layer             -> the undo planes' own row arrays
//   any other layer          -> the composite of the visible layers below
//                               it over the undo data, in the lock's work
//                               buffer
//
// Rows beyond the image repeat the edge rows (for a composite: the
// composite of the edge rows). One use ends with Qv_FreeImageLock; whoever
// made the lock calls Qv_CleanupImageLock once at the end. A mode inside a
// composite must fetch what it reads before writing its output lines: the
// nested composite reuses the image's scratch lines.
//
// A view redraw reads the image data directly; a filter applied to a layer
// asks with the spare lock of its Qv_ModeBandMsg:
//
//   Qv_ImageLock *lock = msg->below;          // image, layer, frame preset
//   lock->x1 = ...; lock->y1 = ...; lock->x2 = ...; lock->y2 = ...;
//   if (!Qv_GetImageDataBelowLayer(lock)) return 0;
//   ... read lock->rows_r[y][x] (or frows_r for float images) ...
//   Qv_FreeImageLock(lock);
#pragma once

#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"

struct Qv_Image;
struct Qv_FrameCache;

// Commits a layer's pending mode (under the owner's exclusive lock; the old
// mode object is retired after the lock is released) and pending colours,
// and clears needs_fixing (also the owner's, when it is an image layer).
// The pending mode stays pending when the lock is refused. Null is ignored.
void Qv_DoLayerDoesntNeedsFixing(Qv_Image *layer);

// Disposes a mode object no layer uses any more: at once when the calling
// thread holds no image lock, else in the background. Its panel may still
// be being placed on the options window's thread, and a disposal waits for
// calls running on the object, which under an image lock could wait for a
// thread that waits for that lock. 0 is ignored.
void Qv_RetireLayerMode(ULONG mode);

// The box of a paint layer's painted rows and columns from its span tables;
// returns width x height (0 for a layer never painted, with every output 0).
ULONG Qv__GetPaintLayerBoundingBox(Qv_Image *layer, LONG *x, LONG *y, LONG *width, LONG *height);

// Fills `layer`, an image layer of `image` the size of the box (x, y,
// width, height) of the paint layer `paint` (the box in the paint layer's
// own coordinates), with the picture the layers below `layer` give over the
// box, `paint`'s coverage taken at full strength wherever it paints: the
// colours the paint gives unweighted, which the layer's own coverage
// weights once when it is composited. The paint's coverage is as it was on
// return. Rows and columns outside the image are left as they are. The
// caller holds the image lock; false when the composite cannot be had.
bool Qv_TakePaintedPicture(Qv_Image *image, Qv_Image *paint, Qv_Image *layer, LONG x, LONG y,
                           LONG width, LONG height);

// Most rows a request may reach beyond the image on either side; a
// rectangle beyond that is refused (0) rather than given gigabytes of
// row arrays.
constexpr LONG QV_BELOW_MAX_OVERHANG = 1 << 20;

// Sequence frames come from the history's frame cache through the image
// hooks (Vls/lib/record/imagehooks.h); without it every frame request is
// served with the current frame.
