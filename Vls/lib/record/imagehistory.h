// The first steps of an image's editing history that the image core needs:
// recording an action as the newest entry of a top-level image's history
// list (a ListTree whose first item is the newest action) and reading the
// newest one back. Undo, redo and replay belong to the history's own code.
//
// Locks: the list is changed under the image's shared lock (mode 1); the
// caller holds no ListLock.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// Puts the action at the head of the image's history; 1, or 0 when the
// image lock cannot be had (or either is missing).
ULONG Qv_AddImageAction(Qv_Image *image, ULONG action, ULONG flags);
// Records an action made on a layer in the history of the layer's top-level
// image (the layer itself when it is one); 1 or 0 as above.
ULONG Qv_AddLayerAction(Qv_Image *layer, ULONG action, ULONG flags);
// The newest action of the image's history (of the top-level image of a
// layer), or 0.
ULONG Qv_NewestAction(const Qv_Image *image);
// The top-level image a record belongs to (the record itself for one).
Qv_Image *Qv_RootImageOf(Qv_Image *image);
