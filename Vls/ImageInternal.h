// What the Image class's files share (Vls/Image*.cpp). Each family file
// answers its ids and sets *handled; the dispatcher in Image.cpp tries them
// in turn and passes everything else to the Root part.
#pragma once

#include <string>
#include <vector>

#include "Vls/Image.h"

// Layer order, placement, visibility, fixing and pixel commands
// (ImageLayers.cpp).
IPTR Qv__ImageLayerMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled);
// Layer appearance: vignette, texture, mode, colour, media, alpha and
// secondary images, the change-notice handlers (ImageSettings.cpp).
IPTR Qv__ImageSettingMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled);
// Views, frames, exposure and gamma, selection commands (ImageViews.cpp).
IPTR Qv__ImageViewMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled);
// The application commands of the root image: image list, active image,
// open, save, global colour, scanned pictures, quit (ImageCommands.cpp).
IPTR Qv__ImageCommandMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled);
// The shown names (file name, or "Untitled") of the listed images with
// changes not saved, in list order; and the quit question that names them.
std::vector<std::string> Qv__UnsavedImageNames();
std::string Qv__QuitQuestion();

// The newest action of the record's top-level image when it is of the class
// and made on this layer; else 0.
ULONG Qv__NewestActionOf(Qv_Image *layer, ULONG class_id, bool same_layer);
// Makes an action of the class for image and layer, or 0.
ULONG Qv__MakeAction(CONST_STRPTR class_name, Qv_Image *image, Qv_Image *layer);
// Fires the change notice of a layer's owner for a box of the layer (the
// box through the layer's placement, clamped to the owner) after
// recompositing it there.
void Qv__RecompositeLayerBox(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2);
