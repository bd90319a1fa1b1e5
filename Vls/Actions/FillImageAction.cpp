// FillImageAction (class id 0x139A0000, superclass RootAction): clearing a
// layer (fill value 0) or filling it with a colour. Its layer's replay
// starts at it. Given a whole image instead of a layer, it fills the
// picture with the colour (0 black) and clears the image's current layer;
// it then keeps a copy of the image and its layers, which undo puts back,
// and is a barrier to later replays.
//
//   id          name                      args     result
//   0x139A000A  Qv_SetFillActionOperand   value    0   0 = clear
//   0x139A0014  Qv_GetFillActionOperand   -        the value
//   0x1389001E  Qv_SetActionLayer         layer    kept, then passed on
//   0x13890014  Qv_PerformAction, Preview, Redo    1
//   0x13890186  Qv_UndoAction             -        1   the layer is rebuilt from its history
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"

namespace {

struct Qv_FillImageActionObject {
  Qv_Object header;
  Qv_Image *layer;
  ULONG operand;
};

Qv_FillImageActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_FillImageActionObject *>(object); }

// Clearing gives back the owner's committed pixels when they are to be
// restored from; otherwise the layer's own data is cleared.
void Clear(Qv_Image *layer) {
  Qv__SetLayerSpans(layer, false);
  Qv_Image *owner = layer->owner;
  if (owner && owner->restore_pending) {
    Qv_CopyUndoToImageData(owner, 0, 0, LONG(owner->width) - 1, LONG(owner->height) - 1, 0, 0);
    owner->restore_pending = 0;
    Qv_ModifiedAllImageData(owner);
  } else {
    Qv_DoImageMethod(layer, Qv_ClearLayerData);
  }
}

bool Whole(const Qv_Image *record) { return record && record->kind == QvImageKind_Image; }

IPTR FillWhole(Qv_FillImageActionObject *self) {
  Qv_Image *image = self->layer;
  if (!Qv_DoMethod(self->header.SuperHandle, Qv_TakeActionSnapshot, 0)) return 0;
  Qv_DoImageMethod(image, Qv_FillLayerData, self->operand);
  if (Qv_Image *layer = image->current_layer) Qv_DoImageMethod(layer, Qv_FillLayerData, 0);
  Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
  return 1;
}

IPTR Perform(Qv_FillImageActionObject *self) {
  Qv_Image *layer = self->layer;
  if (!layer) return 0;
  if (Whole(layer)) return FillWhole(self);
  if (self->operand == 0) {
    Clear(layer);
  } else {
    Qv__SetLayerSpans(layer, true);
    Qv_DoImageMethod(layer, Qv_FillLayerData, self->operand);
  }
  return 1;
}

// The layers a whole image's fill cleared come back without a notice of
// their own (the picture already holds them): the layer pictures of the
// image's panels are told to draw again.
IPTR UndoWhole(Qv_FillImageActionObject *self) {
  const IPTR restored = Qv_DoMethod(self->header.SuperHandle, Qv_RestoreActionSnapshot);
  if (restored && Qv_ImageBase && Qv_ImageBase->RootImage)
    Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, self->layer);
  return restored;
}

IPTR Undo(Qv_FillImageActionObject *self) {
  if (!self->layer) return 0;
  if (Whole(self->layer)) return UndoWhole(self);
  Qv__SetLayerSpans(self->layer, false);
  Qv_RedoAllLayerActions(self->layer);
  return 1;
}

// A whole image's fill is a barrier.
IPTR SetLayer(Qv_Object *object, IPTR *args) {
  const IPTR result = Qv__KeepActionRecord(object, &Self(object)->layer, Qv_SetActionLayer, args);
  if (Whole(Self(object)->layer)) {
    const ULONG flags = ULONG(Qv_DoMethod(object->SuperHandle, Qv_GetActionFlags));
    Qv_DoMethod(object->SuperHandle, Qv_SetActionFlags, flags | QvActionFlag_Barrier);
  }
  return result;
}

IPTR DoFillImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_FillImageActionObject *self = Self(object);
  switch (id) {
    case Qv_SetFillActionOperand: self->operand = ULONG(args[0]); return 0;
    case Qv_GetFillActionOperand: return self->operand;
    case Qv_SetActionLayer: return SetLayer(object, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool FillImageAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  Qv__SetActionLook(object, 1, Qv_GetCatalogString(kTextFill));
  return true;
}

constexpr qv::ClassInfo kFillImageActionInfo{.Name = "FillImageAction",
                                             .Super = "RootAction",
                                             .ClassID = QvClassID_FillImageAction,
                                             .InstanceSize = sizeof(Qv_FillImageActionObject),
                                             .Do = DoFillImageAction,
                                             .Setup = FillImageAction_Setup,
                                             .Credit = "Vellichrome fill step"};
using FillImageActionClass = qv::ClassOf<kFillImageActionInfo>;

}  // namespace

ULONG Qv_InitFillImageActionClass(Qv_GlobalData *gd) { return FillImageActionClass::Init(gd); }
void Qv_CleanupFillImageActionClass() { FillImageActionClass::Cleanup(); }
