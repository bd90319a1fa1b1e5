// The Image class: its instances are Qv_Image records (Vls/lib/record/image.h).
// Images, paint layers, image layers and selections are all Image objects.
//
// Objects are made with Qv_CreateImageObject("Image", Qv_ImageKind, kind,
// Qv_ImageOwner, owner, 0), which returns the record; Qv_DoImageMethod,
// Qv_DoAsyncImageMethod and Qv_DoImageNotify (Qv/main.h) address a record
// through the handle in its first word.
//
// This file holds the class record, the constructor, the destructor and the
// dispatcher with the methods the record itself needs: the creation tags,
// the record getter, opening and closing, adding, removing and choosing
// layers, and the ten layer opacities.
#pragma once

#include "host/exec/types.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"

// Registers the class "Image" (class id 0x100000, superclass Root); 1, or 0
// when it cannot be added. Cleanup removes it when it was added.
ULONG Qv_InitImageClass(Qv_GlobalData *gd);
void Qv_CleanupImageClass();

// The dispatcher: ids the class does not handle go to the Root part.
IPTR Qv_DoImageMethodA(Qv_Image *image, ULONG id, IPTR *args);

// Asks the image's owner to recomposite its current paint layer
// (Qv_RedoLayerChanges).
void Qv__RedoLayer(Qv_Image *layer);
// The same after a change of a setting the native file keeps but the
// history does not record (an opacity, the vignette): the picture counts as
// changed, so that closing it or quitting before it is saved asks first.
void Qv__RedoChangedLayer(Qv_Image *layer);
