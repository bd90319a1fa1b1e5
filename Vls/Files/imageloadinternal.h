// What the two halves of the loader share: imageload.cpp opens files and
// fills the record's own pixels, imageloadlayers.cpp builds the layers, their
// settings and their alpha and secondary images from the buffer's layer list.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;
struct QVIO_ImageBuffer;

// Builds the layers of the file's buffer (its layer list, bottom first) in
// the image. The image's compositing is held meanwhile; a layer that cannot
// be made is skipped. Every plane and mode object taken is cleared in the
// buffer, so that freeing it frees only what was left.
void Qv__LoadLayersFromBuffer(Qv_Image *image, QVIO_ImageBuffer *buffer);

// Records the loaded state as the oldest step the history may go back to:
// a RootAction that cannot be undone, a barrier that keeps a copy of the
// loaded layers for the replays after it.
void Qv__RecordLoadedState(Qv_Image *image);
