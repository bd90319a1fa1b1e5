// ApplyModeAction (class id 0x13A70000, superclass RootAction): an effect
// mode applied to the whole image. A history barrier: it keeps a snapshot of
// the image from before the effect for its undo, and a replay of a layer it
// was applied on starts at it.
//
//   id          name                        args     result
//   0x139A000A  Qv_SetActionOperand         mode     0   the effect's mode object (owned from here)
//   0x139A0014  Qv_GetActionOperand         -        the mode object
//   0x120046    Qv_ModeChanged              -        0   previews the effect on the image
//   0x13890029  Qv_SetActionImage           image    kept, then passed on
//   0x1389000D  Qv_GetActionName            -        "Apply Mode"
//   0x13890014  Qv_PerformAction, Preview           1, 0 without an image
//   0x13890190  Qv_RedoAction               -        1, 0 without an image
//   0x13890186  Qv_UndoAction               -        the snapshot's restore: 0 without it
//
// The first perform applies the effect to the committed pixels, once, and
// commits the result. A replay of the layer starts at this step and
// performs it again: the effect is already in the committed pixels then, so
// a perform after the first neither applies it again nor retakes the
// snapshot. Only a redo after an undo applies it anew.
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/compose.h"

namespace {

enum : ULONG {
  Qv_SetActionOperand = 0x139A000A,
  Qv_GetActionOperand = 0x139A0014,
  Qv_ModeChanged = 0x120046,
};

struct Qv_ApplyModeActionObject {
  Qv_Object header;
  Qv_Image *image;
  ULONG mode;
  bool applied;  // the effect is in the committed pixels (performed, not undone)
};

Qv_ApplyModeActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ApplyModeActionObject *>(object); }

void Preview(Qv_ApplyModeActionObject *self) {
  if (!self->image || !self->mode) return;
  Qv_ProcessImageWithMode(self->image, self->mode);
  Qv_ModifiedAllImageData(self->image);
}

IPTR Apply(Qv_ApplyModeActionObject *self) {
  Qv_Image *image = self->image;
  if (!image) return 0;
  self->applied = true;
  Qv_DoMethod(self->header.SuperHandle, Qv_TakeActionSnapshot, 0);
  if (self->mode) Qv_ProcessImageWithMode(image, self->mode);
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  Qv_FullProcessImage(image);
  Qv_ModifiedAllImageData(image);
  return 1;
}

IPTR Perform(Qv_ApplyModeActionObject *self) {
  if (!self->image) return 0;
  return self->applied ? 1 : Apply(self);
}

IPTR Undo(Qv_Object *object) {
  const IPTR restored = Qv_DoMethod(object->SuperHandle, Qv_RestoreActionSnapshot);
  if (restored) Self(object)->applied = false;
  return restored;
}

IPTR DoApplyModeAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ApplyModeActionObject *self = Self(object);
  switch (id) {
    case Qv_SetActionOperand:
      if (ULONG(args[0]) != self->mode) Qv_DisposeObject(self->mode);
      self->mode = ULONG(args[0]);
      return 0;
    case Qv_GetActionOperand: return self->mode;
    case Qv_ModeChanged: Preview(self); return 0;
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_GetActionName: return reinterpret_cast<IPTR>("Apply Mode");
    case Qv_PerformAction:
    case Qv_PreviewAction: return Perform(self);
    case Qv_RedoAction: return Apply(self);
    case Qv_UndoAction: return Undo(object);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool ApplyModeAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, 0x401, nullptr);
  return true;
}

void ApplyModeAction_Release(Qv_Object *object) {
  Qv_DisposeObject(Self(object)->mode);
  Self(object)->mode = 0;
}

constexpr qv::ClassInfo kApplyModeActionInfo{.Name = "ApplyModeAction",
                                             .Super = "RootAction",
                                             .ClassID = QvClassID_ApplyModeAction,
                                             .InstanceSize = sizeof(Qv_ApplyModeActionObject),
                                             .Do = DoApplyModeAction,
                                             .Setup = ApplyModeAction_Setup,
                                             .Release = ApplyModeAction_Release,
                                             .Credit = "Vellichrome effect step"};
using ApplyModeActionClass = qv::ClassOf<kApplyModeActionInfo>;

}  // namespace

ULONG Qv_InitApplyModeActionClass(Qv_GlobalData *gd) { return ApplyModeActionClass::Init(gd); }
void Qv_CleanupApplyModeActionClass() { ApplyModeActionClass::Cleanup(); }
