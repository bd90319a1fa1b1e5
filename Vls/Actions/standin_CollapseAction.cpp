// Stand-in CollapseAction: fixes the layers into the image (the composite
// becomes the committed pixels; the first variant empties the layers, the
// second keeps them) or flattens it (the layers leave the image and are
// kept by the action).
#include "Vls/Actions/standin_action.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "host/exec/exec.h"

namespace {
enum { kMethod = 0 };

void EmptyLayer(Qv_Image *layer) {
  if (!layer || !layer->width || !layer->height) return;
  Qv_RenderRectangle(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1, 255, 0);
  if (layer->span_first && layer->span_last) {
    for (ULONG y = 0; y < layer->height; ++y) layer->span_first[y] = LONG(layer->width) - 1, layer->span_last[y] = 0;
  }
}

IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *layer = self->layer;
  if (!layer || !layer->owner) return 0;
  Qv_Image *owner = layer->owner;
  Qv_Image *target = layer->kind == QvImageKind_ImageLayer ? layer : owner;
  {
    Qv_ImageLockGuard locked(owner, QvImageLock_Shared);
    if (!locked) return 1;
    // A render in progress finishes first: compositing is serialised by the
    // image's processing semaphore.
    ObtainSemaphore(&target->processing);
    target->notify_hold.fetch_add(1);
    Qv_FullProcessImage(target);
    const LONG x2 = LONG(target->width) - 1, y2 = LONG(target->height) - 1;
    Qv_CopyImageToUndoData(target, 0, 0, x2, y2, 0, 0);
    if (self->words[kMethod] == Qv_FlattenImage) {
      target->current_layer = target->paint_layer = nullptr;
      while (Qv_Image *l = first_layer(target)) {
        Remove(&l->node);
        l->node.ln_Succ = l->node.ln_Pred = nullptr;
        if (self->kept_count < 64) self->kept[self->kept_count++] = l;
        else Qv_DisposeImageObject(l);
      }
    } else if (self->qualifier != 2) {
      for (Qv_Image *l = first_layer(target); l; l = next_layer(l)) EmptyLayer(l->inner_layer ? l->inner_layer : l);
    }
    target->notify_hold.fetch_sub(1);
    ReleaseSemaphore(&target->processing);
  }
  ++self->performed;
  Qv_FullProcessImage(target);
  Qv_ModifiedAllImageData(target);
  return 1;
}

IPTR DoCollapseAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetCollapseActionMethod: self->words[kMethod] = args[0]; return 0;
    case Qv_PerformAction: return Perform(self);
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(CollapseAction, QvClassID_CollapseAction, DoCollapseAction)
