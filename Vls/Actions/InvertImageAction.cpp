// InvertImageAction (class id 0x13A60000, superclass RootAction): inverting
// the image's selection (paint target the selection), a layer, or without
// a layer the whole image (then a history barrier). Inversion is
// its own inverse, so perform, undo and redo are one step; performed on
// the whole image it keeps the layers as it left them.
//
//   id          name                       args     result
//   0x1389001E  Qv_SetActionLayer          layer    kept (0: the whole image), then passed on
//   0x13890029  Qv_SetActionImage          image    kept, then passed on
//   0x13890118  Qv_GetActionFlags          -        0x401 on the whole image, else 1
//   0x1389000D  Qv_GetActionName           -        "Invert Image", "Invert Layer" or "Invert Selection"
//   0x13890014  Qv_PerformAction, Preview, Undo, Redo   1, 0 with nothing to invert
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/selection.h"

namespace {

struct Qv_InvertImageActionObject {
  Qv_Object header;
  Qv_Image *image, *layer;
};

Qv_InvertImageActionObject *Self(Qv_Object *object) {
  return reinterpret_cast<Qv_InvertImageActionObject *>(object);
}

// The paint target decides: the history gives a recorded step a layer (the
// current one) when it has none.
bool OnSelection(const Qv_InvertImageActionObject *self) {
  return Qv_DoMethod(self->header.SuperHandle, Qv_GetActionPaintTarget) == QvTarget_Selection;
}

// The selection the image has at the time, not the mask the step was made
// on: Select None drops that one while the step stays in the history.
// Without one, "nothing selected" is made and inverted.
IPTR InvertSelection(Qv_Image *image) {
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Exclusive);
  if (!selection) return 0;
  Qv_InvertImageFunc(selection);
  Qv_UnlockSelection(image, QvImageLock_Exclusive);
  // Told again once unlocked: the image rebuilds the outline under the
  // selection's lock.
  Qv_ModifiedAllImageData(selection);
  return 1;
}

IPTR Invert(Qv_InvertImageActionObject *self) {
  if (OnSelection(self)) return InvertSelection(self->image);
  Qv_Image *target = self->layer ? self->layer : self->image;
  if (!target) return 0;
  Qv_InvertImageFunc(target);
  if (self->layer) Qv_RedoLayerChanges(self->layer);
  return 1;
}

// A whole-image inversion is a barrier: the layers are kept as it left
// them, or a later replay would start them empty and lose the strokes
// made before it.
IPTR Perform(Qv_InvertImageActionObject *self) {
  if (!Invert(self)) return 0;
  if (OnSelection(self)) return 1;
  if (!self->layer) Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
  return 1;
}

const char *Name(const Qv_InvertImageActionObject *self) {
  if (OnSelection(self)) return "Invert Selection";
  return self->layer ? "Invert Layer" : "Invert Image";
}

IPTR DoInvertImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_InvertImageActionObject *self = Self(object);
  switch (id) {
    case Qv_SetActionLayer: return Qv__KeepActionRecord(object, &self->layer, id, args);
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_GetActionFlags: return self->layer || OnSelection(self) ? 1 : 0x401;
    case Qv_GetActionName: return reinterpret_cast<IPTR>(Name(self));
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_RedoAction: return Perform(self);
    case Qv_UndoAction: return Invert(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool InvertImageAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_InvertImageActionObject *self = Self(object);
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  self->layer = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionLayer, 0, tags));
  Qv__SetActionLook(object, 1, nullptr);
  return true;
}

constexpr qv::ClassInfo kInvertImageActionInfo{.Name = "InvertImageAction",
                                               .Super = "RootAction",
                                               .ClassID = QvClassID_InvertImageAction,
                                               .InstanceSize = sizeof(Qv_InvertImageActionObject),
                                               .Do = DoInvertImageAction,
                                               .Setup = InvertImageAction_Setup,
                                               .Credit = "Vellichrome invert step"};
using InvertImageActionClass = qv::ClassOf<kInvertImageActionInfo>;

}  // namespace

ULONG Qv_InitInvertImageActionClass(Qv_GlobalData *gd) { return InvertImageActionClass::Init(gd); }
void Qv_CleanupInvertImageActionClass() { InvertImageActionClass::Cleanup(); }
