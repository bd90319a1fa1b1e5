// The selection of an image and the target of an operation.
//
// Every image may have a selection: a mask record of the image's own size
// (depth 8, or 32 for a float image; 255 or 1.0 fully selected, 0 not)
// that limits painting and filling. It is made on demand, the first time
// something locks it without mode 2, and kept in the image's `selection`
// with its placement `selection_pos`, its 1-bit `outline` plane
// (selectionoutline.h) and the notification `selection_notify` that
// forwards the mask's Qv_ImageDataModified to the image as
// Qv_SelectionModified (six words: kind, record, x1, y1, x2, y2), so that the
// image recomposites and rebuilds the outline over the changed box.
//
// Lock modes are those of the image lock: 1 and 2 shared, 4 exclusive; for
// Qv_LockSelection mode 2 also means "do not create a missing selection".
// Every successful Qv_LockSelection is paired with Qv_UnlockSelection with
// the same mode. Creation is not guarded against two threads creating at
// once: the commands run on the image's thread. The selection's lock comes
// after the image's own lock when a thread holds both.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// Target flags of Qv_LockTargetImage.
enum : ULONG {
  QvTarget_Layer = 1,      // the image's current layer (not locked)
  QvTarget_Selection = 2,  // the selection (locked, made when missing)
};

// Locks the selection, making it when it is missing and mode is not 2; the
// selection, or 0 (null image, no selection with mode 2, no memory, refused
// lock). The outline plane is rebuilt when a size change freed it.
Qv_Image *Qv_LockSelection(Qv_Image *image, ULONG mode);
// Unlocks with the same mode; 0 for a null image or no selection.
BOOL Qv_UnlockSelection(Qv_Image *image, ULONG mode);
// Drops the selection (its notification, then the record) when it can be
// locked exclusively; nothing when there is none or it is being disposed.
void Qv_DisposeSelection(Qv_Image *image);

// The record an operation works on: the current layer for QvTarget_Layer
// (not locked), else for QvTarget_Selection the locked selection, else 0.
Qv_Image *Qv_LockTargetImage(Qv_Image *image, ULONG flags, ULONG mode);
// Undoes exactly what Qv_LockTargetImage locked with the same flags; 1, or
// 0 for a null image.
BOOL Qv_UnlockTargetImage(Qv_Image *image, ULONG flags, ULONG mode);

// The Image class's selection commands: Qv_SelectAll fills the selection
// (made when missing) completely, Qv_SelectNone drops it, Qv_InvertSelection
// inverts it as a history step (InvertImageAction). Other ids are not
// handled. Returns 1 for Qv_SelectNone, 0 otherwise.
ULONG Qv_HandleSelectionCommand(Qv_Image *image, ULONG id, IPTR *args);

// Adds a brush line into a transparency (coverage) line under the limit of
// the selection, for count pixels (none when count <= 0). x, y locate the
// line in the selection rows, which may be null (no selection); layer is
// not read.
//   8-bit:  without selection t += (m x strength) >> 8;
//           with    selection t += (min(strength, s) x m x s) >> 16;
//           32-bit signed products, arithmetic shifts, t clamped to 0 ... 255.
//   float:  without selection t += strength x m; with selection
//           t += s x m x strength; t clamped to 0 ... 1.
void Qv__AddLineToTransparency(Qv_Image *layer, LONG x, LONG y, UBYTE *transparency,
                               const UBYTE *media, UBYTE *const *selectionRows, LONG strength,
                               LONG count);
void Qv__AddLineToTransparency(Qv_Image *layer, LONG x, LONG y, float *transparency,
                               const float *media, float *const *selectionRows, float strength,
                               LONG count);
