// Qv_ImageLock: the request through which a mode (or any reader) gets row
// arrays for a rectangle of an image: the image as it stands, another frame
// of a sequence, or the composite of the layers below a layer.
//
// A lock is made by its user, usually zeroed on the stack, filled with the
// image, the layer, the frame and the rectangle, and handed to
// Qv_GetImageDataBelowLayer, which fills the row arrays of the image's depth.
// The arrays are indexed by absolute image row and each row by absolute
// column. Qv_FreeImageLock ends one use (buffers stay for the next request);
// Qv_CleanupImageLock frees the buffers and gives back a cached frame once
// at the end.
//
// The record keeps the order of its 26 slots; slots the image core does not
// use are named reserved so that a mode may keep private words there.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

struct Qv_ImageLock {
  Qv_Image *image;        // the image whose pixels are read
  Qv_Image *layer;        // composite below this layer; 0 = the image as it stands
  ULONG frame;            // sequence frame to read; normally the image's frame
  LONG x1, y1, x2, y2;    // inclusive; columns inside the image, rows may extend beyond
  UBYTE **rows_r, **rows_g, **rows_b, **rows_single;      // 8-bit rows
  IPTR reserved11[4];
  float **frows_r, **frows_g, **frows_b, **frows_single;  // float rows
  APTR work2;             // a second work buffer, only freed by the core
  APTR work;              // row arrays and composited rows
  IPTR reserved21;
  ULONG work_size;        // bytes of work
  IPTR reserved23[2];
  Qv_Image *frame_image;  // a sequence frame held for this lock
};

extern "C" {
// Fills the row arrays of the lock's rectangle; the lock, or 0 when no data
// can be had (no image, no memory, a composite of a single-channel image).
Qv_ImageLock *Qv_GetImageDataBelowLayer(Qv_ImageLock *lock);
// Ends one use of a lock: the frame goes back to the image's current frame.
void Qv_FreeImageLock(Qv_ImageLock *lock);
// Frees the work buffers and gives back the cached frame; null is ignored.
void Qv_CleanupImageLock(Qv_ImageLock *lock);
}
