// ApplyModeAction: an effect mode applied to the whole image (ApplyModeAction.h).
#include "Vls/Actions/ApplyModeAction.h"

#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/compose.h"
#include "modes/RootMode.h"

namespace {

struct Qv_ApplyModeActionObject {
  Qv_Object header;
  Qv_Image *image;
  ULONG mode;
  bool applied;  // the effect is in the committed pixels (performed, not undone)
};

Qv_ApplyModeActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ApplyModeActionObject *>(object); }

// The mode's result with the image's layers over it, as OK will leave the
// picture. A pass cut short for newer work lays no layers: the preview
// that follows it does.
void Preview(Qv_ApplyModeActionObject *self) {
  if (!self->image || !self->mode) return;
  if (Qv_ProcessImageWithMode(self->image, self->mode)) Qv_ProcessLayersOverData(self->image);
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
  // A barrier: later replays start from the layers as the effect left
  // them, not empty, or the strokes made before it would be lost.
  Qv_DoMethod(self->header.SuperHandle, Qv_KeepActionLayers);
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
