// What the action classes of this folder share: reaching their RootAction
// part, giving it their look (flags word and display name), and the per-row
// painted spans of a layer.
#pragma once

#include "Qv/LinkedList.h"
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

// Reads the first points of an action (any action class: the ids reach
// its RootAction part) (at most count) into xy as x, y
// pairs; the number read.
inline ULONG Qv__ReadActionPoints(ULONG action, LONG *xy, ULONG count) {
  const ULONG group = ULONG(Qv_DoMethod(action, Qv_GetActionPoints));
  ULONG n = 0;
  for (ULONG p = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0; p && n < count;
       p = ULONG(Qv_DoMethod(group, Qv_GetNextItem, p)), ++n) {
    xy[2 * n] = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX));
    xy[2 * n + 1] = Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY));
  }
  return n;
}

// Gives an action exactly these first points: the points it has are moved,
// missing ones are added. 1, or 0 when a point cannot be made.
inline ULONG Qv__WriteActionPoints(ULONG action, const LONG *xy, ULONG count) {
  const ULONG group = ULONG(Qv_DoMethod(action, Qv_GetActionPoints));
  ULONG p = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0;
  for (ULONG n = 0; n < count; ++n) {
    if (p) {
      Qv_DoMethod(p, Qv_SetActionX, qv::ToWord(xy[2 * n]));
      Qv_DoMethod(p, Qv_SetActionY, qv::ToWord(xy[2 * n + 1]));
      p = ULONG(Qv_DoMethod(group, Qv_GetNextItem, p));
      continue;
    }
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(xy[2 * n])}, {Qv_SetActionY, qv::ToWord(xy[2 * n + 1])},
                      {QvTAG_Done, 0}};
    if (!Qv_DoMethod(action, Qv_AddActionPoint, tags)) return 0;
  }
  Qv_DoMethod(action, Qv_ComputeActionBox);
  return 1;
}

// The snapshot argument of a step that resizes the image: a colour image
// hands its old planes to a barrier snapshot when it is resized; a grey one
// does not, so its snapshot is a full copy.
inline ULONG Qv__ResizeSnapshotArgument(const Qv_Image *image) {
  return image->depth == 24 || image->depth == 96 ? ULONG(QvActionFlag_Barrier) : 0u;
}

// Whether an action's snapshot holds pixels to restore (a barrier snapshot
// has none until the image is resized).
inline bool Qv__SnapshotHasPlanes(Qv_Object *self) {
  const auto *s = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(self->SuperHandle, Qv_GetActionSnapshot));
  return s && (s->data_r || s->fdata_r || s->data_single || s->fdata_single);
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
