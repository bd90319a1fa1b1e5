// Stand-in DisposeImageAction: deletes a layer. The layer is hidden (its
// area is recomposited without it), taken out of its owner, its neighbour
// becomes current, and its record (without data) is kept by the action.
#include "Vls/Actions/standin_action.h"

namespace {
IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !layer->owner || !(layer->flags & QvImageFlag_Allocated) || LONG(layer->flags) < 0) return 0;
  Qv_Image *owner = layer->owner;
  Qv_Image *neighbour = next_layer(layer) ? next_layer(layer) : prev_layer(layer);
  Qv_DoImageMethod(layer, Qv_HideLayer);
  Qv_DoImageMethod(owner, Qv_RemoveLayer, layer);
  Qv_DoImageMethod(owner, Qv_SetCurrentLayer, neighbour);
  Qv_DeallocImage(layer);
  if (self->kept_count < 64) self->kept[self->kept_count++] = layer;
  else Qv_DisposeImageObject(layer);
  ++self->performed;
  return 1;
}

IPTR DoDisposeImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  if (id == Qv_PerformAction) return Perform(self);
  return Qv_StandinActionCommon(self, id, args);
}
}  // namespace

QV_STANDIN_ACTION_CLASS(DisposeImageAction, QvClassID_DisposeImageAction, DoDisposeImageAction)
