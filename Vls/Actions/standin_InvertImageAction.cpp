// Stand-in InvertImageAction: inverts the layer when one is set, else the
// image (its committed pixels, recomposited and shown).
#include "Vls/Actions/standin_action.h"
#include "Vls/lib/compose/blit.h"

namespace {
IPTR DoInvertImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  if (id == Qv_PerformAction) {
    Qv_Image *target = self->layer ? self->layer : self->image;
    if (!target) return 0;
    Qv_InvertImageFunc(target);
    if (self->layer) Qv_RedoLayerChanges(self->layer);
    ++self->performed;
    return 1;
  }
  return Qv_StandinActionCommon(self, id, args);
}
}  // namespace

QV_STANDIN_ACTION_CLASS(InvertImageAction, QvClassID_InvertImageAction, DoInvertImageAction)
