// DisposeImageAction (class id 0x139C0000, superclass RootAction): deleting
// a layer. The layer is hidden, taken out of its owner and kept by the
// action, pixels and all, so that undo puts it back as it was - a paint
// layer or an image layer alike. When the undo budget releases the kept
// pixels, a paint layer is rebuilt from its history on undo; an image
// layer's pixels are not in the history, and its deletion can then no
// longer be undone.
//
// Of kind QvLayerStep_Added (Qv_SetDisposeActionKind, before it is
// recorded), it is the other way round: the step of a command that made the
// layer, recorded once the layer is in place. Performing it does nothing,
// undo takes the layer out and keeps it, redo puts it back. Of kind
// QvLayerStep_Moved, with the layer it lay on (Qv_SetDisposeActionMovedFrom),
// it is the step of a command that moved the layer up or down among its
// owner's layers, recorded once the layer is in its new place: performing
// it does nothing, undo and redo each put the layer back where it lay
// before. The kind is stored with the step, so a history read back never
// deletes a layer for a step that made or moved one.
//
//   id          name                       args     result
//   0x1389001E  Qv_SetActionLayer          layer    kept, then passed on
//   0x1389000D  Qv_GetActionName           -        "Delete Layer" (catalog 122)
//   0x13890014  Qv_PerformAction, Preview, Redo    1, 0 when the layer is not there to delete
//   0x13890186  Qv_UndoAction              -        1, 0 when the layer cannot come back
//   0x139C000A  Qv_SetDisposeActionKind    QvLayerStep_   the kind (stored)
//   0x139C001E  Qv_GetDisposeActionKind    -        the kind
//   0x139C0014  Qv_SetDisposeActionMovedFrom  layer  0; the layer it lay on (0 the bottom)
//   (made layer) Perform, Preview: 1; Redo: 1, 0 when it cannot come back;
//                Undo: 1, 0 when it is not there to take out
//   (moved layer) Perform, Preview: 1; Undo, Redo: 1, 0 when it is not in a list
//   0x138901AE  Qv_GetActionMemorySize     -        the RootAction part's + the kept pixels
//   0x10280     Qv_ReleaseObjectMemory     -        the bytes freed
#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/exec.h"

namespace {

#define QV_DISPOSE_METHODS(M, A)                                                                                   \
  A(Qv_SetDisposeActionKind, Qv_SetDisposeActionKind, Qv_MethodSetter, Qv_GetDisposeActionKind, Qv_FormatLong,         \
    QvLayerStep_Deleted, QvLayerStep_Moved)                                                                      \
  A(Qv_GetDisposeActionKind, Qv_GetDisposeActionKind, Qv_MethodStoredGetter, Qv_SetDisposeActionKind, Qv_FormatLong, QV_ANY)
QV_METHOD_TABLE(kDisposeMethods, QvClassID_DisposeImageAction, QV_DISPOSE_METHODS);

struct Qv_DisposeImageActionObject {
  Qv_Object header;
  Qv_Image *layer;
  Qv_Image *owner;   // where the layer was
  Qv_Image *below;   // the layer it lay on, 0 at the bottom
  ULONG kept;        // 1 while the action holds the removed layer
  ULONG shown;       // 1 when the layer was shown as it went
  ULONG kind;        // what the step did to the layer: a QvLayerStep_
};

Qv_DisposeImageActionObject *Self(Qv_Object *object) {
  return reinterpret_cast<Qv_DisposeImageActionObject *>(object);
}

uint64_t PixelBytes(const Qv_Image *layer) {
  if (!layer || !(layer->flags & QvImageFlag_Allocated)) return 0;
  return uint64_t(layer->width) * layer->height * layer->depth / 8;
}

IPTR TakeOut(Qv_DisposeImageActionObject *self) {
  Qv_Image *layer = self->layer;
  if (!layer || self->kept || !layer->owner || !(layer->flags & QvImageFlag_Allocated) || LONG(layer->flags) < 0)
    return 0;
  Qv_Image *owner = layer->owner;
  Qv_Image *neighbour = next_layer(layer) ? next_layer(layer) : prev_layer(layer);
  self->below = prev_layer(layer);
  self->shown = layer->visible ? 1 : 0;
  Qv_DoImageMethod(layer, Qv_HideLayer);
  Qv_DoImageMethod(owner, Qv_RemoveLayer, layer);
  Qv_DoImageMethod(owner, Qv_SetCurrentLayer, neighbour);
  self->owner = owner;
  self->kept = 1;
  return 1;
}

// Whether the layer is one of the owner's; false for null.
bool Holds(const Qv_Image *owner, const Qv_Image *layer) {
  for (Qv_Image *l = first_layer(owner); l && layer; l = next_layer(l))
    if (l == layer) return true;
  return false;
}

// Puts the layer back where it lay, with its own colour, mode and
// listeners (which removal left in place), above the layer it lay on when
// that one is still there; shown only when it was shown.
void Relink(Qv_Image *owner, Qv_Image *layer, Qv_Image *below) {
  Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
  Insert(&owner->layers, &layer->node, Holds(owner, below) ? &below->node : nullptr);
}

// Puts a moved layer back onto the layer it lay on (at the bottom when that
// one is gone) and keeps the place it leaves, for the next undo or redo.
IPTR SwapPlace(Qv_DisposeImageActionObject *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !layer->owner) return 0;
  Qv_Image *left = prev_layer(layer);
  Qv_DoImageMethod(layer, Qv_MoveLayerAfter, Holds(layer->owner, self->below) ? self->below : nullptr);
  self->below = left;
  return 1;
}

