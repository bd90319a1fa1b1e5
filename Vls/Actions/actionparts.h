// What the action classes of this folder share: reaching their RootAction
// part, giving it their look (flags word and display name), and the per-row
// painted spans of a layer.
#pragma once

#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"

// Sends a method to the action's RootAction part.
inline IPTR Qv__ActionSuper(Qv_Object *self, ULONG id, IPTR *args) {
  return Qv_DoMethodA(self->SuperHandle, id, args);
}

// Keeps the layer or image a setter names in the class's own field, and
// passes the call on to the RootAction part.
inline IPTR Qv__KeepActionRecord(Qv_Object *self, Qv_Image **field, ULONG id, IPTR *args) {
  *field = reinterpret_cast<Qv_Image *>(args[0]);
  return Qv__ActionSuper(self, id, args);
}

// The flags word and display name of a class, given to its RootAction part
// when an object is made.
inline void Qv__SetActionLook(Qv_Object *self, ULONG flags, CONST_STRPTR name) {
  Qv_DoMethod(self->SuperHandle, Qv_SetActionFlags, flags);
  if (name) Qv_DoMethod(self->SuperHandle, Qv_SetActionName, name);
}

// Marks every row of a layer empty (first column past the last) or full.
inline void Qv__SetLayerSpans(Qv_Image *layer, bool full) {
  if (!layer || !layer->span_first || !layer->span_last) return;
  for (ULONG y = 0; y < layer->height; ++y) {
    layer->span_first[y] = full ? 0 : LONG(layer->width) - 1;
    layer->span_last[y] = full ? LONG(layer->width) - 1 : 0;
  }
}

// Copies a name into a fixed buffer, always ending it.
template <size_t N>
inline void Qv__CopyActionText(char (&to)[N], const void *from) {
  const char *text = static_cast<const char *>(from);
  size_t i = 0;
  for (; text && text[i] && i + 1 < N; ++i) to[i] = text[i];
  to[i] = '\0';
}
