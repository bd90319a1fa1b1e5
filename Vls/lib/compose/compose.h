// The layer compositing pipeline: recomputes an image's data planes from its
// undo planes (the committed pixels beneath all layers) and its layers, for
// any rectangle, row by row and bottom layer first.
//
// A paint layer (kind 1) holds coverage; its mode object computes the
// layer's colour for one row at a time (Qv_ProcessModeBand with a
// Qv_ModeBandMsg, modeband.h), the result is pulled towards the pixels below
// by the layer's opacities and vignette (blend.h) and mixed into the row by
// the coverage. A paint layer whose mode is "Paint" at full opacity has its
// colour mixed in directly without calling the mode. An image layer (kind 2)
// is laid "over" the row from its own planes.
//
// Who calls what:
//  - after pixels or layers change: Qv_ProcessImage (a rectangle of the
//    image) or Qv_ProcessLayer (a rectangle of a layer), then the views
//    redraw from the image data;
//  - a mode or filter that needs more than its band: Qv_GetImageDataBelowLayer
//    (below.h), which runs the compositors below into a work buffer;
//  - applying an effect to a whole image: Qv_ProcessImageWithMode.
//
// Locks: Qv_ProcessImage takes the image lock shared; the compositors
// themselves expect the caller to hold it. The image's `processing`
// semaphore serialises composites of one image between threads; it is
// re-entrant, so a mode that asks for the composite below its layer runs
// the compositor again on the same thread. The scratch lines of the image
// belong to whoever holds `processing`. Lock order: image lock, then
// `processing`, then the shared locks of alpha and secondary images.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// Composites the rectangle (inclusive, image coordinates) of a colour image
// under its shared image lock; nothing happens when the lock is refused or
// the depth is not 24 or 96.
void Qv_ProcessImage(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_FullProcessImage(Qv_Image *image);
// The rectangle in layer coordinates, moved by the layer's offset and
// clamped to its owner; the owner is composited.
void Qv_ProcessLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2);
// The whole layer; then its needs_fixing is cleared.
void Qv_FullProcessLayer(Qv_Image *layer);

// The compositors: the rectangle into the given row arrays (indexed by
// absolute image row, each row by absolute column), for an 8-bit (depth 24)
// or a float (depth 96) image. A stop layer of 0 applies every layer, else
// the layers below it. preview_rows 0 composites rows y1..y2; n > 0
// composites, for y = y1..y2, row height * y / n in place. The single row
// array is accepted and not used. The caller holds the image lock.
void Qv_ProcessImageBelowLayer(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, UBYTE **red,
                               UBYTE **green, UBYTE **blue, UBYTE **single, Qv_Image *stop,
                               ULONG preview_rows);
void Qv_ProcessImageBelowLayer32f(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, float **red,
                                  float **green, float **blue, float **single, Qv_Image *stop,
                                  ULONG preview_rows);

// Brings up to date just the rows the thumbnail preview of the image base's
// PreviewPanel samples, then asks the panel to redraw.
void Qv_ProcessImageForPreview(Qv_Image *image);

// Applies an effect mode object to the whole image in bands of a tenth of
// its height (at least 10 rows), from the undo planes into the image data,
// stopping between bands when a message waits on the image's port. An 8-bit
// image gets the 8-bit words of the message, a float image the float ones.
// True when every band was written.
bool Qv_ProcessImageWithMode(Qv_Image *image, ULONG mode);

// Lays the image's layers over its image data as they stand, which take the
// place of the committed pixels for this one pass (the undo planes are left
// as they were): a whole-image mode's preview then shows the picture as the
// step will leave it, its layers included. Nothing happens to an image
// without layers, or when the lock or the memory is refused.
void Qv_ProcessLayersOverData(Qv_Image *image);