IPTR PutBack(Qv_DisposeImageActionObject *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !self->kept || !self->owner) return 0;
  const bool had_pixels = (layer->flags & QvImageFlag_Allocated) != 0;
  if (!had_pixels) {
    if (layer->kind == QvImageKind_ImageLayer) return 0;
    if (!Qv_AllocImage(layer, layer->width, layer->height, layer->depth, 0)) return 0;
  }
  self->kept = 0;
  Relink(self->owner, layer, self->below);
  if (self->shown) Qv_DoImageMethod(layer, Qv_ShowLayer);
  Qv_DoImageMethod(self->owner, Qv_SetCurrentLayer, layer);
  if (!had_pixels) Qv_RedoAllLayerActions(layer);
  return 1;
}

IPTR Release(Qv_DisposeImageActionObject *self) {
  if (!self->kept || !self->layer) return 0;
  const uint64_t bytes = PixelBytes(self->layer);
  if (bytes) Qv_DeallocImage(self->layer);
  return IPTR(bytes);
}

IPTR DoDisposeImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_DisposeImageActionObject *self = Self(object);
  switch (id) {
    case Qv_SetActionLayer:
      if (!self->kept) self->layer = reinterpret_cast<Qv_Image *>(args[0]);
      return Qv__ActionSuper(object, id, args);
    case Qv_SetDisposeActionKind:
      self->kind = std::min<ULONG>(ULONG(args[0]), QvLayerStep_Moved);
      return self->kind;
    case Qv_GetDisposeActionKind: return self->kind;
    case Qv_SetDisposeActionMovedFrom: self->below = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_PerformAction:
    case Qv_PreviewAction: return self->kind == QvLayerStep_Deleted ? TakeOut(self) : 1;
    case Qv_RedoAction:
      if (self->kind == QvLayerStep_Moved) return SwapPlace(self);
      return self->kind == QvLayerStep_Added ? PutBack(self) : TakeOut(self);
    case Qv_UndoAction:
      if (self->kind == QvLayerStep_Moved) return SwapPlace(self);
      return self->kind == QvLayerStep_Added ? TakeOut(self) : PutBack(self);
    case Qv_GetActionMemorySize:
      return Qv__ActionSuper(object, id, args) + IPTR(self->kept ? PixelBytes(self->layer) : 0);
    case Qv_ReleaseObjectMemory: return Release(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool DisposeImageAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  Qv__SetActionLook(object, 0, Qv_GetCatalogString(kTextDeleteLayerAction));
  return true;
}

// A removed layer that never came back goes with the action.
void DisposeImageAction_Release(Qv_Object *object) {
  Qv_DisposeImageActionObject *self = Self(object);
  if (self->kept && self->layer) Qv_DisposeImageObject(self->layer);
  self->kept = 0;
}

constexpr qv::ClassInfo kDisposeImageActionInfo{.Name = "DisposeImageAction",
                                                .Super = "RootAction",
                                                .ClassID = QvClassID_DisposeImageAction,
                                                .InstanceSize = sizeof(Qv_DisposeImageActionObject),
                                                .Do = DoDisposeImageAction,
                                                .Methods = kDisposeMethods,
                                                .Setup = DisposeImageAction_Setup,
                                                .Release = DisposeImageAction_Release,
                                                .Credit = "Vellichrome layer deletion, addition and order step"};
using DisposeImageActionClass = qv::ClassOf<kDisposeImageActionInfo>;

}  // namespace

ULONG Qv_InitDisposeImageActionClass(Qv_GlobalData *gd) { return DisposeImageActionClass::Init(gd); }
void Qv_CleanupDisposeImageActionClass() { DisposeImageActionClass::Cleanup(); }
