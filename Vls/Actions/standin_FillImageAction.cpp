// Stand-in FillImageAction: clears the layer (operand 0) or fills it.
#include "Vls/Actions/standin_action.h"

namespace {
// Records one operand and, when performed, either clears the layer (operand 0) or passes the
// operand on as the fill. The row spans are set to match before the pixels change.
enum { kOperand = 0 };

// An empty row is marked by a first column beyond the last: at width 100 that is 99 and 0, while a
// full row is 0 and 99.
void SetSpans(Qv_Image *layer, bool full) {
  if (!layer->span_first || !layer->span_last) return;
  for (ULONG y = 0; y < layer->height; ++y) {
    layer->span_first[y] = full ? 0 : LONG(layer->width) - 1;
    layer->span_last[y] = full ? LONG(layer->width) - 1 : 0;
  }
}

IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *layer = self->layer;
  if (!layer) return 0;
  ++self->performed;
  const IPTR operand = self->words[kOperand];
  if (operand == 0) {
    SetSpans(layer, false);
    Qv_Image *owner = layer->owner;
    // With a restore pending, the owner's undo planes are copied back over its whole area instead
    // of clearing the layer, and the mark is dropped so this happens once.
    if (owner && owner->restore_pending) {
      Qv_CopyUndoToImageData(owner, 0, 0, LONG(owner->width) - 1, LONG(owner->height) - 1, 0, 0);
      owner->restore_pending = 0;
      Qv_ModifiedAllImageData(owner);
    } else {
      Qv_DoImageMethod(layer, Qv_ClearLayerData);
    }
  } else {
    SetSpans(layer, true);
    Qv_DoImageMethod(layer, Qv_FillLayerData, operand);
  }
  return 1;
}

IPTR DoFillImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetFillActionOperand: self->words[kOperand] = args[0]; return 0;
    case Qv_PerformAction: return Perform(self);
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(FillImageAction, QvClassID_FillImageAction, DoFillImageAction)
