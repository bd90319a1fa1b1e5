// The Image class: its instances are Qv_Image records (Vls/lib/image.h).
// This file registers the class with the object system and gives the
// helpers that address a record through its handle.
#pragma once

#include "host/types.h"
#include "Vls/lib/image.h"
#include "Vls/lib/imageids.h"

// Registers the class "Image" (class id 0x100000, superclass Root); 1, or 0
// when it cannot be added. Cleanup removes it when it was added.
BOOL Qv_InitImageClass(APTR qv_global);
void Qv_CleanupImageClass();

// The dispatcher: ids the class does not handle go to the Root part.
IPTR Qv_DoImageMethodA(Qv_Image *image, ULONG id, IPTR *args);

// Creates an Image object and returns its record (not the handle), or 0.
// Tags: Qv_ImageKind, Qv_ImageOwner, Qv_ImageWidth/Height/Depth.
Qv_Image *Qv_CreateImageObjectA(const char *class_name, const struct TagItem *tags);
template <class... Args>
Qv_Image *Qv_CreateImageObject(const char *class_name, Args... args) {
  auto words = Qv_Words(args...);
  return Qv_CreateImageObjectA(class_name, reinterpret_cast<const struct TagItem *>(words.data()));
}

// A method on the record's object now (0 for a null record), or queued for
// the image thread of the record's top-level image.
IPTR Qv_DoImageMethodArgs(Qv_Image *image, ULONG id, IPTR *args);
template <class... Args>
IPTR Qv_DoImageMethod(Qv_Image *image, ULONG id, Args... args) {
  auto words = Qv_Words(args..., 0);
  return Qv_DoImageMethodArgs(image, id, words.data());
}
BOOL Qv_DoAsyncImageMethodA(Qv_Image *image, IPTR *words);
template <class... Args>
BOOL Qv_DoAsyncImageMethod(Qv_Image *image, ULONG id, Args... args) {
  auto words = Qv_Words(id, args...);
  return Qv_DoAsyncImageMethodA(image, words.data());
}
// Disposes an image object through its record; null is ignored.
void Qv_DisposeImageObject(Qv_Image *image);
