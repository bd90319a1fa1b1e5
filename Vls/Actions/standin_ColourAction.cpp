// Stand-in ColourAction: gives the layer its new colour (8-bit word or the
// float colour words) as the pending colour and has it recomposited.
#include <algorithm>
#include <cstring>

#include "Qv/FloatColour.h"
#include "Vls/Actions/standin_action.h"

namespace {
// Slots of words[]: old and new 8-bit colour, whether a new float colour
// was given, and the new float colour's three components.
enum { kOld = 0, kNew = 1, kHasFloat = 2, kFloatR = 3, kFloatG = 4, kFloatB = 5 };

UBYTE ToByte(float v) { return UBYTE(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The pending colour is written under the layer's own lock: a single
// component is set on the caller's thread while whole colours arrive on the
// image's thread. A record that is not (or no longer) live cannot be locked
// and is reached by no other thread; it is written all the same.
void GivePendingColour(Qv_StandinAction *self, Qv_Image *layer) {
  Qv_ImageLockGuard locked(layer, QvImageLock_Exclusive);
  if (self->words[kHasFloat]) {
    for (int c = 0; c < 3; ++c) {
      layer->pending_fcolour[c] = Qv_ULONGToFloat(self->words[kFloatR + c]);
      layer->pending_colour[c] = ToByte(layer->pending_fcolour[c]);
    }
  } else {
    const ULONG rgb = ULONG(self->words[kNew]);
    for (int c = 0; c < 3; ++c) {
      layer->pending_colour[c] = UBYTE(rgb >> (8 * c));
      layer->pending_fcolour[c] = layer->pending_colour[c] / 255.0f;
    }
  }
}

IPTR Perform(Qv_StandinAction *self) {
  Qv_Image *layer = self->layer;
  if (!layer) return 0;
  GivePendingColour(self, layer);
  ++self->performed;
  Qv_RedoLayerChanges(layer);
  return 1;
}

IPTR DoColourAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_StandinAction *>(object);
  switch (id) {
    case Qv_SetColourActionRGB: self->words[kOld] = args[0]; return 0;
    case Qv_SetColourActionNewRGB:
      self->words[kNew] = args[0];
      self->words[kHasFloat] = 0;
      return 0;
    case Qv_SetColourActionFloat: return 0;  // the old colour: kept for undo by the real class
    case Qv_SetColourActionNewFloat: {
      float rgb[3];
      Qv_UnpackFloatColour(args, rgb);
      for (int c = 0; c < 3; ++c) self->words[kFloatR + c] = Qv_FloatToULONG(rgb[c]);
      self->words[kHasFloat] = 1;
      return 0;
    }
    case Qv_PerformAction: return Perform(self);
    default: return Qv_StandinActionCommon(self, id, args);
  }
}
}  // namespace

QV_STANDIN_ACTION_CLASS(ColourAction, QvClassID_ColourAction, DoColourAction)
